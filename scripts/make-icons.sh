#!/usr/bin/env bash
# Renders the application icon's PNG sizes from its SVG (run after changing the SVG; the PNGs
# are committed so that a build needs no SVG renderer).
set -euo pipefail
cd "$(dirname "$0")/../packaging/icons"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" stakwise.svg -o "stakwise-$size.png"
done
