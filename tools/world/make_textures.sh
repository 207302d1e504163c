#!/bin/sh
# Rasterises the world's textures from their SVG sources into assets/Textures/ (the PNGs are
# committed; run this after changing a source). Needs rsvg-convert (librsvg2-bin).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-"$here/../../assets/Textures"}
mkdir -p "$out"
for svg in "$here"/textures/*.svg; do
  name=$(basename "$svg" .svg)
  rsvg-convert -o "$out/$name.png" "$svg"
  echo "wrote $out/$name.png"
done
