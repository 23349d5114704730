#!/usr/bin/env bash
# zevctl convert and preview write their files whole or not at all: a write cut short by a
# file-size limit fails with one line on stderr and leaves the earlier files as they were.
set -u
zevctl=$1
picture=$2
fails=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
CHECK_DIR="$tmp"
. "$(dirname "$0")/check_lib.sh"

mkdir -p "$tmp/System32" "$tmp/previews"
cat >"$tmp/System32/Grapheltor1.xml" <<'XML'
<Grapheltor><AreaList><Area BlobSize="200" TableNo="1"/></AreaList>
<GrayScaleCorrectionTable No="1" Flags="3" DivisionNum="1"><GrayScale RangeBegin="0" RangeEnd="200" Value="0"/></GrayScaleCorrectionTable>
<MinimumPixel>0</MinimumPixel><MaximumPixel>240</MaximumPixel></Grapheltor>
XML
export SystemRoot=$tmp

check 0 "convert" -- "$zevctl" convert --settings 1 "$picture" "$tmp/out.bmp"
check 0 "preview" -- "$zevctl" preview "$picture" "$tmp/previews"
before=$(cat "$tmp/out.bmp" "$tmp/previews"/* | md5sum)

# At most one kilobyte per file from here on; the signal is ignored so that the write fails.
limited() { (ulimit -f 1; trap '' XFSZ; "$@"); }
check 1 "convert cut short" -- limited "$zevctl" convert --settings 1 --raw "$picture" "$tmp/out.bmp"
grep -q "cannot write $tmp/out.bmp" "$tmp/err" || { echo "FAIL convert message: $(cat "$tmp/err")"; fails=$((fails + 1)); }
check 1 "preview cut short" -- limited "$zevctl" preview --range 0,50 "$picture" "$tmp/previews"
after=$(cat "$tmp/out.bmp" "$tmp/previews"/* | md5sum)
[ "$before" = "$after" ] || { echo "FAIL earlier files changed"; fails=$((fails + 1)); }
leftovers=$(find "$tmp" -name '*.tmp' | wc -l)
[ "$leftovers" = 0 ] || { echo "FAIL $leftovers temporary files left"; fails=$((fails + 1)); }

[ "$fails" = 0 ] && echo "all convert checks passed"
exit $((fails > 0))
