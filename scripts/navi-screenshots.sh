#!/usr/bin/env bash
# Screenshots of ZEVNavi's dialog under Wine and Xvfb in Japanese (its own resources), Chinese
# (ZEVNavi_CN.dll) and English (ZEVNavi_EN.dll): at start, after a scan with a network picked,
# after a connect, in administrator mode, without a printer, and the refusals of a script copy
# that others may change and of a script folder too long for the commands. The rows and the address come
# from the simulated printer. Not part of the test run; look at the pictures after a change to
# the dialog. Last, ZEVNavi.exe itself in Japanese on a machine without the printer's queue:
# its message, then the dialog it leaves open. Binds a loopback address: run it in a network namespace of its own, e.g.
#   unshare -n sh -c 'ip link set lo up; scripts/navi-screenshots.sh --display :13'
# Usage: scripts/navi-screenshots.sh [--display :N] [--out DIR]
# Needs the native and mingw64 builds (navi_shots, ZEVNavi_CN/EN, zevsim) and scripts/deps.sh shots.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/shots_lib.sh
shots_options build/screenshots/navi "$@"
for tool in Xvfb import convert xdotool; do
  command -v $tool >/dev/null || { echo "missing $tool: run scripts/deps.sh shots" >&2; exit 1; }
done
bin=$PWD/build/mingw64/bin
shots=build/mingw64/navi/navi_shots.exe
zevsim=build/native/tools/zevsim/zevsim
for f in "$bin/ZEVNavi.exe" "$bin/ZEVNavi_CN.dll" "$bin/ZEVNavi_EN.dll" "$shots" "$zevsim"; do
  [ -e "$f" ] || { echo "missing $f: build the native and mingw64 presets first" >&2; exit 1; }
done
shots_start wineprefix-navi-shots
addr=127.0.0.44
sim=
app=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  [ -n "$sim" ] && kill "$sim" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

# Three networks, one of them with a long name, and the address the printer takes.
cat >"$tmp/printer.json" <<'JSON'
{ "wifi_slots": [{"ssid": "ABC", "kind": 2, "level": 3, "dbm": 62},
                 {"ssid": "Cafe", "kind": 1, "level": 4, "dbm": 7},
                 {"ssid": "Library-2F-Reading-Room-Guests", "kind": 2, "level": 1, "dbm": 88}],
  "wifi_address": "192.168.1.10", "wired_address": "10.0.0.200" }
JSON
"$zevsim" --listen $addr --state "$tmp/printer.json" >"$tmp/sim.log" 2>&1 &
sim=$!
scripts/wine-prefix.sh

library="Z:${bin//\//\\}"
for loc in ja_JP zh_CN en_US; do
  for step in start scanned connected admin noprinter unprotected longfolder; do
    ZEV_WINE_DIRECT=1 LANG=$loc.UTF-8 LC_ALL=$loc.UTF-8 scripts/wine-run.sh "$shots" $step $addr "$library" >"$tmp/out" 2>&1 &
    app=$!
    if [ $step = noprinter ] || [ $step = unprotected ] || [ $step = longfolder ]; then
      # The message shows (during start-up, or at "add printer") and stays: it is the picture.
      sleep 9
    else
      for _ in $(seq 150); do grep -q ready "$tmp/out" && break; sleep 0.2; done
      # Message boxes close after 1.2 s; the picture is taken when the step is shown.
      sleep 2.5
    fi
    import -window root "$tmp/full.png"
    convert "$tmp/full.png" -trim +repage "$out/navi-$loc-$step.png"
    echo "$out/navi-$loc-$step.png"
    kill "$app" 2>/dev/null; wait "$app" 2>/dev/null || true
    app=
    /usr/lib/wine/wineserver -k 2>/dev/null || true
  done
done

# The program itself: no queue of the printer here, so message 114 comes first.
ZEV_WINE_DIRECT=1 LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 scripts/wine-run.sh "$bin/ZEVNavi.exe" >"$tmp/out" 2>&1 &
app=$!
sleep 9
import -window root "$tmp/full.png"
convert "$tmp/full.png" -trim +repage "$out/ZEVNavi-ja_JP-message.png"
echo "$out/ZEVNavi-ja_JP-message.png"
xdotool key Return
sleep 3
import -window root "$tmp/full.png"
convert "$tmp/full.png" -trim +repage "$out/ZEVNavi-ja_JP-dialog.png"
echo "$out/ZEVNavi-ja_JP-dialog.png"
# Escape must not close it.
xdotool key Escape
sleep 1
kill -0 "$app" 2>/dev/null && echo "ZEVNavi.exe stays open after Escape"
