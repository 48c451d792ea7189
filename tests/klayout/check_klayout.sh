#!/bin/sh
# Gives KLayout what stakwise-cli writes: the layer properties must load into a LayoutView
# with the expected names, sources and colours; the 2.5D script must run on a layout with its
# layers without a script error (KLayout then exits non-zero). "broken" spoils the file first,
# so a test can show that the check sees a fault. Exit 77 (skipped) without KLayout.
#   check_klayout.sh lyp|d25 CLI STAK EXPECTED WORKDIR [broken]
set -eu
mode=$1 cli=$2 stak=$3 expected=$4 work=$5 broken=${6:-}
if ! command -v klayout >/dev/null 2>&1; then
  echo "klayout is not installed (scripts/install-deps.sh installs it for the tests)"
  exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work/home"
# KLayout keeps its settings here instead of in the user's home.
export KLAYOUT_HOME="$work/home"
case $mode in
  lyp)
    "$cli" convert "$stak" "$work/stack.lyp"
    if [ -n "$broken" ]; then sed -i 's|<source>[0-9]*/|<source>9999/|' "$work/stack.lyp"; fi
    klayout -b -r "$here/check_lyp.py" -rd lyp="$work/stack.lyp" -rd expected="$expected"
    ;;
  d25)
    "$cli" convert "$stak" "$work/stack.lyd25"
    if [ -n "$broken" ]; then sed -i 's/zstart:/zbottom:/' "$work/stack.lyd25"; fi
    klayout -b -r "$here/make_gds.py" -rd lyd25="$work/stack.lyd25" -rd gds="$work/layout.gds"
    xvfb-run -a klayout -z "$work/layout.gds" -r "$work/stack.lyd25"
    ;;
  *)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac
