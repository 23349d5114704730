#!/usr/bin/env bash
# ZEVNotify.exe under Wine against the simulated printer: it starts hidden, polls the
# printer over TCP through a network print queue of the printer's driver, a second start
# ends at once while the first goes on, and the tray menu's exit ends the program.
# Usage: notify_wine_test.sh ZEVNotify.exe zevnotify_wine_helper.exe ZEVSIM
set -u
notify=$1
helper=$2
zevsim=$3
here=$(cd "$(dirname "$0")" && pwd)
run=$here/../../../scripts/wine-run.sh
addr=127.0.0.51  # its own: the plug-in's host suite uses .41
queue="KorvaDelin Notify Test"
if [ ! -x "$zevsim" ]; then
  echo "skipped: no native zevsim at $zevsim (build the native preset first)"
  exit 77
fi
tmp=$(mktemp -d)
fails=0
fail() { echo "FAIL $*"; fails=$((fails + 1)); }
ok() { echo "ok   $*"; }
cleanup() {
  "$run" "$helper" close >/dev/null 2>&1
  [ -n "${first:-}" ] && { sleep 1; kill "$first" 2>/dev/null; wait "$first" 2>/dev/null; }
  "$run" "$helper" remove "$queue" >/dev/null 2>&1
  kill "$sim" 2>/dev/null
  wait "$sim" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

cat >"$tmp/printer.json" <<'JSON'
{ "model": "KorvaDelin", "serial": "ZV2500001", "state_flags": 1, "errors": [16, 19] }
JSON
. "$here/../../../tools/zevsim/start_zevsim.sh"
start_zevsim "$tmp/sim.log" "$zevsim" --listen $addr --state "$tmp/printer.json" --record "$tmp/record.jsonl" || exit 1

"$run" "$helper" install "$queue" $addr || { echo "cannot install the print queue"; exit 1; }

"$run" "$notify" >"$tmp/first.log" 2>&1 &
first=$!
if "$run" "$helper" wait-window 30; then ok "the notifier runs with its hidden window"; else fail "no notifier window"; fi

# A second start: no second window, and it ends by itself.
start=$(date +%s)
timeout 60 "$run" "$notify" >"$tmp/second.log" 2>&1
rc=$?
[ "$rc" != 124 ] && ok "a second start ends at once ($(($(date +%s) - start)) s)" || fail "the second start did not end"
[ "$("$run" "$helper" count-windows | tr -d '\r')" = 1 ] && ok "one notifier window" || fail "more than one notifier window"
kill -0 "$first" 2>/dev/null && ok "the first one goes on" || fail "the first one ended"

# The first poll comes 10 s after the start.
for _ in $(seq 250); do grep -q '"command":"status"' "$tmp/record.jsonl" 2>/dev/null && break; sleep 0.1; done
if grep -q '"command":"status"' "$tmp/record.jsonl" 2>/dev/null; then
  ok "the printer was asked for its status over TCP"
else
  fail "no status request reached the simulator"; cat "$tmp/sim.log"
fi

# Exit from the menu: the program ends.
"$run" "$helper" command 57665
for _ in $(seq 100); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$first" 2>/dev/null; then fail "the notifier did not end on exit"; else ok "exit ends the notifier"; first=; fi

echo "$fails failed"
[ "$fails" = 0 ]
