#!/usr/bin/env bash
# Renders every icon of the program from the one drawing mark.svg, and then
# regenerates the built-in window icons (config/default_window_icon.cpp) from
# the renders. The outputs are committed, so a build never runs this;
# run it again after editing mark.svg and commit what changed.
#
# Needs rsvg-convert (Debian librsvg2-bin) to rasterise the drawing, because
# Debian's ImageMagick has no SVG reader, and ImageMagick's convert to write
# the .ico. The .icns container is written here directly: it is a header and
# a list of PNG chunks, nothing a tool is needed for.
#
# Usage: icons/render.sh   (from anywhere)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source_svg=$here/mark.svg
for tool in rsvg-convert convert; do
  command -v "$tool" >/dev/null || { echo "render.sh: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# render SIZE OUT: one square PNG, 8-bit RGBA, with no text or time chunks so
# that rendering the same drawing twice gives the same bytes.
render() {
  rsvg-convert --width "$1" --height "$1" --keep-aspect-ratio "$source_svg" -o "$work/raw.png"
  convert "$work/raw.png" -strip -define png:exclude-chunks=date,time,tEXt,zTXt,iTXt \
    -depth 8 "PNG32:$2"
}

sizes=(16 24 32 48 64 128 256 512)
for s in "${sizes[@]}"; do
  render "$s" "$work/$s.png"
done

# The files the packaging configuration names, and the desktop's icon theme
# installs (packaging/CMakeLists.txt).
cp "$work/32.png" "$here/32x32.png"
cp "$work/128.png" "$here/128x128.png"
cp "$work/256.png" "$here/128x128@2x.png"

# Windows icon: one entry per common size; ImageMagick stores the 256 entry as
# PNG and the smaller ones as bitmaps, which every reader accepts.
convert "$work/16.png" "$work/24.png" "$work/32.png" "$work/48.png" "$work/64.png" \
  "$work/128.png" "$work/256.png" "$here/icon.ico"

# macOS icon: "icns", the total length, then per image a four-letter type, the
# chunk length (eight header bytes included) and the PNG itself. Lengths are
# big-endian. The PNG-carrying types, by pixel size: icp4 16, icp5 32, ic07
# 128, ic08 256, ic09 512; the Retina types ic11 (16@2x), ic12 (32@2x),
# ic13 (128@2x) and ic14 (256@2x).
be32() {
  printf "\\x$(printf %02x $(($1 >> 24 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))"
  printf "\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 & 255)))"
}
chunks=(icp4:16 icp5:32 ic11:32 ic12:64 ic07:128 ic13:256 ic08:256 ic14:512 ic09:512)
: >"$work/body"
for c in "${chunks[@]}"; do
  type=${c%%:*}
  png=$work/${c##*:}.png
  {
    printf %s "$type"
    be32 $(($(stat -c %s "$png") + 8))
    cat "$png"
  } >>"$work/body"
done
{
  printf icns
  be32 $(($(stat -c %s "$work/body") + 8))
  cat "$work/body"
} >"$here/icon.icns"

"$here/window_icon.sh" "$work"
