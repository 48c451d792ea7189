#!/usr/bin/env bash
# The line calculator against atlc taken to zero pixel size (bench/README.md, "Line calculator
# against atlc"): a stripline of 35 µm copper and the same as a sheet, a microstrip of 35 µm
# copper and the same as a sheet, and a centred sheet stripline whose exact Z0 checks the
# extrapolation. Not part of the tests: the finest pixels take minutes.
# usage: bench/line_atlc_bench.sh BUILD_DIR [CASE...] [--levels N]   (atlc on the PATH, or ATLC=...)
set -euo pipefail

build=$(realpath "${1:?usage: $0 BUILD_DIR [CASE...] [--levels N]}")
shift
atlc=${ATLC:-atlc}
if ! command -v "$atlc" >/dev/null; then
  echo "atlc is not installed: apt-get install atlc (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
nice cmake --build "$build" --target line_atlc_compare >/dev/null
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
# Each case down to 1.09 µm pixels unless told otherwise; atlc runs at the lowest priority.
if [ $# -eq 0 ]; then
  set -- centred-sheet thick-stripline sheet-stripline microstrip microstrip-sheet
fi
levels=()
cases=()
while [ $# -gt 0 ]; do
  case $1 in
    --levels) levels=(--levels "$2"); shift 2 ;;
    *) cases+=("$1"); shift ;;
  esac
done
for c in "${cases[@]}"; do
  n=("${levels[@]}")
  if [ ${#n[@]} -eq 0 ]; then
    case $c in
      microstrip*) n=(--levels 3) ;;   # 2.19 µm is 1.0 M pixels; 1.09 µm would take an hour
      *) n=(--levels 4) ;;
    esac
  fi
  ATLC=$atlc nice -n 19 "$build/bench/line_atlc_compare" "$c" "${n[@]}"
done
