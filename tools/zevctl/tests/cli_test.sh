#!/usr/bin/env bash
# zevctl's exit codes and messages against a simulated printer: 0 success, 1 failed exchange
# with one line on stderr, 2 usage errors.
set -u
zevctl=$1
zevsim=$2
addr=127.0.0.30
fails=0
tmp=$(mktemp -d)
sim= sim_partial= sim_close=
trap 'kill $sim $sim_partial $sim_close 2>/dev/null; wait 2>/dev/null; rm -rf "$tmp"' EXIT

. "$(dirname "$0")/../../zevsim/start_zevsim.sh"
start_zevsim "$tmp/sim.log" "$zevsim" --listen $addr --record "$tmp/record.jsonl" || exit 1
main_sim=$sim
# Printers that cut their answer short: 100 of the 256 bytes, and none (closed at once).
start_zevsim "$tmp/sim-partial.log" "$zevsim" --listen 127.0.0.32 --fault partial || exit 1
sim_partial=$sim
start_zevsim "$tmp/sim-close.log" "$zevsim" --listen 127.0.0.33 --fault close || exit 1
sim_close=$sim
sim=$main_sim
root=$(cd "$(dirname "$0")/../../.." && pwd)

CHECK_DIR="$tmp"
. "$(dirname "$0")/check_lib.sh"

check 0 "status succeeds" -- "$zevctl" status --host $addr --raw
[ "$(wc -l <"$tmp/out")" = 16 ] || { echo "FAIL raw output is not 16 lines"; fails=$((fails + 1)); }
head -1 "$tmp/out" | grep -q '^4B 6F 72 76 61 44 65 6C 69 6E 00 00 00 00 00 00$' ||
  { echo "FAIL raw first line"; fails=$((fails + 1)); }
check 0 "clear succeeds" -- "$zevctl" clear --host $addr
check 0 "print mode succeeds" -- "$zevctl" print-mode --host $addr --voice 3
check 1 "unreachable printer" -- "$zevctl" status --host 127.0.0.31
[ "$(wc -l <"$tmp/err")" = 1 ] && grep -q 'connect error:' "$tmp/err" ||
  { echo "FAIL one-line reason: $(cat "$tmp/err")"; fails=$((fails + 1)); }
check 1 "a reply cut short is no status" -- "$zevctl" status --host 127.0.0.32
grep -q 'the printer answered 100 of 256 status bytes' "$tmp/err" && [ ! -s "$tmp/out" ] ||
  { echo "FAIL short reply message: $(cat "$tmp/err")"; fails=$((fails + 1)); }
check 1 "the raw form shows what came, then fails" -- "$zevctl" status --host 127.0.0.32 --raw
[ "$(wc -w <"$tmp/out")" = 100 ] || { echo "FAIL raw short reply: $(cat "$tmp/out")"; fails=$((fails + 1)); }
check 1 "a connection closed without data" -- "$zevctl" status --host 127.0.0.33 --json
grep -q 'answered 0 of 256 status bytes' "$tmp/err" ||
  { echo "FAIL closed connection message: $(cat "$tmp/err")"; fails=$((fails + 1)); }
check 2 "voice level out of range" -- "$zevctl" print-mode --host $addr --voice 4
check 2 "negative voice level" -- "$zevctl" print-mode --host $addr --voice -1
CUPS_SERVER=$tmp/no-cupsd.sock check 1 "no host and no reachable print system" -- "$zevctl" status
grep -q "the print system (CUPS at $tmp/no-cupsd.sock) could not be asked" "$tmp/err" ||
  { echo "FAIL unreachable CUPS message: $(cat "$tmp/err")"; fails=$((fails + 1)); }
CUPS_SERVER=$tmp/no-cupsd.sock check 1 "printers without a print system" -- "$zevctl" printers
check 0 "version" -- "$zevctl" --version
grep -q '^zevctl [0-9]' "$tmp/out" || { echo "FAIL version: $(cat "$tmp/out")"; fails=$((fails + 1)); }
check 2 "host and queue together" -- "$zevctl" status --host $addr --queue KorvaDelin
check 2 "host that is not IPv4" -- "$zevctl" clear --host printer.local
check 2 "no command" -- "$zevctl"
# Port names the registration scripts would take for their own files; refused before anything
# runs, so these need no printing system.
for bad in . .. .hidden; do
  check 2 "register refuses the port name [$bad]" -- "$zevctl" register --ip 192.168.1.10 --port-name "$bad"
done
check 0 "help" -- "$zevctl" --help
check 0 "subcommand help" -- "$zevctl" print-mode --help

if "$zevctl" convert --help >/dev/null 2>&1; then
  mkdir -p "$tmp/System32" "$tmp/pics"
  cp "$root/grapheltor/samples/Grapheltor1.xml" "$tmp/System32/"
  export SystemRoot=$tmp
  check 2 "settings number 0" -- "$zevctl" convert --settings 0 "$root/grapheltor/samples/drawing.png" "$tmp/x.bmp"
  check 2 "edge threshold out of range" -- "$zevctl" convert --settings 1 --edge 0,0,1e300,0,1 \
    "$root/grapheltor/samples/drawing.png" "$tmp/x.bmp"
  check 2 "adjustment that is no number" -- "$zevctl" convert --settings 1 --adjust 0,nan,0,0,0 \
    "$root/grapheltor/samples/drawing.png" "$tmp/x.bmp"
  check 1 "a missing settings file names its path" -- "$zevctl" convert --settings 7 \
    "$root/grapheltor/samples/drawing.png" "$tmp/x.bmp"
  grep -q "$tmp/System32/Grapheltor7.xml does not exist" "$tmp/err" ||
    { echo "FAIL settings path: $(cat "$tmp/err")"; fails=$((fails + 1)); }
  # A legal POSIX file name that is not UTF-8 reaches the library through both loaders.
  odd=$(printf '%s/pics/odd\377.png' "$tmp")
  cp "$root/grapheltor/samples/drawing.png" "$odd"
  check 0 "a name with byte 0xFF" -- "$zevctl" convert --settings 1 "$odd" "$tmp/a.bmp"
  check 0 "the same name brought to A4" -- "$zevctl" convert --settings 1 --a4 "$odd" "$tmp/b.bmp"
  grep -q '2480 x 3508\|3508 x 2480' "$tmp/out" || { echo "FAIL A4 size: $(cat "$tmp/out")"; fails=$((fails + 1)); }
  check 0 "preview makes its folder" -- "$zevctl" preview "$root/grapheltor/samples/drawing.png" "$tmp/new/previews"
  [ -s "$tmp/new/previews/histogram.csv" ] || { echo "FAIL preview folder"; fails=$((fails + 1)); }
  unset SystemRoot
fi

sleep 0.2
grep -q '"command":"print-mode"' "$tmp/record.jsonl" && grep -q '"command":"error-clear"' "$tmp/record.jsonl" ||
  { echo "FAIL simulator record"; cat "$tmp/record.jsonl"; fails=$((fails + 1)); }

echo "$fails failed"
[ "$fails" = 0 ]
