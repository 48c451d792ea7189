#!/usr/bin/env bash
# Installs what is needed, builds Stakwise and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
build_dir=${STAKWISE_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja ${STAKWISE_CMAKE_ARGS:-}
cmake --build "$build_dir" --parallel "$(nproc 2>/dev/null || echo 2)"
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc 2>/dev/null || echo 2)"
