#!/usr/bin/env bash
# zevctl watch against a simulated printer whose state changes between polls (the state file
# is rewritten and zevsim reloads it on SIGHUP): the lines it prints are the notifier's
# announcements, the counted run stops by itself and fails when no poll reached the printer,
# a signal ends it with 0, --help and the README state the rule, and --notify reaches the
# session bus.
set -u
zevctl=$1
zevsim=$2
service=${3:-}  # a stand-in for the desktop's notification service; without it the test skips (77)
addr=127.0.0.36
tmp=$(mktemp -d)
fails=0
trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null; rm -rf "$tmp"' EXIT
CHECK_DIR="$tmp"
. "$(dirname "$0")/check_lib.sh"

state() { printf '{ "model": "KorvaDelin", "state_flags": %s, "errors": [%s] %s}\n' "$1" "$2" "${3:-}" >"$tmp/state.json"; }
polls() { local n; n=$(grep -c '"command":"status"' "$tmp/record.jsonl" 2>/dev/null); echo "${n:-0}"; }
# Waits until the simulator has answered `n` more status requests.
await_polls() {
  local want=$(($(polls) + $1))
  for _ in $(seq 100); do [ "$(polls)" -ge "$want" ] && return 0; sleep 0.1; done
  echo "FAIL the watch stopped polling"; fails=$((fails + 1))
}
change() { state "$@"; kill -HUP $sim; sleep 0.2; }

state 1 "16, 19"
. "$(dirname "$0")/../../zevsim/start_zevsim.sh"
start_zevsim "$tmp/sim.log" "$zevsim" --listen $addr --state "$tmp/state.json" --record "$tmp/record.jsonl" || exit 1

# ---- the announcements over a run whose printer changes ----
"$zevctl" watch --host $addr --interval 0.2 --lang ja >"$tmp/watch.out" 2>"$tmp/watch.err" &
watch=$!
await_polls 2                       # paper-out and a jam: the jam only
change 1 "16"; await_polls 2        # the jam clears: nothing (paper-out was considered)
change 2 "16, 12"; await_polls 2    # a state that does not count: nothing yet
change 1 "16, 12"; await_polls 2    # now it counts: the panel temperature
change 1 "16, 12" ', "fault": {"mode": "refuse"}'; sleep 1   # the printer stops answering
change 1 "16, 12"; await_polls 2    # back: the panel temperature again, paper-out not
change 1 "2, 3, 7, 21, 23"; await_polls 2   # errors without a message
kill -TERM $watch
wait $watch
rc=$?
[ $rc = 0 ] && echo "ok   a signal ends the watch with 0" || { echo "FAIL exit $rc after SIGTERM"; fails=$((fails + 1)); }
expected=$'紙詰まりを検知しました。\n操作パネルの温度が異常です。\n操作パネルの温度が異常です。'
if [ "$(cat "$tmp/watch.out")" = "$expected" ]; then
  echo "ok   the announcements, one line each"
else
  echo "FAIL announcements:"; sed 's/^/  /' "$tmp/watch.out"; fails=$((fails + 1))
fi
grep -q 'the printer does not answer' "$tmp/watch.err" && grep -q 'the printer answers again' "$tmp/watch.err" &&
  echo "ok   losing and finding the printer is said on stderr" ||
  { echo "FAIL stderr:"; sed 's/^/  /' "$tmp/watch.err"; fails=$((fails + 1)); }
[ "$(grep -c 'does not answer' "$tmp/watch.err")" = 1 ] &&
  echo "ok   once, not at every poll" || { echo "FAIL repeated"; fails=$((fails + 1)); }

# ---- counted runs, languages ----
change 1 "19"
before=$(polls)
check 0 "three polls and an end" -- timeout 20 "$zevctl" watch --host $addr --interval 0.1 --count 3 --lang en
sleep 0.3
[ $(($(polls) - before)) = 3 ] && echo "ok   exactly three polls" || { echo "FAIL $(($(polls) - before)) polls"; fails=$((fails + 1)); }
[ "$(cat "$tmp/out")" = "A paper jam was detected." ] || { echo "FAIL English: $(cat "$tmp/out")"; fails=$((fails + 1)); }
check 0 "Chinese texts" -- timeout 20 "$zevctl" watch --host $addr --count 1 --lang zh
[ "$(cat "$tmp/out")" = "检测出卡纸" ] || { echo "FAIL Chinese: $(cat "$tmp/out")"; fails=$((fails + 1)); }
LANG=ja_JP.UTF-8 LC_ALL= LC_MESSAGES= check 0 "the UI language by default" -- timeout 20 "$zevctl" watch --host $addr --count 1
[ "$(cat "$tmp/out")" = "紙詰まりを検知しました。" ] || { echo "FAIL default language: $(cat "$tmp/out")"; fails=$((fails + 1)); }

# ---- counted runs that never reach the printer ----
change 1 "19" ', "fault": {"mode": "refuse"}'
check 1 "a counted run against a refusing printer fails" -- \
  timeout 20 "$zevctl" watch --host $addr --interval 0.1 --count 2 --lang en
[ -s "$tmp/out" ] && { echo "FAIL lines without an answer: $(cat "$tmp/out")"; fails=$((fails + 1)); }
grep -q "the printer does not answer.*$addr" "$tmp/err" ||
  { echo "FAIL no reason: $(cat "$tmp/err")"; fails=$((fails + 1)); }
check 1 "a counted run against an address where nothing listens fails" -- \
  timeout 20 "$zevctl" watch --host 127.0.0.37 --count 1
# The first poll is refused, the second answered: one good poll is enough.
"$zevctl" watch --host $addr --interval 3 --count 2 --lang en >"$tmp/out" 2>"$tmp/err" &
counted=$!
for _ in $(seq 100); do grep -q 'does not answer' "$tmp/err" && break; sleep 0.1; done
change 1 "19"
wait $counted
rc=$?
[ $rc = 0 ] && [ "$(cat "$tmp/out")" = "A paper jam was detected." ] &&
  echo "ok   a counted run with one good poll ends with 0" ||
  { echo "FAIL exit $rc, out: $(cat "$tmp/out"), err: $(cat "$tmp/err")"; fails=$((fails + 1)); }

# ---- what --help and the README say ----
rule='at most one per poll, the last new error in bit order that is not paper-out; paper-out only when it is the only news'
flat() { tr -s ' \n' '  '; }
help=$("$zevctl" watch --help | flat)
readme=$(flat <"$(dirname "$0")/../../../README.md")
for where in help readme; do
  text=${!where}
  case $text in *"$rule"*) echo "ok   $where: the announcement rule" ;;
                *) echo "FAIL $where does not say: $rule"; fails=$((fails + 1)) ;; esac
  case $text in *"1 when none of them reached the printer"*) echo "ok   $where: the exit code of a counted run" ;;
                *) echo "FAIL $where does not say when a counted run fails"; fails=$((fails + 1)) ;; esac
done
case $help in *"one line per new error"* | *"each new error as one line"*)
  echo "FAIL help: one line per error"; fails=$((fails + 1)) ;; esac

# ---- usage ----
check 2 "no interval of 0" -- "$zevctl" watch --host $addr --interval 0
check 2 "no count of 0" -- "$zevctl" watch --host $addr --count 0
check 2 "host and queue together" -- "$zevctl" watch --host $addr --queue KorvaDelin
check 2 "unknown language" -- "$zevctl" watch --host $addr --lang fr
check 2 "host that is not IPv4" -- "$zevctl" watch --host printer.local
CUPS_SERVER=$tmp/no-cupsd.sock check 1 "no host and no print queue" -- "$zevctl" watch --count 1

# ---- desktop notifications ----
env -u DBUS_SESSION_BUS_ADDRESS "$zevctl" watch --host $addr --count 1 --lang ja --notify >"$tmp/out" 2>"$tmp/err"
[ $? = 0 ] && grep -q '紙詰まり' "$tmp/out" && grep -q 'no session bus' "$tmp/err" &&
  echo "ok   --notify without a session bus: the lines, and why there is no notification" ||
  { echo "FAIL --notify without a bus: $(cat "$tmp/err")"; fails=$((fails + 1)); }
bus_skipped=
if [ -z "$service" ] || [ ! -x "$service" ]; then
  bus_skipped="the stand-in notification service was not built${service:+ ($service)}"
elif ! command -v dbus-run-session >/dev/null; then
  bus_skipped="no dbus-run-session"
else
  dbus-run-session -- bash -c '
    "$4" "$1/shown.txt" >"$1/service.log" 2>&1 &
    svc=$!
    for _ in $(seq 50); do grep -q ready "$1/service.log" && break; sleep 0.1; done
    "$2" watch --host "$3" --count 1 --lang ja --notify >"$1/out" 2>"$1/err"
    kill $svc' bus "$tmp" "$zevctl" $addr "$service" 2>/dev/null
  if [ "$(cat "$tmp/shown.txt" 2>/dev/null)" = "KorvaDelin Notify — $addr"$'\t紙詰まりを検知しました。' ] && grep -q '紙詰まり' "$tmp/out"; then
    echo "ok   --notify: the notification names the notifier and the printer, its text the error"
  else
    echo "FAIL the notification service got: $(cat "$tmp/shown.txt" 2>/dev/null)"; cat "$tmp/err"; fails=$((fails + 1))
  fi
fi

echo "$fails failed"
[ "$fails" = 0 ] || exit 1
# The rest passed, but the notifications themselves were not seen: skipped (77), not passed.
if [ -n "$bus_skipped" ]; then
  echo "SKIPPED the session bus test: $bus_skipped"
  exit 77
fi
