#!/usr/bin/env bash
# zevctl watch without a print queue of the printer, as the desktop session's unit starts it
# at logon: a watch until stopped says why and waits for a queue (no exit that the unit would
# restart every 30 s for ever), and once a queue appears in the print system it says which and
# announces that printer's errors; a counted watch is a check and fails at once. The waiting
# part runs everywhere (a print system that does not answer); the part where a queue appears
# needs a private cupsd (root) and is skipped (77) without one, saying so.
set -u
zevctl=$1
zevsim=$2
addr=127.0.0.37
repo=$(cd "$(dirname "$0")/../../.." && pwd)
T=$(mktemp -d /tmp/zev-watchwait.XXXXXX)
chmod 755 "$T"
fails=0
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  "$repo/scripts/cupsd-private.sh" stop "$T/cups" >/dev/null 2>&1
  rm -rf "$T"
}
trap cleanup EXIT
ok() { echo "ok   $*"; }
fail() { echo "FAIL $*"; fails=$((fails + 1)); }
# until_in FILE TEXT: waits up to 10 s for TEXT in FILE.
until_in() {
  for _ in $(seq 100); do grep -qF "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}
# A watch with its output in $T/NAME.out and .err, its pid in $watch.
start_watch() {
  local name=$1; shift
  "$zevctl" watch --interval 0.3 --lang en "$@" >"$T/$name.out" 2>"$T/$name.err" &
  watch=$!
  pids+=("$watch")
}
stop_watch() {  # stop_watch NAME: SIGTERM, and the exit code must be 0
  kill -TERM "$watch" 2>/dev/null
  wait "$watch"
  local rc=$?
  [ $rc = 0 ] && ok "$1: SIGTERM ends the waiting watch with 0" || fail "$1: exit $rc after SIGTERM"
}

# ---- a print system that does not answer: the watch waits ----
export CUPS_SERVER=$T/no-cupsd.sock
start_watch nocups
sleep 1.5
if kill -0 "$watch" 2>/dev/null && grep -q 'waiting for a print queue of the printer' "$T/nocups.err"; then
  ok "without an answering print system the watch waits and says so"
else
  fail "the watch did not wait:"; sed 's/^/  err: /' "$T/nocups.err"
fi
grep -q 'could not be asked for its print queues' "$T/nocups.err" && ok "it says why it waits" ||
  fail "no reason on stderr"
[ "$(grep -c 'waiting for' "$T/nocups.err")" = 1 ] && ok "it says it once, not at every look" ||
  fail "said $(grep -c 'waiting for' "$T/nocups.err") times"
stop_watch "no print system"

"$zevctl" watch --count 2 --interval 0.1 --lang en >"$T/count.out" 2>"$T/count.err"
rc=$?
[ $rc = 1 ] && grep -q 'could not be asked' "$T/count.err" && ! grep -q waiting "$T/count.err" &&
  ok "a counted watch without a queue fails at once (exit 1)" || fail "counted watch: exit $rc: $(cat "$T/count.err")"

# ---- a queue appears while it waits ----
why=$("$repo/scripts/cupsd-private.sh" usable) || { echo "SKIP: the part where a queue appears: $why"; exit 77; }
cups=$("$repo/scripts/cupsd-private.sh" start "$T/cups") || { echo "SKIP: the private cupsd did not start"; exit 77; }
eval "$cups"
. "$repo/tools/zevsim/start_zevsim.sh"
start_zevsim "$T/sim.log" "$zevsim" --listen $addr --state "$repo/tools/zevsim/examples/printer.json" || exit 1
pids+=("$sim")

start_watch cups
until_in "$T/cups.err" 'waiting for a print queue' && ok "with no queue in CUPS the watch waits" ||
  { fail "no waiting line:"; sed 's/^/  err: /' "$T/cups.err"; }
grep -q 'no print queue with the driver "KorvaDelin" was found' "$T/cups.err" && ok "it says no queue was found" ||
  fail "no reason on stderr"
lpadmin -p KorvaNet -E -v "socket://$addr:9100" -P "$repo/resources/cups/KorvaDelin.ppd" 2>"$T/lpadmin.err" ||
  { cat "$T/lpadmin.err"; exit 1; }
until_in "$T/cups.err" 'found KorvaNet; watching it' && ok "once the queue is there it says which" ||
  { fail "the queue was not found:"; sed 's/^/  err: /' "$T/cups.err"; }
until_in "$T/cups.out" 'A paper jam was detected.' && ok "and announces that printer's errors" ||
  { fail "no announcement:"; sed 's/^/  out: /' "$T/cups.out"; }
stop_watch "a queue appeared"

echo "$fails failed"
[ "$fails" = 0 ]
