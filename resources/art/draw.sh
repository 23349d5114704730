#!/usr/bin/env bash
# Draws the pictures the resource scripts carry: the programs' icons (128), the five paper-path
# illustrations of the printer status (112-116) and the product's word mark (133, and 131 of
# the navigator). The
# results are committed; run this again (ImageMagick, scripts/deps.sh shots) only to change
# them. High contrast and plain shapes: they must read at a glance for low-vision users.
set -euo pipefail
cd "$(dirname "$0")"
im=/usr/bin/convert
[ -x "$im" ] || im=convert

body='#3b4b5c'   # printer body
edge='#1b2530'
paper='#ffffff'
arrow='#d9480f'  # what to look at
bg='#f4f6f8'

# A side view of the printer: body, feeder slot at the back (left), output at the front
# (right), on a plain background. Extra drawing commands follow as arguments.
printer() {
  local out=$1; shift
  "$im" -size 120x90 "xc:$bg" -strokewidth 2 \
    -fill "$body" -stroke "$edge" -draw 'roundrectangle 22,38 98,74 6,6' \
    -fill '#6b7d90' -stroke "$edge" -draw 'rectangle 28,44 56,50' \
    -fill "$paper" -stroke "$edge" -draw 'polygon 20,40 30,10 40,12 32,40' \
    "$@" +dither -type Palette -colors 16 "BMP3:$out"
}

# 112: the paper path, in at the feeder and out at the front.
printer paper_path.bmp \
  -fill none -stroke "$arrow" -strokewidth 4 -draw 'path "M 36,18 C 48,34 70,34 104,30"' \
  -fill "$arrow" -stroke "$arrow" -strokewidth 1 -draw 'polygon 104,22 116,30 104,38'

# 113: a sheet being loaded into the feeder.
"$im" -size 120x90 "xc:$bg" -strokewidth 2 \
  -fill "$body" -stroke "$edge" -draw 'roundrectangle 22,38 98,74 6,6' \
  -fill '#6b7d90' -stroke "$edge" -draw 'polygon 26,40 40,14 48,16 36,40' \
  -fill "$paper" -stroke "$edge" -draw 'polygon 44,4 66,10 58,34 36,28' \
  -fill "$arrow" -stroke "$arrow" -strokewidth 1 -draw 'polygon 70,18 84,22 74,26' \
  -fill none -stroke "$arrow" -strokewidth 4 -draw 'line 96,30 76,24' \
  +dither -type Palette -colors 16 BMP3:paper_load.bmp

# 114: the stack of paper in the feeder.
stack=()
for i in 0 1 2 3 4; do
  y=$((12 + i * 5))
  stack+=(-fill "$paper" -stroke "$edge" -draw "polygon 18,$((y + 26)) 28,$y 44,$((y + 2)) 34,$((y + 28))")
done
"$im" -size 120x90 "xc:$bg" -strokewidth 2 \
  -fill "$body" -stroke "$edge" -draw 'roundrectangle 22,38 98,74 6,6' \
  "${stack[@]}" \
  -fill none -stroke "$arrow" -strokewidth 3 -draw 'roundrectangle 10,6 52,70 6,6' \
  +dither -type Palette -colors 16 BMP3:paper_stack.bmp

# 115: the top cover, raised.
"$im" -size 120x90 "xc:$bg" -strokewidth 2 \
  -fill "$body" -stroke "$edge" -draw 'roundrectangle 22,46 98,74 6,6' \
  -fill '#6b7d90' -stroke "$edge" -draw 'polygon 30,44 92,44 100,16 38,16' \
  -fill none -stroke "$arrow" -strokewidth 4 -draw 'path "M 104,42 C 112,34 112,22 104,14"' \
  -fill "$arrow" -stroke "$arrow" -strokewidth 1 -draw 'polygon 96,14 106,6 110,18' \
  +dither -type Palette -colors 16 BMP3:top_cover.bmp

# 116: the output tray being pulled open at the front.
"$im" -size 120x90 "xc:$bg" -strokewidth 2 \
  -fill "$body" -stroke "$edge" -draw 'roundrectangle 14,30 82,66 6,6' \
  -fill '#6b7d90' -stroke "$edge" -draw 'polygon 80,56 112,64 112,70 80,62' \
  -fill "$arrow" -stroke "$arrow" -strokewidth 1 -draw 'polygon 100,76 116,80 100,86' \
  -fill none -stroke "$arrow" -strokewidth 4 -draw 'line 74,78 102,81' \
  +dither -type Palette -colors 16 BMP3:output_tray.bmp

# 133: the word mark.
"$im" -size 271x78 xc:white -font DejaVu-Sans-Bold -pointsize 40 -fill "$body" \
  -gravity center -annotate +0-6 'KorvaDelin' \
  -fill "$arrow" -stroke none \
  -draw 'circle 96,62 99,62' -draw 'circle 108,62 111,62' -draw 'circle 96,70 99,70' \
  -draw 'circle 150,62 153,62' -draw 'circle 162,70 165,70' -draw 'circle 174,62 177,62' \
  +dither -type Palette -colors 16 BMP3:wordmark.bmp

# 128: the program icon, a printer with a sheet carrying braille dots, in three sizes.
icon_png() {
  local s=$1 out=$2
  "$im" -size 48x48 xc:none -strokewidth 2 \
    -fill "$body" -stroke "$edge" -draw 'roundrectangle 3,20 45,40 5,5' \
    -fill "$paper" -stroke "$edge" -draw 'rectangle 12,4 36,30' \
    -fill "$edge" -stroke none \
    -draw 'circle 18,11 20,11' -draw 'circle 18,17 20,17' -draw 'circle 24,11 26,11' \
    -draw 'circle 30,17 32,17' -draw 'circle 30,23 32,23' \
    -fill "$arrow" -draw 'rectangle 8,42 40,45' \
    -resize "${s}x${s}" "PNG32:$out"
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for s in 16 32 48; do icon_png "$s" "$tmp/$s.png"; done
"$im" "$tmp/16.png" "$tmp/32.png" "$tmp/48.png" -define icon:format=bmp ZEVNotify.ico

# 128 of the navigator: the printer with the arcs of a wireless network above it (thick arcs
# as rings of thin ones, which this ImageMagick draws cleanly).
waves=()
for r in 17 17.5 18 18.5 19 19.5 20 9 9.5 10 10.5 11 11.5 12; do
  waves+=(-draw "ellipse 24,24 $r,$r 215,325")
done
navi_png() {
  local s=$1 out=$2
  "$im" -size 48x48 xc:none -strokewidth 2 \
    -fill "$body" -stroke "$edge" -draw 'roundrectangle 3,26 45,44 5,5' \
    -fill "$paper" -stroke "$edge" -draw 'rectangle 14,20 34,30' \
    -fill none -stroke "$arrow" -strokewidth 1.2 "${waves[@]}" \
    -fill "$arrow" -stroke none -draw 'circle 24,19 26,19' \
    -resize "${s}x${s}" "PNG32:$out"
}
for s in 16 32 48; do navi_png "$s" "$tmp/n$s.png"; done
"$im" "$tmp/n16.png" "$tmp/n32.png" "$tmp/n48.png" -define icon:format=bmp ZEVNavi.ico
ls -l ./*.bmp ./*.ico
