#!/usr/bin/env bash
# zevctl through real print queues: a private cupsd (own ServerRoot and socket) holds queues
# with the printer's driver name on a simulated serial line (zevsim --pty), on a dead network
# address, on a file, and a queue of another driver. Needs root (cupsd runs as root with
# User lp); exits 77 (skipped) where the machine does not allow it.
set -u
zevctl=$1
zevsim=$2
dead=127.0.0.62  # nothing listens here
repo=$(cd "$(dirname "$0")/../../.." && pwd)
skip() { echo "SKIP: $*"; exit 77; }
why=$("$repo/scripts/cupsd-private.sh" usable) || skip "$why"

T=$(mktemp -d /tmp/zev-cups.XXXXXX)
chmod 755 "$T"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  "$repo/scripts/cupsd-private.sh" stop "$T/cups"
  rm -rf "$T"
}
trap cleanup EXIT
ppd() {  # a PPD whose NickName becomes the queue's printer-make-and-model
  cat <<PPD
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "ZEV.PPD"
*Manufacturer: "Test"
*Product: "($1)"
*ModelName: "$1"
*ShortNickName: "$1"
*NickName: "$1"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*OpenUI *PageSize: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 595 842"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
PPD
}
# The product's own PPD, as people install it.
cp "$repo/resources/cups/KorvaDelin.ppd" "$T/korva.ppd"
ppd Generic >"$T/generic.ppd"

cups=$("$repo/scripts/cupsd-private.sh" start "$T/cups") || skip "the private cupsd did not start"
eval "$cups"

cat >"$T/state.json" <<'JSON'
{"wifi_slots": [{"ssid": "ABC", "kind": 2, "level": 3, "dbm": 62},
                {"ssid": "Cafe", "kind": 1, "level": 4, "dbm": 7}],
 "wifi_address": "192.168.1.10", "wired_address": "10.0.0.200"}
JSON
. "$(dirname "$0")/../../zevsim/start_zevsim.sh"
start_zevsim "$T/sim.log" "$zevsim" --pty "$T/ttyZEV" --state "$T/state.json" --record "$T/record.jsonl" || exit 1
pids+=("$sim")

add() { lpadmin -p "$1" -E -v "$2" -P "$3" 2>"$T/lpadmin.err" || { cat "$T/lpadmin.err"; exit 1; }; }
add KorvaNet "socket://$dead:9100" "$T/korva.ppd"
add KorvaDelin "serial:$T/ttyZEV" "$T/korva.ppd"
add Other "socket://127.0.0.61" "$T/generic.ppd"
add KorvaFile "file:/dev/null" "$T/korva.ppd"
# A queue whose serial device is an ordinary file: never written.
printf 'precious data, not a printer\n%.0s' $(seq 40) >"$T/plain.txt"
cp "$T/plain.txt" "$T/plain.orig"
add KorvaPlain "serial:$T/plain.txt" "$T/korva.ppd"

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

check 0 "printers" -- "$zevctl" printers
expect_out "printers lists the driver's queues" "$(printf 'COM\tKorvaDelin\tserial:%s\t-\nCOM\tKorvaPlain\tserial:%s\t-\nLAN\tKorvaNet\tsocket://%s:9100\t%s' "$T/ttyZEV" "$T/plain.txt" $dead $dead)"
check 1 "status through a queue on an ordinary file" -- "$zevctl" status --queue KorvaPlain
expect_err "names the port" "could not be opened: it must name an existing serial"
check 1 "print mode through a queue on an ordinary file" -- "$zevctl" print-mode --queue KorvaPlain --voice 1
cmp -s "$T/plain.txt" "$T/plain.orig" || { echo "FAIL the ordinary file was written"; fails=$((fails + 1)); }

check 0 "status falls back from the dead network queue to the serial one" -- "$zevctl" status -v
grep -q '^\[DIAG_DETAIL\] connect error:' "$T/err" && grep -q '^\[DIAG_PRINTER\] Name:KorvaDelin' "$T/err" ||
  { echo "FAIL fallback trace"; sed 's/^/  /' "$T/err"; fails=$((fails + 1)); }
check 1 "status on the dead network queue alone" -- "$zevctl" status --queue KorvaNet
expect_err "one-line reason" "connect error:"
check 0 "clear on the serial queue" -- "$zevctl" clear --queue KorvaDelin
check 0 "print mode on the serial queue" -- "$zevctl" print-mode --queue KorvaDelin --voice 2
check 1 "a queue that does not exist" -- "$zevctl" status --queue Nowhere
expect_err "names the queue" 'no print queue "Nowhere"'

check 0 "wifi-scan" -- "$zevctl" wifi-scan
expect_out "scan rows" "$(printf 'ABC (WPA/WPA2) Lv:3-62db\nCafe (Open) Lv:4-7db')"
check 0 "net-set Wi-Fi, kind from the scan" -- "$zevctl" net-set --wifi --ssid ABC --key secretkey --dhcp
expect_out "Wi-Fi address" "192.168.1.10"
check 0 "net-set wired fixed address" -- "$zevctl" net-set --wired --ip 192.168.0.50 \
  --netmask 255.255.255.0 --gateway 192.168.0.1 --dns 192.168.0.1
expect_out "wired address" "192.168.0.50"
check 1 "net-set for a network the printer does not see" -- "$zevctl" net-set --wifi --ssid XYZ --key k --dhcp
expect_err "asks for the kind" "--kind"
check 2 "a settings text over 244 bytes" -- "$zevctl" net-set --wifi --ssid ABC --kind 2 \
  --key "$(head -c 240 /dev/zero | tr '\0' k)" --dhcp
expect_err "nothing sent" "nothing was sent"
check 0 "net-reset wired" -- "$zevctl" net-reset --wired
check 1 "navigator commands need a local queue" -- "$zevctl" wifi-scan --queue KorvaNet
check 2 "net-set without an interface" -- "$zevctl" net-set --dhcp

sleep 0.3
want_cmds="status error-clear print-mode wifi-scan wifi-scan net-settings net-settings wifi-scan net-reset"
got_cmds=$(sed 's/.*"command":"\([a-z-]*\)".*/\1/' "$T/record.jsonl" | tr '\n' ' ' | sed 's/ $//')
[ "$got_cmds" = "$want_cmds" ] || { echo "FAIL simulator record: $got_cmds"; fails=$((fails + 1)); }
grep -q '"bytes":"54 52 49 50 20 1B 20 77 20 53 20 30 33 34 20 31 2C 30 2C 41 42 43 2C 32 2C' "$T/record.jsonl" ||
  { echo "FAIL Wi-Fi settings bytes"; fails=$((fails + 1)); }

echo "$fails failed"
[ "$fails" = 0 ]
