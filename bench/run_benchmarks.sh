#!/usr/bin/env bash
# Generates the large project file and runs every benchmark of bench/README.md with public
# tools: /usr/bin/time for whole commands, Google Benchmark for the rest. Whole commands run in
# turn with their floor, so the ratios come from the same moments of a busy machine.
# usage: bench/run_benchmarks.sh BUILD_DIR [WORK_DIR]   (BUILD_DIR configured as Release)
# STAKWISE_BENCH_RUNS sets the number of runs of each (default 7).
set -euo pipefail

build=$(realpath "${1:?usage: $0 BUILD_DIR [WORK_DIR]}")
work=${2:-$(mktemp -d)}
mkdir -p "$work"
cd "$work"
export QT_QPA_PLATFORM=offscreen LC_NUMERIC=C
runs=${STAKWISE_BENCH_RUNS:-7}

# STAKWISE_BENCH_BUILD=0 measures the programs as they are (say a copy kept from an earlier
# build, with src/ and bench/ as in a build folder).
if [ "${STAKWISE_BENCH_BUILD:-1}" != 0 ]; then
  nice cmake --build "$build" --target stakwise-cli make_big_son print_one_line open_document \
    editor_bench cross_section_bench reader_scaling_bench >/dev/null
fi

[ -f big.son ] || "$build/bench/make_big_son" big.son 300000 10 40 --crlf
echo "big.son: $(stat -c %s big.son) bytes, $(wc -l <big.son) lines; load: $(cut -d' ' -f1-3 /proc/loadavg)"
cat big.son >/dev/null  # warm the page cache

median_awk='
  function median(v, n,   i, j, t) {
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }'

# Wall seconds of one plain run, timed by the shell to the microsecond.
wall_of() {
  local t0=$EPOCHREALTIME
  "$@" >/dev/null 2>&1
  local t1=$EPOCHREALTIME
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f\n", b - a }'
}

# One run of a command: wall seconds (a plain run), then cpu seconds (user + system) and peak
# KiB (a second run under /usr/bin/time, whose times come in hundredths of a second).
one_run() {
  echo "$(wall_of "$@") $(/usr/bin/time -f "%U %S %M" "$@" 2>&1 >/dev/null | tail -1 |
    awk '{ print $1 + $2, $3 }')"
}

# Runs a command and its floor in turn `runs` times; prints the medians of both and of the
# ratios of each pair.
paired() {
  local label=$1 floor_label=$2
  shift 2
  local -a cmd floor
  while [ "$1" != "--" ]; do cmd+=("$1"); shift; done
  shift
  floor=("$@")
  "${cmd[@]}" >/dev/null 2>&1 && "${floor[@]}" >/dev/null 2>&1  # warm-up
  for _ in $(seq "$runs"); do
    echo "$(one_run "${cmd[@]}") $(one_run "${floor[@]}")"
  done | awk -v a="$label" -v b="$floor_label" "$median_awk"'
    { w[NR] = $1; c[NR] = $2; m[NR] = $3; fw[NR] = $4; fc[NR] = $5; fm[NR] = $6
      rw[NR] = $4 > 0 ? $1 / $4 : 0; rc[NR] = $5 > 0 ? $2 / $5 : 0 }
    END {
      n = NR
      printf "%-30s wall %.3f s  cpu %.3f s  peak %d KiB\n", a, median(w, n), median(c, n), median(m, n)
      printf "%-30s wall %.3f s  cpu %.3f s  peak %d KiB\n", b, median(fw, n), median(fc, n), median(fm, n)
      printf "%-30s wall ratio %.2f (median of pairs)  cpu ratio %.2f\n", a " / " b, median(rw, n), median(rc, n)
    }'
}

# Milliseconds per run of a short command, from a loop of `loops` runs; medians of `runs` loops
# of a command and its floor in turn.
start_up() {
  local label=$1 floor_label=$2 loops=200
  shift 2
  local -a cmd floor
  while [ "$1" != "--" ]; do cmd+=("$1"); shift; done
  shift
  floor=("$@")
  loop_ms() {
    local t0 t1
    t0=$(date +%s%N)
    for _ in $(seq "$loops"); do "$@" >/dev/null; done
    t1=$(date +%s%N)
    awk -v t0="$t0" -v t1="$t1" -v n="$loops" 'BEGIN { printf "%.4f\n", (t1 - t0) / 1e6 / n }'
  }
  for _ in $(seq "$runs"); do echo "$(loop_ms "${cmd[@]}") $(loop_ms "${floor[@]}")"; done |
    awk -v a="$label" -v b="$floor_label" "$median_awk"'
    { x[NR] = $1; y[NR] = $2; r[NR] = $1 / $2 }
    END {
      n = NR
      printf "%-30s %.2f ms a run\n%-30s %.2f ms a run\n%-30s ratio %.2f (median of pairs)\n",
        a, median(x, n), b, median(y, n), a " / " b, median(r, n)
    }'
}

start_up "stakwise-cli --help" "print_one_line" "$build/src/stakwise-cli" --help -- \
  "$build/bench/print_one_line"
paired "stakwise-cli convert" "wc -l" "$build/src/stakwise-cli" convert big.son out.stak -- \
  wc -l big.son
paired "editor open (whole process)" "stakwise-cli convert" "$build/bench/open_document" big.son \
  -- "$build/src/stakwise-cli" convert big.son out.stak
# The editor's open in process (from the open command until the document is shown, then until
# its Import/Export tab is shown) against a whole convert run, in turn.
for _ in $(seq "$runs"); do
  shown=$("$build/bench/open_document" big.son 2>&1 |
    sed -n 's/^open until shown: \([0-9.]*\) ms, Import\/Export view shown: \([0-9.]*\) ms.*/\1 \2/p')
  echo "$shown $(wall_of "$build/src/stakwise-cli" convert big.son out.stak)"
done | awk "$median_awk"'
  { o[NR] = $1; t[NR] = $2 - $1; c[NR] = $3 * 1000; r[NR] = $1 / (1000 * $3) }
  END {
    n = NR
    printf "editor open until shown (in process) %.1f ms, then Import/Export tab +%.1f ms\n", median(o, n), median(t, n)
    printf "stakwise-cli convert (whole process) %.1f ms\n", median(c, n)
    printf "editor open / convert               ratio %.2f (median of pairs)\n", median(r, n)
  }'

"$build/bench/editor_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_enable_random_interleaving=true
"$build/bench/cross_section_bench" --benchmark_filter='LayoutAndPaint|DirectPaintFloor' \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_enable_random_interleaving=true

# Each reader at two sizes, the second twice the first: the ratio of their median cpu times is
# about 2 for a linear reader (2.3 is allowed) and about 4 for a quadratic one. Cpu time, since
# on a busy machine the wall time also counts the waits for a core.
"$build/bench/reader_scaling_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_enable_random_interleaving=true --benchmark_format=csv 2>/dev/null |
  awk -F, '$1 ~ /_median"?$/ {
      gsub(/"/, "", $1); split($1, p, "/"); sub(/_median$/, "", p[2])
      if (!(p[1] in small) || p[2] + 0 < small[p[1]]) { small[p[1]] = p[2] + 0 }
      if (!(p[1] in large) || p[2] + 0 > large[p[1]]) { large[p[1]] = p[2] + 0 }
      ms[p[1], p[2] + 0] = $4
    }
    END {
      for (b in small) {
        r = ms[b, large[b]] / ms[b, small[b]]
        printf "%-14s %7d: %9.2f ms cpu  %7d: %9.2f ms cpu  ratio %.2f %s\n", b, small[b], ms[b, small[b]],
          large[b], ms[b, large[b]], r, r <= 2.3 ? "(at most doubled)" : "(GROWS FASTER)"
      }
    }'

# Peak memory of whole conversions against the larger of the file read and the file written
# (a writer holds what it writes): a stack-up of many layers, read and written in each
# direction, at most ten times that file.
"$build/bench/reader_scaling_bench" --write-inputs "$work"
"$build/src/stakwise-cli" convert layers.xml layers.stak >/dev/null
for pair in "layers.xml layers_out.stak" "layers.kicad_pcb layers_kicad.stak" \
  "layers.stak layers_out.xml" "layers_out.xml layers_back.stak"; do
  set -- $pair
  kb=$(/usr/bin/time -f %M "$build/src/stakwise-cli" convert "$1" "$2" 2>&1 >/dev/null | tail -1)
  awk -v f="$1" -v o="$2" -v kb="$kb" -v isize="$(stat -c %s "$1")" -v osize="$(stat -c %s "$2")" 'BEGIN {
    size = isize > osize ? isize : osize
    r = kb * 1024 / size
    printf "peak memory %-17s -> %-18s %7.1f MB (files %6.1f and %6.1f MB): %5.1f x the larger %s\n",
      f, o, kb / 1024, isize / 1048576, osize / 1048576, r, r <= 10 ? "(within 10 x)" : "(ABOVE 10 x)"
  }'
done
