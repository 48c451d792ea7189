#!/bin/sh
# Has scikit-rf read the Touchstone files stakwise-cli writes: a lossy microstrip (.s2p) and a
# pair (.s4p) of the example board must be passive and reciprocal; a lossless stripline whose
# ports are referred to its own Z0 must pass everything (|S21| = 1) with the phase of its delay.
# "broken" scales the lossless file's numbers by 1.01 first, so a test can show that the check
# sees a fault. Exit 77 (skipped) without python3-scikit-rf.
#   touchstone_check.sh CLI WORKDIR ok|broken BOARD.stak LOSSLESS.stak
set -eu
cli=$1 work=$2 mode=$3 board=$4 lossless=$5
here=$(cd "$(dirname "$0")" && pwd)
py=
# The system's interpreter has the Debian package; another python3 may come first on the path.
for candidate in python3 /usr/bin/python3; do
  if "$candidate" -c 'import skrf' >/dev/null 2>&1; then
    py=$candidate
    break
  fi
done
if [ -z "$py" ]; then
  echo "python3-scikit-rf is not installed (scripts/install-deps.sh installs it for the tests)"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work"
"$cli" line "$board" --metal L1_TOP --width 350 --freq 1e8:2e10:21 --length 20 \
  --touchstone "$work/microstrip.s2p" >/dev/null
"$cli" line "$board" --metal L1_TOP --width 200 --spacing 200 --freq 1e8:2e10:11 --sweep log \
  --length 15 --touchstone "$work/pair.s4p" --touchstone-format ma >/dev/null
"$cli" line "$lossless" --metal T --width 100 --format json >"$work/lossless.json"
z0=$("$py" -c 'import json,sys; print(json.load(open(sys.argv[1]))["single"]["z_ohm"])' \
  "$work/lossless.json")
"$cli" line "$lossless" --metal T --width 100 --freq 1e9:2e10:20 --length 30 --ref "$z0" \
  --touchstone "$work/lossless.s2p" >/dev/null
if [ "$mode" = broken ]; then
  awk '/^[!#]/ { print; next } { printf "%s", $1; for (i = 2; i <= NF; i++) printf " %.10g", $i * 1.01; print "" }' \
    "$work/lossless.s2p" >"$work/spoiled.s2p"
  mv "$work/spoiled.s2p" "$work/lossless.s2p"
fi
"$py" "$here/check_touchstone.py" "$work/microstrip.s2p" "$work/pair.s4p" "$work/lossless.s2p" \
  "$work/lossless.json" 30
