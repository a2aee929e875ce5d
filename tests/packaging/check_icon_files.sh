#!/usr/bin/env bash
# Checks the committed icon files the packaging configuration names: each
# PNG has its size in RGBA, the .ico holds the sizes Windows asks for, and
# the .icns container is well formed with a PNG of the right size in each
# chunk.
#
# Usage: check_icon_files.sh ICONS_DIR
set -euo pipefail

dir=$1
for tool in identify file; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool (scripts/install-deps)" >&2; exit 1; }
done

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# 8-bit RGBA is the only kind the window-icon generator and the hicolor
# theme are meant to see; file(1) reads it from the PNG header.
declare -A png_sizes=([32x32.png]="32 x 32" [128x128.png]="128 x 128" [128x128@2x.png]="256 x 256")
for f in "${!png_sizes[@]}"; do
  if [ ! -f "$dir/$f" ]; then fail "$f is missing"; continue; fi
  got=$(file -b "$dir/$f")
  want="PNG image data, ${png_sizes[$f]}, 8-bit/color RGBA, non-interlaced"
  [ "$got" = "$want" ] || fail "$f is '$got', want '$want'"
done

ico_sizes=$(identify -format '%wx%h\n' "$dir/icon.ico" 2>/dev/null | sort -n | tr '\n' ' ')
for s in 16x16 32x32 48x48 256x256; do
  case " $ico_sizes" in *" $s "*) ;; *) fail "icon.ico has no $s entry (has: $ico_sizes)" ;; esac
done

# be32 FILE OFFSET: the big-endian 32-bit number at OFFSET.
be32() { od -An -tu1 -j "$2" -N4 "$1" | awk '{ print (($1 * 256 + $2) * 256 + $3) * 256 + $4 }'; }
icns=$dir/icon.icns
if [ "$(head -c4 "$icns")" != icns ]; then
  fail "icon.icns does not start with 'icns'"
else
  total=$(stat -c %s "$icns")
  [ "$(be32 "$icns" 4)" -eq "$total" ] || fail "icon.icns header length $(be32 "$icns" 4) != file size $total"
  # Pixel size of each PNG-carrying chunk type.
  declare -A icns_px=([icp4]=16 [icp5]=32 [icp6]=64 [ic07]=128 [ic08]=256 [ic09]=512 [ic10]=1024
                      [ic11]=32 [ic12]=64 [ic13]=256 [ic14]=512)
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  offset=8 seen=""
  while [ "$offset" -lt "$total" ]; do
    type=$(dd if="$icns" bs=1 skip="$offset" count=4 status=none)
    length=$(be32 "$icns" $((offset + 4)))
    if [ "$length" -le 8 ] || [ $((offset + length)) -gt "$total" ]; then
      fail "icon.icns chunk '$type' at $offset has bad length $length"
      break
    fi
    px=${icns_px[$type]:-}
    if [ -z "$px" ]; then
      fail "icon.icns chunk '$type' is not a PNG icon type"
    else
      dd if="$icns" of="$work/chunk.png" bs=64K iflag=skip_bytes,count_bytes \
        skip=$((offset + 8)) count=$((length - 8)) status=none
      got=$(identify -format '%m %wx%h' "$work/chunk.png" 2>/dev/null || echo unreadable)
      [ "$got" = "PNG ${px}x${px}" ] || fail "icon.icns chunk '$type' is $got, want PNG ${px}x${px}"
    fi
    seen="$seen $type"
    offset=$((offset + length))
  done
  for t in icp5 ic07 ic08; do
    case "$seen " in *" $t "*) ;; *) fail "icon.icns has no $t chunk (has:$seen)" ;; esac
  done
fi

[ "$failures" -eq 0 ] && echo "icon files are well formed"
[ "$failures" -eq 0 ]
