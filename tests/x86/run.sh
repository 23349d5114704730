#!/usr/bin/env bash
# The x86 suite: the 32-bit Windows binaries run under Wine's 32-bit side (qemu-i386), in one
# copy of the prepared prefix with one wineserver, in as few 32-bit processes as possible
# (each start costs seconds under qemu). One "ok NAME"/"FAIL NAME" line per case, then
# "N passed, N failed"; fails on any failure and on a process that does not end in time.
# Usage: tests/x86/run.sh [MINGW32_BUILD] [NATIVE_BUILD]   (defaults build/mingw32, build/native)
# Needs scripts/deps.sh x86; an X server from ZEV_TEST_DISPLAY, else a private Xvfb.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
m32=$(cd "${1:-$root/build/mingw32}" && pwd) || exit 1
native=$(cd "${2:-$root/build/native}" 2>/dev/null && pwd) || native=${2:-$root/build/native}
limit=${ZEV_X86_TIMEOUT:-180}  # seconds for one 32-bit process, start under qemu included
wine=/usr/lib/wine/wine
passed=0 failed=0
ok() { echo "ok $1"; passed=$((passed + 1)); }
fail() { echo "FAIL $1${2:+: $2}"; failed=$((failed + 1)); }

tmp=$(mktemp -d)
xvfb=
cleanup() {
  /usr/lib/wine/wineserver -k 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

"$root/scripts/wine-prefix-x86.sh" --copy "$tmp/prefix" >/dev/null ||
  { echo "FAIL prefix: scripts/wine-prefix-x86.sh"; exit 1; }
export WINEPREFIX=$tmp/prefix WINEDEBUG=-all QEMU_RESERVED_VA=0x81000000
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="

export DISPLAY=${ZEV_TEST_DISPLAY:-}
if [ -z "$DISPLAY" ]; then
  Xvfb -displayfd 5 -nolisten tcp -screen 0 1024x768x24 5>"$tmp/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do [ -s "$tmp/display" ] && break; sleep 0.1; done
  DISPLAY=:$(cat "$tmp/display")
fi
/usr/lib/wine/wineserver -p  # one server for every process below

winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }

# --- Grapheltor.dll from a 32-bit C caller, linked and loaded, against the native library ---
g_dir=$tmp/grapheltor
mkdir -p "$g_dir" "$tmp/root/System32"
caller=$m32/tests/x86/x86_caller.exe dll=$m32/grapheltor/Grapheltor.dll zevctl=$native/tools/zevctl/zevctl
if [ ! -f "$caller" ] || [ ! -f "$dll" ]; then
  fail "grapheltor linked" "not built ($caller, $dll)"
  fail "grapheltor loaded" "not built"
elif [ ! -x "$zevctl" ]; then
  fail "grapheltor linked" "no native zevctl at $zevctl"
  fail "grapheltor loaded" "no native zevctl"
else
  cp "$caller" "$dll" "$g_dir/"
  cp "$root/grapheltor/samples/drawing.png" "$g_dir/in.png"
  # Settings beside the caller (it opens with the program-folder flag); natively under SystemRoot.
  cp "$root/grapheltor/samples/Grapheltor1.xml" "$g_dir/Grapheltor9801.xml"
  cp "$root/grapheltor/samples/Grapheltor1.xml" "$tmp/root/System32/Grapheltor9801.xml"
  (cd "$g_dir" && SystemRoot="$tmp/root" "$zevctl" convert --settings 9801 in.png native.bmp) \
    >"$tmp/native.log" 2>&1 || echo "native conversion failed: $(tail -3 "$tmp/native.log")"
  (cd "$g_dir" && timeout "$limit" "$wine" x86_caller.exe 9801 in.png linked.bmp loaded.bmp) \
    >"$tmp/caller.log" 2>&1
  rc=$?
  [ $rc = 124 ] && echo "x86_caller.exe did not end within $limit s"
  for road in linked loaded; do
    if [ $rc = 0 ] && tr -d '\r' <"$tmp/caller.log" | grep -qx "$road ok" &&
      [ -s "$g_dir/native.bmp" ] && cmp -s "$g_dir/native.bmp" "$g_dir/$road.bmp"; then
      ok "grapheltor $road"
    else
      fail "grapheltor $road" "exit $rc, $(tr -d '\r' <"$tmp/caller.log" | grep -v '^linked ok$\|^loaded ok$' | tail -3 | tr '\n' ' ')$(cmp "$g_dir/native.bmp" "$g_dir/$road.bmp" 2>&1 | head -1)"
    fi
  done
fi

# --- ZEVNotify.exe and ZEVNavi.exe start and load their English resource library ---
# Both of a program's libraries lie beside it, as installed, so that a wrong choice shows
# (Chinese falls back to English only where its library is missing). Wine's loader names each
# DLL it loads (+loaddll); the program ends by kill once it has loaded one of them.
starts_with_library() {  # program, library it must load, library it must not
  local dir=$tmp/$1 log=$tmp/$1.log pid lib
  mkdir -p "$dir"
  for lib in "$1.exe" "$2" "$3"; do
    cp "$m32/$(cd "$m32" && find . -name "$lib" -not -path '*/CMakeFiles/*' | head -1)" "$dir/" 2>/dev/null
  done
  if [ ! -f "$dir/$1.exe" ] || [ ! -f "$dir/$2" ] || [ ! -f "$dir/$3" ]; then
    fail "$1 loads $2" "not built"
    return
  fi
  (cd "$dir" && LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 WINEDEBUG=-all,+loaddll \
    exec timeout "$limit" "$wine" "$1.exe") >"$log" 2>&1 &
  pid=$!
  while kill -0 $pid 2>/dev/null && ! grep -q "_[CE]N\.dll\" at .*: native" "$log"; do sleep 0.5; done
  if grep -q "$3\" at .*: native" "$log"; then
    fail "$1 loads $2" "it loaded $3"
  elif grep -q "$2\" at .*: native" "$log"; then
    ok "$1 loads $2"
  else
    fail "$1 loads $2" "$(grep -v ':trace:loaddll:' "$log" | tail -3 | tr '\n' ' ')"
  fi
  kill $pid 2>/dev/null
  wait $pid 2>/dev/null
}
starts_with_library ZEVNotify ZEVNotify_EN.dll ZEVNotify_CN.dll
starts_with_library ZEVNavi ZEVNavi_EN.dll ZEVNavi_CN.dll

# --- zev80ui.dll through zev80ui-host: class factory, devmode, both item pages, the sheet ---
# No printer: the parts of the plug-in that need none.
h_dir=$tmp/host
mkdir -p "$h_dir/TOVRA/ZEV"
# The installer's base file (UTF-16 with its mark) and a setting file of the user.
{
  printf '\xff\xfe'
  printf '[PaperList]\r\nPaperCount=2\r\n[Paper-000]\r\nPaperName=標準用紙\r\nPaperName_EN=Standard\r\n[Paper-001]\r\nPaperName=厚紙\r\nPaperName_EN=Thick\r\n' |
    iconv -f UTF-8 -t UTF-16LE
} >"$h_dir/TOVRA/ZEV/zev80default.ini"
printf '[Setting]\nImageAdjustmentOrgX=2.5\n[Paper-000]\nDiffSpeed=9\n' >"$h_dir/TOVRA/ZEV/zev80Setting.Cnf"
expect() {  # NAME PATTERN: a line of the host's last output matches PATTERN
  if grep -qE -- "$2" "$tmp/host.out"; then ok "zev80ui $1"; else fail "zev80ui $1" "no line matching '$2'"; fi
}
if [ ! -f "$m32/oemui/host/zev80ui-host.exe" ] || [ ! -f "$m32/oemui/zev80ui.dll" ]; then
  fail "zev80ui-host" "not built"
else
  cp "$m32/oemui/host/zev80ui-host.exe" "$m32/oemui/zev80ui.dll" "$h_dir/"
  (cd "$h_dir" && LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 timeout "$limit" "$wine" zev80ui-host.exe \
    --library zev80ui.dll --all-users-profile "$(winpath "$h_dir")") >"$tmp/host.raw" 2>"$tmp/host.err"
  rc=$?
  tr -d '\r' <"$tmp/host.raw" >"$tmp/host.out"
  [ $rc = 0 ] && ok "zev80ui-host exit" || fail "zev80ui-host exit" "exit $rc: $(tail -3 "$tmp/host.err" | tr '\n' ' ')"
  expect "class factory" '^class factory: 0x00000000$'
  expect "object created" '^plug-in object: 0x00000000$'
  expect "driver interface published" '^driver interface: 0x00000000$'
  expect "signature" '^signature: 0x4D534654$'
  expect "private devmode size" '^devmode size: 616$'
  expect "default devmode from the setting file" '^devmode default: .* origin-x 2\.5 .* speed 9 temp 3$'
  expect "eleven document items" '^document items requested: 0x00000000 count 11$'
  expect "Japanese labels" '^document item 0: level 1 name "画像変換" combo sel 1: "OFF" \| "ON"$'
  expect "document apply sets one copy" '^document APPLYNOW: NONE copies 1$'
  expect "six printer items" '^printer items requested: 0x00000000 count 6$'
  expect "printer apply" '^printer APPLYNOW: ITEMS_APPLIED$'
  expect "two pages added" '^device sheets: 0x00000000 pages 2 result 2$'
  expect "driver interface released" '^driver interface released: yes$'
  expect "library can unload" '^can unload: yes$'
fi

# --- The status page against a simulated printer: the test build of the plug-in (the same
# objects with a printer address of the test's choosing) and the native simulator ---
s_dir=$tmp/status sim_addr=127.0.0.61 zevsim=$native/tools/zevsim/zevsim sim=
if [ ! -f "$m32/oemui/zev80ui_test.dll" ] || [ ! -f "$m32/oemui/host/zev80ui-host.exe" ]; then
  fail "zev80ui status page" "not built ($m32/oemui/zev80ui_test.dll)"
elif [ ! -x "$zevsim" ]; then
  fail "zev80ui status page" "no native zevsim at $zevsim"
else
  mkdir -p "$s_dir/TOVRA/ZEV"
  cp "$m32/oemui/host/zev80ui-host.exe" "$m32/oemui/zev80ui_test.dll" "$s_dir/"
  cp "$h_dir/TOVRA/ZEV/zev80default.ini" "$s_dir/TOVRA/ZEV/"
  echo '{"model":"KorvaDelin","serial":"KD-0042","year":"2025","month":"04","day":"01","firmware":"1.02","errors":[16,17]}' >"$tmp/state.json"
  "$zevsim" --listen $sim_addr --state "$tmp/state.json" >"$tmp/sim.log" 2>&1 &
  sim=$!
  for _ in $(seq 100); do grep -q "on $sim_addr" "$tmp/sim.log" 2>/dev/null && break; sleep 0.1; done
  (cd "$s_dir" && LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 timeout "$limit" "$wine" zev80ui-host.exe \
    --library zev80ui_test.dll --host $sim_addr --all-users-profile "$(winpath "$s_dir")" \
    --clear-errors) >"$tmp/status.raw" 2>"$tmp/status.err"
  rc=$?
  kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null
  tr -d '\r' <"$tmp/status.raw" >"$tmp/host.out"
  [ $rc = 0 ] && ok "zev80ui status run exit" ||
    fail "zev80ui status run exit" "exit $rc: $(tail -3 "$tmp/status.err" | tr '\n' ' ')"
  expect "status page: two errors" '^status errors: 2$'
  expect "status page: paper-out line" '^  用紙がセットされていません。$'
  expect "status page: double-feed line" '^  重送を検知しました。$'
  expect "status page: six revision lines" '^status revision: 6$'
  expect "status page: serial line" '^  シリアル番号：KD-0042 +$'
  expect "status page: errors cleared" '^status errors after clear: 0$'
fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
