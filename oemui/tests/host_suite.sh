#!/usr/bin/env bash
# zev80ui-host drives the plug-in library through every path against a simulated printer:
# class factory, driver interface, sizes and defaults, both item pages and their callbacks,
# the sheet's two pages against the printer, unloading.
#   host_suite.sh HOST LIBRARY ZEVSIM [wine]
# With "wine" HOST and LIBRARY are Windows binaries run under wine64 in a display of their
# own (ZEV_TEST_DISPLAY, else a private Xvfb), with an Uninstall entry seeded in the prefix.
set -u
host=$1 library=$2 zevsim=$3 mode=${4:-native}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
addr=127.0.0.41
addr2=127.0.0.42
fails=0
tmp=$(mktemp -d)
sim= sim2= xvfb=
cleanup() {
  [ -n "$sim" ] && kill "$sim" 2>/dev/null && wait "$sim" 2>/dev/null
  [ -n "$sim2" ] && kill "$sim2" 2>/dev/null && wait "$sim2" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  if [ "$mode" = wine ]; then
    "$root/scripts/wine-run.sh" reg delete "$uninstall" /f >/dev/null 2>&1
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL $*"; fails=$((fails + 1)); }
expect() {  # expect NAME PATTERN: the host's output has a line matching PATTERN
  if grep -qE -- "$2" "$tmp/out"; then echo "ok   $1"; else fail "$1: no line matching '$2'"; fi
}

# The installer's base file (UTF-16 with its mark) and a setting file of the user.
mkdir -p "$tmp/TOVRA/ZEV"
{
  printf '\xff\xfe'
  printf '[PaperList]\r\nPaperCount=2\r\n[Paper-000]\r\nPaperName=標準用紙\r\nPaperName_CN=标准纸张\r\nPaperName_EN=Standard\r\n[Paper-001]\r\nPaperName=厚紙\r\nPaperName_CN=厚纸\r\nPaperName_EN=Thick\r\n' |
    iconv -f UTF-8 -t UTF-16LE
} >"$tmp/TOVRA/ZEV/zev80default.ini"
printf '[Setting]\nImageAdjustmentOrgX=2.5\n[Paper-000]\nDiffSpeed=9\n' >"$tmp/TOVRA/ZEV/zev80Setting.Cnf"
echo '{"model":"KorvaDelin","serial":"KD-0042","year":"2025","month":"04","day":"01","firmware":"1.02","errors":[16,17]}' >"$tmp/state.json"

# A Windows build of the simulator runs under Wine like the host.
simrun=()
case "$zevsim" in *.exe) simrun=("$root/scripts/wine-run.sh") ;; esac

# The second run (another language) starts from the same files and an unchanged printer.
cp -r "$tmp/TOVRA" "$tmp/second"
"${simrun[@]}" "$zevsim" --listen $addr --state "$tmp/state.json" --record "$tmp/record.jsonl" >"$tmp/sim.log" 2>&1 &
sim=$!
"${simrun[@]}" "$zevsim" --listen $addr2 --state "$tmp/state.json" >"$tmp/sim2.log" 2>&1 &
sim2=$!
for _ in $(seq 150); do grep -q "on $addr" "$tmp/sim.log" 2>/dev/null && grep -q "on $addr2" "$tmp/sim2.log" && break; sleep 0.1; done

run=()
folder=$tmp
sep=/
if [ "$mode" = wine ]; then
  export DISPLAY=${ZEV_TEST_DISPLAY:-}
  if [ -z "$DISPLAY" ]; then
    Xvfb -displayfd 5 -nolisten tcp -screen 0 1024x768x24 5>"$tmp/display" >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 50); do [ -s "$tmp/display" ] && break; sleep 0.1; done
    DISPLAY=:$(cat "$tmp/display")
  fi
  run=("$root/scripts/wine-run.sh")
  folder="Z:$(echo "$tmp" | tr / '\\')"
  sep='\'
  uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\KorvaDelinHostSuite'
  "$root/scripts/wine-run.sh" reg add "$uninstall" /v DisplayName /d korvaDELIN /f >/dev/null 2>&1
  "$root/scripts/wine-run.sh" reg add "$uninstall" /v Version /t REG_DWORD /d 0x02010003 /f >/dev/null 2>&1
fi

LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 "${run[@]}" "$host" --library "$library" --host $addr \
  --all-users-profile "$folder" --voice 2 --paper 1 --origin-x 7.5 --clear-errors >"$tmp/raw" 2>"$tmp/err"
rc=$?
tr -d '\r' <"$tmp/raw" >"$tmp/out"  # Windows programs end their lines with CR LF
[ $rc = 0 ] || fail "host exit $rc: $(tail -3 "$tmp/err")"
expect "class factory" '^class factory: 0x00000000$'
expect "object created" '^plug-in object: 0x00000000$'
expect "driver interface published" '^driver interface: 0x00000000$'
expect "signature" '^signature: 0x4D534654$'
expect "private devmode size" '^devmode size: 616$'
expect "default devmode from the setting file" '^devmode default: .* origin-x 2\.5 .* speed 9 temp 3$'
expect "eleven document items" '^document items requested: 0x00000000 count 11$'
expect "Japanese labels" '^document item 0: level 1 name "画像変換" combo sel 1: "OFF" \| "ON"$'
expect "range label" '^document item 3: level 3 name "原点\(X座標\) 範囲：-5\.0～5\.0mm" edit\[6\] "2\.5"$'
expect "paper list" '^document item 8: level 1 name "印刷モード" combo sel 0: "標準用紙" \| "厚紙"$'
expect "speed 9 shown as 6" '^document item 9: .* combo sel 6:'
expect "document apply sets one copy" '^document APPLYNOW: NONE copies 1$'
expect "six printer items" '^printer items requested: 0x00000000 count 6$'
expect "voice guidance item" '^printer item 2: level 3 name "音声ガイダンス設定" combo sel 1: "OFF" \| "小" \| "中" \| "高"$'
expect "printer apply" '^printer APPLYNOW: ITEMS_APPLIED$'
expect "devmode written at apply" '^devmode after apply: .* paper 1 voice 2 .* origin-x 0\.0 '
expect "two pages added" '^device sheets: 0x00000000 pages 2 result 2$'
expect "document sheet adds none" '^document sheets: 0x00000000 result 0$'
expect "two errors" '^status errors: 2$'
expect "paper-out line" '^  用紙がセットされていません。$'
expect "double-feed line" '^  重送を検知しました。$'
expect "six revision lines" '^status revision: 6$'
expect "serial line" '^  シリアル番号：KD-0042 +$'
expect "cleared" '^status errors after clear: 0$'
if [ "$mode" = wine ]; then
  expect "installed version" '^version text: Version 2\.1\.3$'
else
  expect "template version text" '^version text: Version 2\.0\.0$'
fi
expect "driver interface released" '^driver interface released: yes$'
expect "library can unload" '^can unload: yes$'

# The setting file holds what was applied; 7.5 was out of range and was stored as 0.0.
setting=$(iconv -f UTF-16LE -t UTF-8 "$tmp/TOVRA/ZEV/zev80Setting.Cnf" 2>/dev/null | tr -d '\r\0')
grep -q 'VoiceGuidance=' <<<"$setting" || setting=$(tr -d '\r' <"$tmp/TOVRA/ZEV/zev80Setting.Cnf")
for kv in PaperNo=1 VoiceGuidance=2 ImageAdjustmentOrgX=0.0 ImageEdgeDetectionThresh1=0.00; do
  grep -qx "$kv" <<<"$setting" && echo "ok   setting $kv" || fail "setting $kv: $(echo $setting)"
done

# Exactly one print-mode block reached the printer, carrying voice guidance 2 in byte 21.
sleep 0.3
n=$(grep -c '"command":"print-mode"' "$tmp/record.jsonl")
[ "$n" = 1 ] && echo "ok   one print-mode block" || fail "print-mode blocks sent: $n"
grep '"command":"print-mode"' "$tmp/record.jsonl" | grep -qE '"bytes":"(([0-9A-F]{2} ){21})02 ' &&
  echo "ok   voice guidance byte" || fail "voice guidance byte: $(grep print-mode "$tmp/record.jsonl" | cut -c1-120)"
grep -q '"command":"error-clear"' "$tmp/record.jsonl" && echo "ok   error clear sent" || fail "no error clear"

# Chinese of Taiwan picks the Chinese texts.
mkdir -p "$tmp/zh" && mv "$tmp/second" "$tmp/zh/TOVRA"
LANG=zh_TW.UTF-8 LC_ALL=zh_TW.UTF-8 "${run[@]}" "$host" --library "$library" --host $addr2 \
  --all-users-profile "$folder${sep}zh" >"$tmp/raw" 2>"$tmp/err"
tr -d '\r' <"$tmp/raw" >"$tmp/out"
expect "Chinese labels for zh_TW" '^printer item 2: level 3 name "语音指导设置" combo sel 1: "静音" \| "小" \| "中" \| "大"$'
expect "Chinese paper-out line" '^  无纸$'

echo "$fails failed"
[ "$fails" = 0 ]
