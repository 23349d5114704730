#!/usr/bin/env bash
# The simulator under load: a garbage flood, then many clients for a bounded time with every
# reply checked, then a stop on SIGINT while a peer is blocked in a send. Prints the
# figures (replies and memory per 10 s, stop time); fails only when a reply is wrong, the
# record misses a command, or the simulator does not stop.
# Usage: load_test.sh ZEVSIM ZEVSIM_LOAD STATE_FILE [SECONDS [CLIENTS [FLOOD_MB]]]
set -u
zevsim=$1
load=$2
state=$3
seconds=${4:-30}
clients=${5:-50}
flood_mb=${6:-32}
addr=127.0.0.45
tmp=$(mktemp -d)
blocker=
cleanup() {
  [ -n "$blocker" ] && kill "$blocker" 2>/dev/null
  kill -9 "$sim" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
. "$(dirname "$0")/../start_zevsim.sh"

start_zevsim "$tmp/sim.log" "$zevsim" --listen $addr --port 0 --state "$state" \
  --record "$tmp/record.jsonl" || exit 1
port=$(zevsim_port "$tmp/sim.log" $addr)
echo "simulator pid $sim on $addr:$port"

fails=0
# Garbage first, alone: how fast the printer digests it.
"$load" --host $addr --port "$port" --clients 0 --flood-mb "$flood_mb" >"$tmp/flood.out" || { echo "FAIL flood"; fails=$((fails + 1)); }
grep '^garbage' "$tmp/flood.out"
"$load" --host $addr --port "$port" --clients "$clients" --seconds "$seconds" --state "$state" \
  --pid "$sim" >"$tmp/load.out"
rc=$?
cat "$tmp/load.out"
[ $rc = 0 ] || { echo "FAIL some exchanges failed"; fails=$((fails + 1)); }

# The record keeps every command, however many the printer's own history dropped.
replies() { sed -n "s/^replies: \([0-9]*\) status, \([0-9]*\) wifi-scan.*/\\$2/p" "$1"; }
want_status=$(($(replies "$tmp/flood.out" 1) + $(replies "$tmp/load.out" 1)))
want_scan=$(replies "$tmp/load.out" 2)
got_status=$(grep -c '"command":"status"' "$tmp/record.jsonl")
got_scan=$(grep -c '"command":"wifi-scan"' "$tmp/record.jsonl")
echo "record: $got_status status and $got_scan wifi-scan commands"
[ "$got_status" = "$want_status" ] && [ "$got_scan" = "$want_scan" ] ||
  { echo "FAIL the record holds $got_status/$got_scan, the clients had $want_status/$want_scan replies"; fails=$((fails + 1)); }

# A peer that never reads: the simulator blocks in a send, and must still stop at once.
"$load" --host $addr --port "$port" --block --seconds 60 >"$tmp/block.out" 2>&1 &
blocker=$!
for _ in $(seq 200); do grep -q '^blocked' "$tmp/block.out" && break; sleep 0.05; done
grep -q '^blocked' "$tmp/block.out" || { echo "FAIL the blocking peer never blocked"; fails=$((fails + 1)); }
(sleep 5; kill -9 "$sim") >/dev/null 2>&1 &
watchdog=$!
t0=$(date +%s%N)
kill -INT "$sim"
wait "$sim"
rc=$?
t1=$(date +%s%N)
kill "$watchdog" 2>/dev/null
if [ $rc = 137 ]; then
  echo "FAIL the simulator did not stop within 5 s of SIGINT"
  fails=$((fails + 1))
else
  echo "stop: exited $(((t1 - t0) / 1000000)) ms after SIGINT, with a peer blocked in a send (exit $rc)"
  [ $rc = 0 ] && grep -qx 'zevsim: stopped' "$tmp/sim.log" || { echo "FAIL stop: exit $rc"; fails=$((fails + 1)); }
fi
wait "$blocker" 2>/dev/null
blocker=

echo "$fails failed"
[ "$fails" = 0 ]
