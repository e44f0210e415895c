#!/usr/bin/env bash
# Renders the PNG sizes of the application icon from its SVG (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256 512; do
  rsvg-convert -w "$size" -h "$size" com.velmora.Typarium.svg -o "com.velmora.Typarium-$size.png"
done
