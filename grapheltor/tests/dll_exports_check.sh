#!/usr/bin/env bash
# Grapheltor.dll for x64 and x86 export exactly the names of grapheltor.def, undecorated, and
# each comes with an import library whose symbols are those a caller compiled with grapheltor.h
# refers to: the plain names on x64, the __stdcall names (_Name@bytes) on x86.
# Usage: dll_exports_check.sh DEF_FILE DLL...
set -euo pipefail
def=$1
shift
want=$(sed -n '/^EXPORTS/,$p' "$def" | sed -n 's/^ *\([A-Za-z_][A-Za-z0-9_]*\)@[0-9]*.*/\1/p' | sort)
[ -n "$want" ] || { echo "no exports listed in $def"; exit 1; }
failed=0
for dll in "$@"; do
  case $(objdump -f "$dll" | sed -n 's/.*file format //p') in
    pei-x86-64) triple=x86_64-w64-mingw32 ;;
    pei-i386) triple=i686-w64-mingw32 ;;
    *) echo "FAIL $dll: not a Windows DLL"; failed=1; continue ;;
  esac
  objdump=$triple-objdump
  # The export table's name list: "[ordinal] name" lines after "[Ordinal/Name Pointer] Table".
  got=$($objdump -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
          sed -n 's/^\s*\[ *[0-9]*\] \(.*\)$/\1/p' | sort)
  if [ "$got" != "$want" ]; then
    echo "FAIL $dll: exports differ from $def"
    diff <(echo "$want") <(echo "$got") || true
    failed=1
    continue
  fi
  lib=$(dirname "$dll")/Grapheltor.lib
  if [ "$triple" = i686-w64-mingw32 ]; then
    want_imp=$(sed -n '/^EXPORTS/,$p' "$def" | sed -n 's/^ *\([A-Za-z_][A-Za-z0-9_]*@[0-9]*\).*/__imp__\1/p' | sort)
  else
    want_imp=$(echo "$want" | sed 's/^/__imp_/')
  fi
  got_imp=$($triple-nm "$lib" 2>/dev/null | awk '$2 == "I" && $3 ~ /^__imp_/ { print $3 }' | sort)
  if [ "$got_imp" != "$want_imp" ]; then
    echo "FAIL $lib: import symbols are not those callers of grapheltor.h use"
    diff <(echo "$want_imp") <(echo "$got_imp") | head -10 || true
    failed=1
  else
    echo "ok   $dll ($($objdump -f "$dll" | sed -n 's/.*file format //p')): $(echo "$got" | wc -l) undecorated exports, import library $(basename "$lib")"
  fi
done
exit $failed
