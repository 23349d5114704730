#!/usr/bin/env bash
# Pictures of the plug-in's property pages as people see them: the plug-in (x64; its test
# build zev80ui_test.dll, which --host points at the simulator) in a real property sheet under
# Wine and Xvfb, the status page filled from a simulated printer over TCP (errors and revision
# data) and the version page, in Japanese and in Chinese with the
# CJK font standing in for the Windows UI fonts. PNG files land in build/screenshots/.
#   scripts/oemui-screenshots.sh            (a private Xvfb)
#   DISPLAY_NUMBER=12 scripts/oemui-screenshots.sh   (an Xvfb of yours on :12)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh screenshots
root=$PWD
out=$root/build/screenshots
mkdir -p "$out"
cmake --preset mingw64 >/dev/null
cmake --build --preset mingw64 -j2 --target zev80ui_test zev80ui-host zevsim >/dev/null

export ZEV_WINEPREFIX=$root/build/wineprefix-screens
export WINEPREFIX=$ZEV_WINEPREFIX
wine() { "$root/scripts/wine-run.sh" "$@"; }
tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

if [ -n "${DISPLAY_NUMBER:-}" ]; then
  export DISPLAY=:$DISPLAY_NUMBER
  if ! xdpyinfo >/dev/null 2>&1 && ! [ -e "/tmp/.X11-unix/X$DISPLAY_NUMBER" ]; then
    Xvfb "$DISPLAY" -nolisten tcp -screen 0 1024x768x24 >/dev/null 2>&1 &
    pids+=($!)
    sleep 1
  fi
else
  Xvfb -displayfd 5 -nolisten tcp -screen 0 1024x768x24 5>"$tmp/display" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do [ -s "$tmp/display" ] && break; sleep 0.1; done
  export DISPLAY=:$(cat "$tmp/display")
fi
[ -d "$WINEPREFIX" ] || WINEDEBUG=-all /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1

# The installed product, and the settings files of a machine with two papers.
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\KorvaDelin'
wine reg add "$key" /v DisplayName /d KorvaDelin /f >/dev/null 2>&1
wine reg add "$key" /v Version /t REG_DWORD /d 0x02010003 /f >/dev/null 2>&1
mkdir -p "$tmp/TOVRA/ZEV"
{
  printf '\xff\xfe'
  printf '[PaperList]\r\nPaperCount=2\r\n[Paper-000]\r\nPaperName=標準用紙\r\nPaperName_CN=标准纸张\r\nPaperName_EN=Standard\r\n[Paper-001]\r\nPaperName=厚紙\r\nPaperName_CN=厚纸\r\nPaperName_EN=Thick\r\n' |
    iconv -f UTF-8 -t UTF-16LE
} >"$tmp/TOVRA/ZEV/zev80default.ini"
folder="Z:$(echo "$tmp" | tr / '\\')"

# A printer with paper out, a double feed, a jam and a worn roller.
addr=127.0.0.43
cat >"$tmp/state.json" <<'JSON'
{"model": "KorvaDelin", "serial": "KD-2025-00042", "year": "2025", "month": "04", "day": "01",
 "firmware": "1.02", "wifi_mac": "00:1B:63:84:45:E6", "wired_mac": "00:1B:63:84:45:E7",
 "errors": [16, 17, 19, 32]}
JSON
wine "$root/build/mingw64/tools/zevsim/zevsim.exe" --listen $addr --state "$tmp/state.json" >"$tmp/sim.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q "on $addr" "$tmp/sim.log" 2>/dev/null && break; sleep 0.1; done

shoot() {  # shoot LANG FONT PAGE NAME
  local lang=$1 font=$2 page=$3 name=$4
  for face in "MS Shell Dlg" "MS Shell Dlg 2" "MS UI Gothic" "Tahoma"; do
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d "$font" /f >/dev/null 2>&1
  done
  LANG=$lang LC_ALL=$lang wine "$root/build/mingw64/oemui/host/zev80ui-host.exe" \
    --library "$root/build/mingw64/oemui/zev80ui_test.dll" --host $addr --all-users-profile "$folder" \
    --show --show-seconds 12 --start-page "$page" >"$tmp/$name.log" 2>&1 &
  local host=$!
  sleep 8
  import -window root "$tmp/$name.png"
  convert "$tmp/$name.png" -trim +repage "$out/$name.png"
  wait $host || true
  echo "$out/$name.png"
}

shoot ja_JP.UTF-8 "Noto Sans CJK JP" 0 status-ja
shoot ja_JP.UTF-8 "Noto Sans CJK JP" 1 version-ja
shoot zh_CN.UTF-8 "Noto Sans CJK SC" 0 status-zh
shoot zh_CN.UTF-8 "Noto Sans CJK SC" 1 version-zh
