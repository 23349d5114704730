#!/usr/bin/env bash
# The same pictures and settings converted by the native zevctl and by zevctl.exe with
# Grapheltor.dll under Wine: the bitmaps must be byte-identical and the trace logs hold the same
# lines, time stamps aside (the Windows log is in code page 932 with CR LF line ends).
# Every picture format is covered: pictures of each (written by the native build's
# make_format_samples) convert alike, and files whose first bytes are right but whose body cannot
# be decoded are refused alike, as GRAPHELTOR_STATUS_READIMAGE_ERROR.
# Usage: convert_cross_test.sh NATIVE_ZEVCTL WINDOWS_ZEVCTL WINE_RUNNER SAMPLES_DIR DATA_DIR
#                              MAKE_FORMAT_SAMPLES
set -euo pipefail
abs() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
native=$(abs "$1") windows=$(abs "$2") wine_run=$(abs "$3") samples=$(abs "$4") data=$(abs "$5")
make_samples=$(abs "$6")
if [ ! -x "$native" ] || [ ! -x "$make_samples" ]; then
  echo "no native zevctl or make_format_samples at $native: build the native preset first"
  exit 77
fi

tmp=$(mktemp -d)
installed=()
cleanup() {
  rm -rf "$tmp"
  [ ${#installed[@]} -eq 0 ] || rm -f "${installed[@]}"
}
trap cleanup EXIT
wine() { LC_ALL=ja_JP.UTF-8 "$wine_run" "$@"; }  # code pages 932, as on Japanese Windows
wine "$windows" --help >/dev/null  # the prefix exists from here on
prefix=${ZEV_WINEPREFIX:-$(cd "$(dirname "$wine_run")/.." && pwd)/build/wineprefix}
system32=$prefix/drive_c/windows/system32
[ -d "$system32" ] || { echo "no Wine system folder at $system32"; exit 1; }

# Settings numbers this test owns: natively under $SystemRoot/System32, on Windows in the real
# %SystemRoot%\System32 of the Wine prefix.
mkdir -p "$tmp/root/System32"
install_settings() {  # number, content
  printf '%s' "$2" >"$tmp/root/System32/Grapheltor$1.xml"
  cp "$tmp/root/System32/Grapheltor$1.xml" "$system32/Grapheltor$1.xml"
  installed+=("$system32/Grapheltor$1.xml")
}
install_settings 9801 "$(cat "$samples/Grapheltor1.xml")"
install_settings 9802 '<?xml version="1.0" encoding="UTF-8"?>
<Grapheltor><Description>白から開始・トーン表</Description><ConvertionFlags>3</ConvertionFlags>
<AreaList><Area BlobSize="50" TableNo="1"/><Area BlobSize="5000" TableNo="2"/></AreaList>
<GrayScaleCorrectionTable No="1" Flags="1" DivisionNum="2"><GrayScale RangeBegin="0" RangeEnd="180" Value="130"/></GrayScaleCorrectionTable>
<GrayScaleCorrectionTable No="2" Flags="2" DivisionNum="4"><GrayScale RangeBegin="20" RangeEnd="230" Value="90"/></GrayScaleCorrectionTable>
<MinimumPixel>15</MinimumPixel><MaximumPixel>235</MaximumPixel>
<Maintenance><OutputDir>log</OutputDir><LogOutput>1</LogOutput><ImageOutput>0</ImageOutput></Maintenance>
</Grapheltor>'

# name | settings | picture | options
cases=(
  "sample|9801|$samples/drawing.png|"
  "adjusted-auto-edges|9801|$samples/drawing.png|--adjust 1.5,-0.8,2.0,1.0,3.0 --edge 0,0,1,0,2"
  "colour-jpeg|9802|$data/colour.jpg|"
  "colour-a4-combined-edges|9801|$data/colour.jpg|--a4 --edge 40,120,2,128,12"
  "raw-tone-table|9802|$data/colour.jpg|--raw"
  "shear-left|9802|$samples/drawing.png|--adjust 0,0,-3.0,2.0,0"
)

bad=()
mkdir -p "$tmp/formats"
"$make_samples" "$tmp/formats" >"$tmp/formats.list"
while read -r file kind; do
  if [ "$kind" = good ]; then
    cases+=("format-${file//./-}|9801|$tmp/formats/$file|")
  else
    bad+=("$file")
  fi
done <"$tmp/formats.list"

run() {  # side, case dir, settings, options...
  local side=$1 dir=$2 no=$3
  shift 3
  if [ "$side" = native ]; then
    (cd "$dir" && SystemRoot="$tmp/root" "$native" convert --settings "$no" "$@" in.pic out.bmp)
  else
    (cd "$dir" && wine "$windows" convert --settings "$no" "$@" in.pic out.bmp)
  fi >"$dir/stdout" 2>"$dir/stderr" || { echo "$side failed:"; cat "$dir/stderr"; return 1; }
}

# Trace lines without their time stamps, in UTF-8 with LF line ends.
lines() {  # side, log file
  if [ "$1" = windows ]; then iconv -f CP932 -t UTF-8 "$2"; else cat "$2"; fi |
    tr -d '\r' | sed -E 's/^\[[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}\]  //'
}

failed=0
for c in "${cases[@]}"; do
  IFS='|' read -r name no picture options <<<"$c"
  read -r -a opts <<<"$options"
  for side in native windows; do
    mkdir -p "$tmp/$name/$side"
    cp "$picture" "$tmp/$name/$side/in.pic"
    run "$side" "$tmp/$name/$side" "$no" "${opts[@]}" || { failed=1; continue 2; }
  done
  n=$tmp/$name/native w=$tmp/$name/windows
  if ! cmp -s "$n/out.bmp" "$w/out.bmp"; then
    echo "FAIL $name: the bitmaps differ ($(cmp "$n/out.bmp" "$w/out.bmp" 2>&1 | head -1))"
    failed=1
    continue
  fi
  nlog=$(ls "$n"/log/*.log) wlog=$(ls "$w"/log/*.log)
  if ! diff <(lines native "$nlog") <(lines windows "$wlog") >"$tmp/$name.diff"; then
    echo "FAIL $name: the trace lines differ"
    head -20 "$tmp/$name.diff"
    failed=1
    continue
  fi
  echo "ok   $name: $(stat -c %s "$n/out.bmp") bytes identical, $(lines native "$nlog" | wc -l) trace lines identical"
done
# Undecodable pictures: refused on both sides with the same status, nothing written.
for file in "${bad[@]}"; do
  for side in native windows; do
    d=$tmp/bad-$file/$side
    mkdir -p "$d"
    cp "$tmp/formats/$file" "$d/in.pic"
    if run "$side" "$d" 9801 >/dev/null; then
      echo "FAIL bad-$file: $side converted a picture it cannot decode"
      failed=1
    elif ! grep -q 'GRAPHELTOR_STATUS_READIMAGE_ERROR' "$d/stderr"; then
      echo "FAIL bad-$file: $side did not answer READIMAGE_ERROR: $(tr -d '\r' <"$d/stderr")"
      failed=1
    elif [ -e "$d/out.bmp" ]; then
      echo "FAIL bad-$file: $side wrote a bitmap"
      failed=1
    fi
  done
  [ $failed = 0 ] && echo "ok   bad-$file: refused on both sides (READIMAGE_ERROR)"
done
exit $failed
