#!/bin/sh
# The printer's network port on a CUPS system: AddPrinterPort.sh A B C D PORT
# CUPS has no port objects of its own; a port is the device URI a queue prints to. This
# records socket://A.B.C.D:9100 under the name PORT (in ports/ beside this script), for
# AddPrinterName_net.sh. It leaves AddPrinterPort_result.log (UTF-8 with its byte-order
# mark) in the current folder, where the navigator reads it: 0 recorded, 2 already recorded
# for this address, 1 failed. The exit code is 0 for both successes, else 1.
log=AddPrinterPort_result.log
result() { printf '\357\273\277%s\n' "$1" >"$log"; }
fail() {
  echo "AddPrinterPort: $*" >&2
  result 1
  exit 1
}
# A run that stops half way must not leave an earlier success behind.
result 1 || exit 1
[ $# -eq 5 ] || fail "usage: AddPrinterPort.sh A B C D PORT"
address=
for octet in "$1" "$2" "$3" "$4"; do
  case $octet in '' | *[!0-9]*) fail "$1.$2.$3.$4 is no IPv4 address" ;; esac
  # Decimal always: leading zeros go (the shell would read 010 as octal).
  octet=${octet#"${octet%%[!0]*}"}
  [ "${#octet}" -le 3 ] && [ "${octet:-0}" -le 255 ] || fail "$1.$2.$3.$4 is no IPv4 address"
  address=${address:+$address.}${octet:-0}
done
port=$5
case $port in
  '' | .* | *[!A-Za-z0-9._:-]*) fail "the port name \"$port\" is not allowed" ;;
esac
uri="socket://$address:9100"
ports="$(dirname -- "$0")/ports"
mkdir -p -- "$ports" || fail "cannot create $ports"
if [ -f "$ports/$port" ]; then
  known=$(cat -- "$ports/$port")
  [ "$known" = "$uri" ] || fail "the port $port exists for $known"
  result 2
  exit 0
fi
printf '%s\n' "$uri" >"$ports/$port.new" && mv -f -- "$ports/$port.new" "$ports/$port" ||
  fail "cannot record the port $port"
result 0
