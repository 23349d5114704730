#!/usr/bin/env bash
# Makes the project's Wine prefix ready: created once, then the settings our tests and
# screenshots rely on. Windows are drawn by Wine itself (no window manager under Xvfb), and
# the dialog and system fonts map to a CJK font (Debian's fonts-noto-cjk) so that Japanese
# and Chinese texts show.
# Usage: scripts/wine-prefix.sh [FONT]   (default "Noto Sans CJK JP"; ZEV_WINEPREFIX chooses
# the prefix; DISPLAY is kept)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${ZEV_WINEPREFIX:-$here/build/wineprefix}
export WINEDEBUG=-all
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
server=$(dirname "$wine")/wineserver
[ -x "$server" ] || server=$(command -v wineserver)

# Wine's desktop keeps the display of the process that started it: begin from no server.
"$server" -k 2>/dev/null || true
if [ ! -d "$WINEPREFIX" ]; then
  "$wine" wineboot -i >/dev/null 2>&1 || true
fi
reg() { "$wine" reg add "$1" /v "$2" /d "$3" /f >/dev/null 2>&1; }
reg 'HKCU\Software\Wine\X11 Driver' Managed N
# A crash is reported on stderr and ends the process, instead of a dialog that waits under
# Xvfb for a click nobody gives (the test would hang until its time limit).
"$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
font=${1:-Noto Sans CJK JP}
for face in "MS UI Gothic" "MS Shell Dlg" "MS Shell Dlg 2" "MS Gothic" "SimSun" "Microsoft YaHei" \
            "Tahoma"; do
  reg 'HKCU\Software\Wine\Fonts\Replacements' "$face" "$font"
done
"$server" -w
