#!/usr/bin/env bash
# Makes the user guide's pictures again (docs/images/*.png) from the editor as built, each with
# scripts/screenshot.sh under a virtual display, cut to what it shows, scaled and shrunk to a
# small palette PNG. Run it after a change the pictures show, look at them, and commit them.
#   scripts/docs-images.sh [NAME...]   (default: every picture)
# The screen is 1780 × 1000 and screenshot.sh's stored placements put the document window at the
# left and the cross-section at the right, so the crops below are fixed rectangles.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
images="$here/docs/images"
example="$here/examples/rf_board_4layer.stak"
faulty="$here/tests/data/check/faulty.stak"
for tool in convert optipng xdotool xvfb-run; do
  command -v "$tool" >/dev/null || { echo "$tool missing: run scripts/install-deps.sh" >&2; exit 1; }
done
mkdir -p "$images"
# The editor runs in a folder of its own, on copies with plain names, so the titles and the file
# dialog show nothing of this machine but that folder.
work="$(mktemp -d)"
stage=/tmp/stakwise-guide
trap 'rm -rf "$work" "$stage"' EXIT
rm -rf "$stage"
mkdir -p "$stage"
cp "$example" "$stage/rf_board_4layer.stak"
cp "$faulty" "$stage/faulty.stak"
cd "$stage"

# shoot NAME FILE DIALOG CROP SCALE [VAR=VALUE...]: one picture. CROP is WxH+X+Y of the screen
# (or "-" for the whole of what was taken), SCALE a percentage; the rest goes to the environment
# of screenshot.sh.
shoot() {
  local name=$1 file=$2 dialog=$3 crop=$4 scale=$5
  shift 5
  local raw="$work/$name.raw.png" out="$images/$name.png"
  env "$@" "$here/scripts/screenshot.sh" "$file" "$raw" "$dialog" >/dev/null 2>&1
  local cut=()
  [ "$crop" = "-" ] || cut=(-crop "$crop" +repage)
  # A palette of 256 colours keeps the text sharp and the file a fraction of its true-colour size.
  convert "$raw" "${cut[@]}" -resize "$scale%" -dither None -colors 256 -strip "PNG8:$out"
  optipng -quiet -o5 "$out"
  echo "$out: $(stat -c %s "$out") bytes"
}

wanted=("$@")
want() {
  [ ${#wanted[@]} -eq 0 ] && return 0
  local w
  for w in "${wanted[@]}"; do [ "$w" = "$1" ] && return 0; done
  return 1
}

board=rf_board_4layer.stak
# The frame with the example: tables at the left, cross-section at the right.
want main-window && shoot main-window "$board" "" - 75
# The cross-section window alone.
want cross-section && shoot cross-section "$board" "" "896x905+884+58" 70
# The dielectric dialog of the first layer, taken as its own window.
want dielectric-dialog && shoot dielectric-dialog "$board" dielectric - 100 \
  STAKWISE_SHOT_WINDOW="Dielectric Properties"
# The Edit menu after a change of thickness: "Undo Edit thickness".
want undo && shoot undo "$board" edit "900x260+0+0" 100
# A stack-up with errors: the Problems list opens by itself under the documents.
want problems && shoot problems faulty.stak "" "900x250+0+750" 100
# File > Export... (a click on File, the key of Export), then a click on its list of formats.
want export-formats && shoot export-formats "$board" "" "636x570+560+250" 100 \
  STAKWISE_SHOT_XDOTOOL="mousemove 20 8 click 1 sleep 1 key e sleep 2 mousemove 876 642 click 1"
exit 0
