#!/usr/bin/env bash
# Renders the PNG sizes of the application icon from zelvora.svg (rsvg-convert,
# Debian package librsvg2-bin, installed by ./scripts/deps package). Run it
# after changing the SVG and commit the PNGs: the build does not need the tool.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --output "zelvora-$size.png" zelvora.svg
done
