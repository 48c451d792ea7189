#!/usr/bin/env bash
# Starts the editor under a virtual display on FILE and saves a screenshot of the screen.
#   scripts/screenshot.sh [FILE] [OUT.png] [DIALOG|VIEW]
# DIALOG (optional) also opens one dialog for the picture: settings, about, split, metal, via,
# dielectric or calculator (the via calculator); "line" opens the line calculator; "edit" changes
# a thickness and opens the Edit menu, "undo" changes it and undoes the change. VIEW shows one of the frame's habits instead:
#   tile4     four documents (FILE and three more) after Tile Vertically
#   maximize  the cross-section window maximised
#   tooltip   the hover text of the first metal drawn
#   recent    File > Recent files (opened in an earlier run of the same settings)
#   window    the Window menu with three documents open
# STAKWISE_SHOT_XDOTOOL (mouse and keys before the picture) and STAKWISE_SHOT_WINDOW (one
# window's title instead of the screen) serve scripts/docs-images.sh.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
file="${1:-$here/examples/rf_board_4layer.stak}"
out="${2:-$here/screenshot.png}"
dialog="${3:-}"
view=""
case "$dialog" in
  tile4|maximize|tooltip|recent|window) view="$dialog"; dialog="" ;;
esac
editor="${STAKWISE_EDITOR:-$here/build/src/ui/stakwise}"
[ -x "$editor" ] || { echo "editor not built: $editor (run ./run.sh or ./test.sh first)" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "xvfb-run missing: run scripts/install-deps.sh" >&2; exit 1; }

# A private settings folder, so the picture does not depend on (or change) the user's own.
config="$(mktemp -d)"
trap 'rm -rf "$config"' EXIT
# Stored placements put the document and its cross-section side by side on the whole screen.
mkdir -p "$config/Veltrano"
cat > "$config/Veltrano/stakfile.conf" <<'CONF'
[Window]
xpos=0
ypos=0
xsize=1780
ysize=1000
stak_xpos=0
stak_ypos=0
stak_xsize=884
stak_ysize=900
preview_xpos=884
preview_ypos=0
preview_xsize=890
preview_ysize=900
CONF

# Further documents: the examples, and a copy of FILE (another path) for the fourth.
extra=""
action="$view"
case "$view" in
  tile4) cp "$file" "$config/copy_of_$(basename "$file")"
         extra="$here/examples/ic_backend_6metal.stak:$here/tests/data/mixed.stak:$config/copy_of_$(basename "$file")"
         action=tile ;;
  window) extra="$here/examples/ic_backend_6metal.stak:$here/tests/data/mixed.stak" ;;
  recent)
    # An earlier run opened these; this one lists them.
    {
      echo "[RecentFiles]"
      echo "File1=$here/examples/ic_backend_6metal.stak"
      echo "File2=$here/tests/data/mixed.stak"
      echo "File3=$file"
    } >> "$config/Veltrano/stakfile.conf" ;;
esac

XDG_CONFIG_HOME="$config" STAKWISE_SHOW_DIALOG="$dialog" STAKWISE_SHOW_FILES="$extra" \
  STAKWISE_SHOW_ACTION="$action" xvfb-run -a -s "-screen 0 1780x1000x24" \
  bash -c '
    "$0" "$1" &
    pid=$!
    sleep "${STAKWISE_SHOT_DELAY:-3}"
    # STAKWISE_SHOT_XDOTOOL: xdotool commands run first ("mousemove 16 7 click 1 sleep 1
    # key e"), to open what no hook opens.
    if [ -n "${STAKWISE_SHOT_XDOTOOL:-}" ]; then
      xdotool $STAKWISE_SHOT_XDOTOOL
      sleep 2
    fi
    # STAKWISE_SHOT_WINDOW: the title of the one window to take instead of the whole screen.
    import -window "${STAKWISE_SHOT_WINDOW:-root}" "$2"
    kill $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true
  ' "$editor" "$file" "$out"
echo "$out"
