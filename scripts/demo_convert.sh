#!/usr/bin/env bash
# Demo part: converts the sample picture with the sample settings file through zevctl and
# Grapheltor, and shows the result and the library's trace log.
# Usage: scripts/demo_convert.sh BUILD_DIR   (for example build/native)
set -euo pipefail
build=$(cd "${1:?usage: demo_convert.sh BUILD_DIR}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
zevctl=$build/tools/zevctl/zevctl
samples=$root/grapheltor/samples
out=$build/demo-convert

if ! "$zevctl" convert --help >/dev/null 2>&1; then
  echo "demo_convert: $zevctl has no convert command (Grapheltor not built)" >&2
  exit 1
fi
rm -rf "$out"
mkdir -p "$out/System32"
# The library finds GrapheltorN.xml under $SystemRoot/System32.
cp "$samples/Grapheltor1.xml" "$out/System32/Grapheltor1.xml"
cd "$out"

echo "== zevctl convert --settings 1 drawing.png converted.bmp"
SystemRoot=$out "$zevctl" convert --settings 1 "$samples/drawing.png" "$out/converted.bmp"
echo "== the same picture without correction (--raw)"
SystemRoot=$out "$zevctl" convert --settings 1 --raw "$samples/drawing.png" "$out/raw.bmp"
echo "== a settings number that does not exist"
if SystemRoot=$out "$zevctl" convert --settings 2 "$samples/drawing.png" "$out/none.bmp"; then
  echo "demo_convert: expected a failure" >&2
  exit 1
fi
echo "== trace log (first lines)"
head -n 20 "$out"/log/*.log
echo "== results in $out: converted.bmp raw.bmp log/"
