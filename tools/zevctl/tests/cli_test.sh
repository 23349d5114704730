#!/usr/bin/env bash
# zevctl's exit codes and messages against a simulated printer: 0 success, 1 failed exchange
# with one line on stderr, 2 usage errors.
set -u
zevctl=$1
zevsim=$2
addr=127.0.0.30
fails=0
tmp=$(mktemp -d)
trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null; rm -rf "$tmp"' EXIT

"$zevsim" --listen $addr --record "$tmp/record.jsonl" >"$tmp/sim.log" 2>&1 &
sim=$!
for _ in $(seq 50); do grep -q "on $addr" "$tmp/sim.log" 2>/dev/null && break; sleep 0.1; done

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
check 2 "voice level out of range" -- "$zevctl" print-mode --host $addr --voice 4
check 2 "negative voice level" -- "$zevctl" print-mode --host $addr --voice -1
CUPS_SERVER=$tmp/no-cupsd.sock check 1 "no host and no print queue" -- "$zevctl" status
grep -q 'no print queue with the driver "KorvaDelin"' "$tmp/err" ||
  { echo "FAIL no-queue message: $(cat "$tmp/err")"; fails=$((fails + 1)); }
check 2 "host and queue together" -- "$zevctl" status --host $addr --queue KorvaDelin
check 2 "host that is not IPv4" -- "$zevctl" clear --host printer.local
check 2 "no command" -- "$zevctl"
check 0 "help" -- "$zevctl" --help
check 0 "subcommand help" -- "$zevctl" print-mode --help

sleep 0.2
grep -q '"command":"print-mode"' "$tmp/record.jsonl" && grep -q '"command":"error-clear"' "$tmp/record.jsonl" ||
  { echo "FAIL simulator record"; cat "$tmp/record.jsonl"; fails=$((fails + 1)); }

echo "$fails failed"
[ "$fails" = 0 ]
