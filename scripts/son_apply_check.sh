#!/usr/bin/env bash
# Applies changed stack-ups to every Sonnet project of a folder and reads each back: for each
# project, its own stack-up must change no byte, and a stack-up with 10 % thicker dielectrics,
# another permittivity and another conductivity must read back with those values and with the
# project's polygons on their levels. Prints one line per project with what the report kept.
#   scripts/son_apply_check.sh FOLDER [BUILD_DIR]     (BUILD_DIR defaults to build)
# STAKWISE_SON_APPLY_OUT=DIR also writes each applied project there and lists its changes.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=$(realpath "${1:?usage: scripts/son_apply_check.sh FOLDER [BUILD_DIR]}")
build_dir=${2:-build}
cmake --build "$build_dir" --parallel 2 --target interchange_tests >/dev/null
STAKWISE_SON_APPLY_DIR="$folder" "$build_dir/tests/interchange_tests" \
  --gtest_filter='SonApplyFolder.*' --gtest_brief=1
