#!/bin/sh
# The printer's queue on a CUPS system: AddPrinterName_net.sh PORT
# adds (or moves) the queue "KorvaDelin_PORT" with the product's PPD (KorvaDelin.ppd beside
# this script) on the device URI that AddPrinterPort.sh recorded for PORT, through lpadmin.
# It leaves " AddPrnterName_net_result.log" (UTF-8 with its byte-order mark; the name begins
# with a blank) in the current folder, where the navigator reads it: 0 done, 1 failed. The
# exit code is the same.
log=" AddPrnterName_net_result.log"
result() { printf '\357\273\277%s\n' "$1" >"$log"; }
fail() {
  echo "AddPrinterName_net: $*" >&2
  result 1
  exit 1
}
result 1 || exit 1
[ $# -eq 1 ] || fail "usage: AddPrinterName_net.sh PORT"
port=$1
case $port in
  '' | .* | *[!A-Za-z0-9._:-]*) fail "the port name \"$port\" is not allowed" ;;
esac
here=$(dirname -- "$0")
[ -f "$here/ports/$port" ] || fail "there is no port $port (AddPrinterPort.sh makes it)"
uri=$(cat -- "$here/ports/$port")
command -v lpadmin >/dev/null 2>&1 || fail "lpadmin is missing (CUPS's client programs)"
queue="KorvaDelin_$port"
lpadmin -p "$queue" -E -v "$uri" -P "$here/KorvaDelin.ppd" -D "KorvaDelin" -o printer-is-shared=false ||
  fail "lpadmin could not add the queue $queue on $uri"
echo "$queue $uri"
result 0
