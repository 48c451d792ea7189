#!/usr/bin/env bash
# Generates the large project file and runs every benchmark of bench/README.md with public
# tools: /usr/bin/time for whole commands, Google Benchmark for the rest.
# usage: bench/run_benchmarks.sh BUILD_DIR [WORK_DIR]   (BUILD_DIR configured as Release)
set -euo pipefail

build=$(realpath "${1:?usage: $0 BUILD_DIR [WORK_DIR]}")
work=${2:-$(mktemp -d)}
mkdir -p "$work"
cd "$work"
export QT_QPA_PLATFORM=offscreen
runs=5

nice cmake --build "$build" --target stakwise-cli make_big_son open_document editor_bench \
  cross_section_bench >/dev/null

"$build/bench/make_big_son" big.son 300000 10 40 --crlf
echo "big.son: $(stat -c %s big.son) bytes, $(wc -l <big.son) lines"
cat big.son >/dev/null  # warm the page cache

# Median of the wall seconds and peak KiB of `runs` runs of a command.
measure() {
  local label=$1
  shift
  "$@" >/dev/null 2>&1  # warm-up
  for _ in $(seq "$runs"); do /usr/bin/time -f "%e %M" "$@" 2>&1 >/dev/null | tail -1; done |
    sort -n | awk -v label="$label" '{ t[NR] = $1; m[NR] = $2 }
      END { i = int((NR + 1) / 2); printf "%-28s median %.3f s  peak %d KiB\n", label, t[i], m[i] }'
}

measure "wc -l" wc -l big.son
measure "stakwise-cli convert" "$build/src/stakwise-cli" convert big.son out.stak
measure "editor open (whole process)" "$build/bench/open_document" big.son
for _ in $(seq "$runs"); do "$build/bench/open_document" big.son 2>&1 | grep 'open until'; done

"$build/bench/editor_bench" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true
"$build/bench/cross_section_bench" --benchmark_filter='LayoutAndPaint|DirectPaintFloor' \
  --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true
