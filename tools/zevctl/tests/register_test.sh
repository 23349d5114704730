#!/usr/bin/env bash
# Bringing the printer onto the network and registering it, against a private cupsd and the
# simulator: the printer's queue on the simulator's serial line, the simulator also answering
# on the address it hands out. First the navigator's whole progression on the headless
# backend (scan, pick, key, DHCP, connect, add printer), then `zevctl register`; each must
# leave a CUPS queue on socket://ADDRESS:9100 that `zevctl printers` lists as LAN and that
# `zevctl status` uses. Needs root; exits 77 (skipped) where the machine does not allow it.
set -u
abs() { (cd "$(dirname "$1")" && echo "$PWD/$(basename "$1")"); }
zevctl=$(abs "$1")
zevsim=$(abs "$2")
walk=$(abs "$3")
scripts=$(abs "$4")  # the delivered registration scripts with the product's PPD
address=127.0.0.70  # the simulator's address after the Wi-Fi settings
second=127.0.0.71   # another printer, registered by zevctl alone
repo=$(cd "$(dirname "$0")/../../.." && pwd)
skip() { echo "SKIP: $*"; exit 77; }
why=$("$repo/scripts/cupsd-private.sh" usable) || skip "$why"

T=$(mktemp -d /tmp/zev-register.XXXXXX)
chmod 755 "$T"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  "$repo/scripts/cupsd-private.sh" stop "$T/cups"
  rm -rf "$T"
}
trap cleanup EXIT

cups=$("$repo/scripts/cupsd-private.sh" start "$T/cups") || skip "the private cupsd did not start"
eval "$cups"
# The script folder (the Windows profile folder's stand-in) and the program folder are ours.
export XDG_DATA_HOME=$T/data
mkdir -p "$T/program"
cp "$scripts/AddPrinterPort.sh" "$scripts/AddPrinterName_net.sh" "$scripts/KorvaDelin.ppd" "$T/program/"

cat >"$T/state.json" <<JSON
{"wifi_slots": [{"ssid": "Cafe", "kind": 1, "level": 4, "dbm": 7},
                {"ssid": "ABC", "kind": 2, "level": 3, "dbm": 62}],
 "wifi_address": "$address", "wired_address": "10.0.0.200"}
JSON
"$zevsim" --listen $address --pty "$T/ttyZEV" --state "$T/state.json" --record "$T/record.jsonl" \
  >"$T/sim.log" 2>&1 &
pids+=($!)
"$zevsim" --listen $second >"$T/sim2.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -L "$T/ttyZEV" ] && break; sleep 0.1; done
lpadmin -p KorvaDelin -E -v "serial:$T/ttyZEV" -P "$repo/resources/cups/KorvaDelin.ppd" 2>"$T/lpadmin.err" ||
  { cat "$T/lpadmin.err"; exit 1; }

fails=0
CHECK_DIR="$T"
. "$(dirname "$0")/check_lib.sh"
expect_out() {  # expect_out NAME TEXT: the last command's stdout is exactly TEXT
  if [ "$(cat "$T/out")" != "$2" ]; then
    echo "FAIL $1:"; diff <(echo "$2") "$T/out" | sed 's/^/  /'; fails=$((fails + 1))
  fi
}
expect_err() {  # expect_err NAME PATTERN
  grep -q -- "$2" "$T/err" || { echo "FAIL $1: stderr lacks '$2':"; sed 's/^/  /' "$T/err"; fails=$((fails + 1)); }
}

# The navigator, from the program folder as Windows starts it.
(cd "$T/program" && check 0 "the navigator connects and registers" -- "$walk" "$T/program" ABC secretkey)
[ -f "$T/program/AddPrinterPort_result.log" ] && [ -f "$T/program/ AddPrnterName_net_result.log" ] ||
  { echo "FAIL the result logs are not in the program folder"; ls -la "$T/program"; fails=$((fails + 1)); }
sed 's/^/  /' "$T/out"
check 0 "printers after the navigator" -- "$zevctl" printers
expect_out "the new queue is LAN" "$(printf 'COM\tKorvaDelin\tserial:%s\t-\nLAN\tKorvaDelin_%s\tsocket://%s:9100\t%s' "$T/ttyZEV" $address $address $address)"
check 0 "status reaches the printer through the new queue" -- "$zevctl" status -v
grep -q "^zevsim: received status" "$T/sim.log" && ! grep -q "^zevsim: pty: received status" "$T/sim.log" ||
  { echo "FAIL status did not go over the network"; sed 's/^/  /' "$T/err"; fails=$((fails + 1)); }

check 0 "register a second printer with a port name" -- "$zevctl" register --ip $second --port-name Office-2
expect_out "what was made" "added print queue KorvaDelin_Office-2 on socket://$second:9100"
check 0 "registering again keeps the port" -- "$zevctl" register --ip $second --port-name Office-2
check 1 "a port name taken by another address" -- "$zevctl" register --ip 127.0.0.72 --port-name Office-2
expect_err "names the port" 'the printer port "Office-2" for 127.0.0.72 could not be added'
for bad in "a b" "x'y" 'x"y' 'a&b' '50%' 'a;rm -rf x' '$(id)' . .. .hidden; do
  check 2 "port name [$bad] refused" -- "$zevctl" register --ip $second --port-name "$bad"
done
for bad in 300.1.1.1 1.2.3 1.2.3.4.5 "1.2.3.4 " abc; do
  check 2 "address [$bad] refused" -- "$zevctl" register --ip "$bad"
done
check 0 "printers after zevctl register" -- "$zevctl" printers
grep -q "^LAN	KorvaDelin_Office-2	socket://$second:9100	$second\$" "$T/out" ||
  { echo "FAIL no queue for the second printer"; sed 's/^/  /' "$T/out"; fails=$((fails + 1)); }
check 0 "status of the second printer by its queue" -- "$zevctl" status --queue KorvaDelin_Office-2
[ ! -e "$T/data/TOVRA/ZEV/ports/127.0.0.72" ] || { echo "FAIL a refused port was recorded"; fails=$((fails + 1)); }

# Without lpadmin the queue step fails and says why.
mkdir -p "$T/bin"
for tool in sh dirname cat mkdir mv printf; do ln -sf "$(command -v $tool)" "$T/bin/$tool"; done
check 1 "without lpadmin" -- env PATH="$T/bin" "$zevctl" register --ip 127.0.0.73
expect_err "the queue step" 'the print queue on port "127.0.0.73" could not be added'
expect_err "the reason" 'lpadmin is missing'

sleep 0.3
want_cmds="wifi-scan net-settings status"
got_cmds=$(sed 's/.*"command":"\([a-z-]*\)".*/\1/' "$T/record.jsonl" | tr '\n' ' ' | sed 's/ $//')
[ "$got_cmds" = "$want_cmds" ] || { echo "FAIL simulator record: $got_cmds"; fails=$((fails + 1)); }
grep -q '"bytes":"54 52 49 50 20 1B 20 77 20 53 20 30 33 34 20 31 2C 30 2C 41 42 43 2C 32 2C' "$T/record.jsonl" ||
  { echo "FAIL Wi-Fi settings bytes"; grep settings "$T/record.jsonl"; fails=$((fails + 1)); }

echo "$fails failed"
[ "$fails" = 0 ]
