#!/usr/bin/env bash
# The line calculator against a full-wave simulation (openEMS, FDTD) of a microstrip on the
# example board's top layer: Z0 and εeff at 1 to 2 GHz (bench/README.md, "Line calculator against
# openEMS"). Not part of the tests: one simulation takes minutes.
# usage: bench/line_openems_bench.sh BUILD_DIR [WORK_DIR] [--res R ...]
#   the simulation runs at each mesh scale R (default 1; 1.5 as well takes three times as long),
#   the board and the same with the prepreg as air (whose εeff must be 1: the simulation's own
#   velocity error). Needs the Debian packages openems and python3-openems; a
#   bench-only dependency, so it is not in scripts/install-deps.sh.
set -euo pipefail

here=$(dirname "$(realpath "$0")")
build=$(realpath "${1:?usage: $0 BUILD_DIR [WORK_DIR] [--res R ...]}")
shift
work=$(mktemp -d)
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
  work=$1
  shift
fi
mkdir -p "$work"
scales=()
while [ $# -gt 0 ]; do
  case $1 in
    --res) scales+=("$2"); shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done
[ ${#scales[@]} -gt 0 ] || scales=(1)

# openEMS's Python modules are Debian's, for Debian's python3.
python=/usr/bin/python3
if ! "$python" -c 'import openEMS, CSXCAD, numpy' 2>/dev/null; then
  echo "SKIPPED: openEMS is not installed for $python (apt-get install openems python3-openems)" >&2
  exit 77
fi

nice cmake --build "$build" --target stakwise-cli >/dev/null
board=$here/../examples/rf_board_4layer.stak
# The calculator with the stack-up's top face as the lid: the closed cross-section the simulation
# draws (a PEC box, its walls where the calculator puts its own). The same with the prepreg made
# air checks the simulation's velocity: its εeff must be 1.
ours() {
  "$build/src/stakwise-cli" line "$1" --metal L1_TOP --width 350 --above TOP --format json |
    "$python" -c '
import json, sys
r = json.load(sys.stdin)
print(r["single"]["z_ohm"], r["single"]["eeff"], r["relative_error"], r["above"]["z_um"] - r["below"]["z_um"])'
}
read -r z0 eeff err lid < <(ours "$board")
sed 's/^DIEL 200 4.35 1 0.021 0 0 "Prepreg_2116"/DIEL 200 1 1 0 0 0 "Prepreg_2116"/' "$board" >"$work/air.stak"
read -r z0air _ _ _ < <(ours "$work/air.stak")
# L1_TOP is 35 µm on 200 µm of prepreg (εr 4.35) whose lower 17.5 µm L2_GND fills; 1 mm of air up.
height=182.5
wall=$("$python" -c "print(350 / 2 + 6 * $lid)")
printf 'ours (quasi-static, lossless): Z0 %.3f ohm, eeff %.4f, estimate %.2f %%; prepreg as air: Z0 %.3f ohm\n' \
  "$z0" "$eeff" "$(awk -v e="$err" 'BEGIN { print 100 * e }')" "$z0air"
echo "lid $lid um above the ground, walls $wall um out; load: $(cut -d' ' -f1-3 /proc/loadavg)"

simulate() {  # scale, permittivity, name
  local start=$EPOCHREALTIME out
  out=$(nice -n 19 "$python" "$here/line_openems_microstrip.py" "$work/$3" --res "$1" --er "$2" \
    --height "$height" --lid "$lid" --wall "$wall" 2>"$work/$3.log")
  echo "# $(grep '^# mesh' <<<"$out" | cut -c3-), $(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.0f", b - a }') s"
  # openEMS prints its banner and progress there too: only the rows of figures.
  grep -E '^[0-9.e+]+ [-0-9.]+ [-0-9.]+ [-0-9.]+$' <<<"$out"
}

for r in "${scales[@]}"; do
  board_run=$(simulate "$r" 4.35 "res$r")
  air_run=$(simulate "$r" 1 "air$r")
  echo "openEMS, mesh scale $r: $(head -1 <<<"$board_run" | cut -c3-); prepreg as air: $(head -1 <<<"$air_run" | cut -c3-)"
  paste <(grep -v '^#' <<<"$board_run") <(grep -v '^#' <<<"$air_run") |
    awk -v z="$z0" -v e="$eeff" -v za="$z0air" '{
      printf "  %4.2f GHz: Z0 %.3f ohm (ours %+.2f %%), eeff %.4f (ours %+.2f %%); as air: Z0 %.3f ohm (ours %+.2f %%), eeff %.4f; eeff over the air line'"'"'s %.4f (ours %+.2f %%)\n",
        $1 / 1e9, $2, 100 * (z / $2 - 1), $4, 100 * (e / $4 - 1), $6, 100 * (za / $6 - 1), $8,
        $4 / $8, 100 * (e * $8 / $4 - 1) }'
done
