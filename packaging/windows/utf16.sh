#!/bin/sh
# utf16.sh ICONV IN OUT: IN (UTF-8, LF) as UTF-16LE with its byte-order mark and CR LF.
set -e
{ printf '\377\376'; sed 's/$/\r/' "$2" | "$1" -f UTF-8 -t UTF-16LE; } >"$3.tmp"
mv "$3.tmp" "$3"
