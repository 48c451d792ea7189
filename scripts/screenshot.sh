#!/usr/bin/env bash
# Starts the editor under a virtual display on FILE and saves a screenshot of the screen.
#   scripts/screenshot.sh [FILE] [OUT.png] [DIALOG]
# DIALOG (optional) also opens one dialog for the picture: settings, about, split, metal, via,
# dielectric or calculator.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
file="${1:-$here/examples/rf_board_4layer.stak}"
out="${2:-$here/screenshot.png}"
dialog="${3:-}"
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

XDG_CONFIG_HOME="$config" STAKWISE_SHOW_DIALOG="$dialog" xvfb-run -a -s "-screen 0 1780x1000x24" \
  bash -c '
    "$0" "$1" &
    pid=$!
    sleep "${STAKWISE_SHOT_DELAY:-3}"
    import -window root "$2"
    kill $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true
  ' "$editor" "$file" "$out"
echo "$out"
