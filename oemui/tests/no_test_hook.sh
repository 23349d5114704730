#!/usr/bin/env bash
# The shipped plug-in library carries no test hook: neither the variable that once pointed it
# at a test printer nor the test build's export, as single-byte or UTF-16 text. The same search
# finds the export in the test build, so an empty search cannot pass for a clean library.
#   no_test_hook.sh SHIPPED_LIBRARY TEST_LIBRARY
set -u
shipped=$1 test_build=$2
texts() { strings -a -n 8 "$1"; strings -a -n 8 -e l "$1"; }
fails=0
n=$(texts "$shipped" | grep -c -e ZEV80UI_PRINTER_HOST -e ZevTestUsePrinterHost)
if [ "$n" = 0 ]; then echo "ok   $(basename "$shipped") has no test hook"
else echo "FAIL $(basename "$shipped") carries the test hook ($n strings):"; texts "$shipped" | grep -e ZEV80UI_PRINTER_HOST -e ZevTestUsePrinterHost; fails=1; fi
n=$(texts "$test_build" | grep -c ZevTestUsePrinterHost)
if [ "$n" -gt 0 ]; then echo "ok   $(basename "$test_build") has its test export"
else echo "FAIL $(basename "$test_build") lacks ZevTestUsePrinterHost: the search finds nothing"; fails=1; fi
exit $fails
