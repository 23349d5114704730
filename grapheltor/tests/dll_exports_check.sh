#!/usr/bin/env bash
# Grapheltor.dll for x64 and x86 export exactly the names of grapheltor.def, undecorated, and
# each comes with its import library.
# Usage: dll_exports_check.sh DEF_FILE DLL...
set -euo pipefail
def=$1
shift
want=$(sed -n '/^EXPORTS/,$p' "$def" | sed -n 's/^ *\([A-Za-z_][A-Za-z0-9_]*\)@[0-9]*.*/\1/p' | sort)
[ -n "$want" ] || { echo "no exports listed in $def"; exit 1; }
failed=0
for dll in "$@"; do
  case $(objdump -f "$dll" | sed -n 's/.*file format //p') in
    pei-x86-64) objdump=x86_64-w64-mingw32-objdump ;;
    pei-i386) objdump=i686-w64-mingw32-objdump ;;
    *) echo "FAIL $dll: not a Windows DLL"; failed=1; continue ;;
  esac
  # The export table's name list: "[ordinal] name" lines after "[Ordinal/Name Pointer] Table".
  got=$($objdump -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
          sed -n 's/^\s*\[ *[0-9]*\] \(.*\)$/\1/p' | sort)
  if [ "$got" != "$want" ]; then
    echo "FAIL $dll: exports differ from $def"
    diff <(echo "$want") <(echo "$got") || true
    failed=1
  elif [ ! -f "$(dirname "$dll")/Grapheltor.lib" ]; then
    echo "FAIL $dll: no import library Grapheltor.lib beside it"
    failed=1
  else
    echo "ok   $dll ($($objdump -f "$dll" | sed -n 's/.*file format //p')): $(echo "$got" | wc -l) undecorated exports"
  fi
done
exit $failed
