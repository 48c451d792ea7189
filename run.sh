#!/usr/bin/env bash
# Installs what is needed, builds Stakwise and opens FILE (or a bundled example) in the editor.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
file="${1:-$here/examples/rf_board_4layer.stak}"
cd "$here"
./scripts/install-deps.sh --run
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --parallel "$(nproc 2>/dev/null || echo 2)" --target stakwise stakwise-cli
exec ./build/src/ui/stakwise "$file"
