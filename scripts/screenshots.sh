#!/usr/bin/env bash
# Screenshots of ZEVNotify under Wine and Xvfb, in Japanese, Chinese and English (its own
# resources, ZEVNotify_CN.dll, ZEVNotify_EN.dll): the status dialog (errors and revision lines
# from the simulated printer), the about box and the tray menu.
# Not part of the test run; look at the pictures after a change to the windows.
# Usage: scripts/screenshots.sh [--display :N] [--out DIR]
# Needs the native and mingw64 builds (scripts/test.sh makes both) and scripts/deps.sh shots.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/shots_lib.sh
shots_options build/screenshots "$@"
scripts/deps.sh shots
bin=build/mingw64/bin
helper=build/mingw64/notify/zevnotify_wine_helper.exe
zevsim=build/native/tools/zevsim/zevsim
for f in "$bin/ZEVNotify.exe" "$bin/ZEVNotify_CN.dll" "$helper" "$zevsim"; do
  [ -e "$f" ] || { echo "missing $f: build the native and mingw64 presets first" >&2; exit 1; }
done
shots_start wineprefix-shots
addr=127.0.0.43
sim=
cleanup() {
  scripts/wine-run.sh "$helper" close >/dev/null 2>&1 || true
  scripts/wine-run.sh "$helper" remove "KorvaDelin" >/dev/null 2>&1 || true
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  [ -n "$sim" ] && kill "$sim" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

# Paper out and a jam, with every revision field filled.
cat >"$tmp/printer.json" <<'JSON'
{ "model": "KorvaDelin", "serial": "ZV2500001", "year": "2025", "month": "04", "day": "01",
  "firmware": "1.00", "wifi_mac": "00:1B:63:84:45:E6", "wired_mac": "00:1B:63:84:45:E7",
  "state_flags": 1, "errors": [16, 19] }
JSON
. tools/zevsim/start_zevsim.sh
start_zevsim "$tmp/sim.log" "$zevsim" --listen $addr --state "$tmp/printer.json" --record "$tmp/record.jsonl"

# shot NAME CAPTION|--region GEOMETRY: the whole screen as NAME_screen.png, and NAME.png with
# just the window of that caption (or that part of the screen).
shot() {
  local name=$1 id=
  sleep 2
  import -window root "$out/${name}_screen.png"
  if [ "$2" = --region ]; then
    convert "$out/${name}_screen.png" -crop "$3" +repage "$out/$name.png"
  else
    for _ in $(seq 30); do
      id=$(xdotool search --onlyvisible --name "^$2\$" 2>/dev/null | head -1)
      [ -n "$id" ] && break
      sleep 0.2
    done
    if [ -n "$id" ]; then import -window "$id" "$out/$name.png"; else echo "  (no window \"$2\")"; fi
  fi
  echo "  $out/$name.png"
}

for lang in ja zh en; do
  case $lang in
    ja) locale=ja_JP.UTF-8 font="Noto Sans CJK JP"
        status="KorvaDelin プリンターステータス" about="バージョン情報 KorvaDelin Notify" ;;
    zh) locale=zh_CN.UTF-8 font="Noto Sans CJK SC"
        status="KorvaDelin 打印机状态" about='关于 "KorvaDelin Notify"' ;;
    # A Latin font wider than the Windows one: what fits here fits there.
    en) locale=en_US.UTF-8 font="DejaVu Sans"
        status="KorvaDelin Printer Status" about="About KorvaDelin Notify" ;;
  esac
  echo "== $lang"
  scripts/wine-prefix.sh "$font"
  scripts/wine-run.sh "$helper" install "KorvaDelin" $addr
  polls=$(grep -c status "$tmp/record.jsonl" 2>/dev/null || true)
  ZEV_WINE_DIRECT=1 LANG=$locale LC_ALL=$locale scripts/wine-run.sh "$bin/ZEVNotify.exe" >"$tmp/notify.log" 2>&1 &
  scripts/wine-run.sh "$helper" wait-window 30
  # The first poll comes after 10 s; the dialog then shows its lists.
  for _ in $(seq 150); do
    [ "$(grep -c status "$tmp/record.jsonl" 2>/dev/null || true)" -gt "${polls:-0}" ] && break
    sleep 0.1
  done
  sleep 1

  scripts/wine-run.sh "$helper" command 32775
  shot "${lang}_status" "$status"
  scripts/wine-run.sh "$helper" key 27   # Esc closes it

  scripts/wine-run.sh "$helper" command 57664
  shot "${lang}_about" "$about"
  scripts/wine-run.sh "$helper" key 13   # Enter: OK

  # The menu opens at the cursor, as from an icon at the bottom right of the screen.
  xdotool mousemove 1180 760
  scripts/wine-run.sh "$helper" tray 517   # right button up on the icon
  shot "${lang}_menu" --region 300x140+980+730
  xdotool key Escape
  sleep 0.5
  scripts/wine-run.sh "$helper" command 57665
  sleep 2
  scripts/wine-run.sh "$helper" remove "KorvaDelin" || true
done
echo "screenshots in $out"
