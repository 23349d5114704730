#!/usr/bin/env bash
# The windows of ZEVNavi, ZEVNotify and the plug-in's pages as a screen reader user meets
# them, in Japanese, Chinese and English at 96, 144 and 192 dpi, each density on a screen of
# the size people use it with (1280x1024, 1920x1080, 3840x2160): a11y_check opens every
# window, walks it with real key presses and checks names, reach, text and layout.
#   run.sh A11Y_CHECK_EXE BIN_DIR PLUGIN_DLL [options]
#     --dpis "96 144 192"   --langs "ja zh en"
#     --shots DIR           pictures of every window (BMP files from the check, turned to PNG)
#     --contrast high       a high-contrast colour scheme
#     --report FILE         the whole report (default: a file beside the check)
# Needs Wine, Xvfb and the fonts that scripts/deps.sh test installs (skipped, with the skip
# code 77, where they are missing). Its own Wine prefix is made from
# the test prefix ($ZEV_WINEPREFIX, else build/wineprefix) by hard links when that exists,
# else created. It binds 127.0.0.87:9100 for the simulated printer of the plug-in's pages.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
abs() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
exe=$(abs "$1") bin=$(cd "$2" && pwd) plugin=$(abs "$3")
shift 3
dpis="96 144 192" langs="ja zh en" shots= contrast= report=
while [ $# -gt 0 ]; do
  case "$1" in
    --dpis) dpis=$2; shift 2 ;;
    --langs) langs=$2; shift 2 ;;
    --shots) shots=$2; shift 2 ;;
    --contrast) contrast=$2; shift 2 ;;
    --report) report=$2; shift 2 ;;
    *) echo "run.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
report=${report:-$(dirname "$exe")/a11y_report.md}

wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver
for tool in "$wine" "$server"; do
  [ -x "$tool" ] || { echo "SKIP: no Wine ($tool)"; exit 77; }
done
command -v Xvfb >/dev/null || { echo "SKIP: no Xvfb"; exit 77; }
for f in IPAPGothic "WenQuanYi Micro Hei" "DejaVu Sans"; do
  fc-list | grep -q "$f" || {
    echo "SKIP: font $f is missing (scripts/deps.sh test installs it)"
    exit 77
  }
done

export WINEPREFIX=${ZEV_A11Y_PREFIX:-$(dirname "$exe")/wineprefix-a11y}
export WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
source_prefix=${ZEV_WINEPREFIX:-$root/build/wineprefix}
tmp=$(mktemp -d)
xvfb=
cleanup() {
  "$server" -k 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  rm -rf "$WINEPREFIX"
  if [ -f "$source_prefix/system.reg" ] && [ "$source_prefix" != "$WINEPREFIX" ]; then
    # Hard links: quick, and Wine replaces its registry files rather than writing into them;
    # the registry files themselves are copied all the same.
    cp -al "$source_prefix" "$WINEPREFIX" && for f in "$WINEPREFIX"/*.reg; do cp --remove-destination "$source_prefix/$(basename "$f")" "$f"; done
  else
    xvfb-run -a "$wine" wineboot -i >/dev/null 2>&1
  fi
fi
[ -f "$WINEPREFIX/system.reg" ] || { echo "FAIL: no Wine prefix at $WINEPREFIX"; exit 1; }

screen_for() {
  case $1 in 96) echo 1280x1024 ;; 144) echo 1920x1080 ;; 192) echo 3840x2160 ;; *) echo 1920x1080 ;; esac
}

# The registry for one run: the density, the fonts standing in for the Windows ones of the
# language (a Latin font wider than the Windows one for English: what fits here fits there),
# and the colours.
write_reg() {  # DPI LANG FILE
  local dpi=$1 lang=$2 font face
  case $lang in
    ja) font="IPAPGothic" ;;            # the line height and widths of MS UI Gothic, or wider
    zh) font="WenQuanYi Micro Hei" ;;   # those of SimSun
    *) font="DejaVu Sans" ;;            # wider than the Windows Latin fonts
  esac
  {
    printf 'Windows Registry Editor Version 5.00\r\n\r\n'
    printf '[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n"LogPixels"=dword:%08x\r\n\r\n' "$dpi"
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n"Managed"="N"\r\n\r\n'
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
    for face in "MS UI Gothic" "MS Shell Dlg" "MS Shell Dlg 2" "MS Gothic" "SimSun" "Microsoft YaHei" \
                "Tahoma" "Microsoft Sans Serif" "Segoe UI"; do
      printf '"%s"="%s"\r\n' "$face" "$font"
    done
    # Windows draws with the classic look, without visual styles, while a high-contrast theme
    # is on; Wine's own theme would keep group captions and buttons in its light colours.
    printf '\r\n[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager]\r\n'
    if [ "$contrast" = high ]; then printf '"ThemeActive"="0"\r\n'; else printf '"ThemeActive"="1"\r\n'; fi
    printf '\r\n[HKEY_CURRENT_USER\\Control Panel\\Colors]\r\n'
    if [ "$contrast" = high ]; then
      # The high-contrast black scheme's colours.
      for c in "Background=0 0 0" "Window=0 0 0" "WindowText=255 255 255" "WindowFrame=255 255 255" \
               "ButtonFace=0 0 0" "ButtonText=255 255 255" "ButtonShadow=128 128 128" "ButtonHilight=255 255 255" \
               "ButtonLight=192 192 192" "ButtonDkShadow=255 255 255" "GrayText=63 242 63" "Hilight=26 235 255" \
               "HilightText=0 0 0" "Menu=0 0 0" "MenuText=255 255 255" "MenuBar=0 0 0" "MenuHilight=26 235 255" \
               "ActiveTitle=0 0 0" "TitleText=255 255 255" "InactiveTitle=0 0 0" "InactiveTitleText=192 192 192" \
               "ActiveBorder=255 255 255" "InactiveBorder=128 128 128" "AppWorkSpace=0 0 0" "InfoWindow=0 0 0" \
               "InfoText=255 255 255" "HotTrackingColor=255 255 0" "Scrollbar=0 0 0" \
               "GradientActiveTitle=0 0 0" "GradientInactiveTitle=0 0 0"; do
        printf '"%s"="%s"\r\n' "${c%%=*}" "${c#*=}"
      done
    else
      for c in "Background=58 110 165" "Window=255 255 255" "WindowText=0 0 0" "WindowFrame=100 100 100" \
               "ButtonFace=240 240 240" "ButtonText=0 0 0" "ButtonShadow=160 160 160" "ButtonHilight=255 255 255" \
               "ButtonLight=227 227 227" "ButtonDkShadow=105 105 105" "GrayText=109 109 109" "Hilight=0 120 215" \
               "HilightText=255 255 255" "Menu=240 240 240" "MenuText=0 0 0" "MenuBar=240 240 240" \
               "MenuHilight=0 120 215" "ActiveTitle=153 180 209" "TitleText=0 0 0" "InactiveTitle=191 205 219" \
               "InactiveTitleText=0 0 0" "ActiveBorder=180 180 180" "InactiveBorder=244 247 252" \
               "AppWorkSpace=171 171 171" "InfoWindow=255 255 225" "InfoText=0 0 0" "HotTrackingColor=0 102 204" \
               "Scrollbar=200 200 200" "GradientActiveTitle=185 209 234" "GradientInactiveTitle=215 228 242"; do
        printf '"%s"="%s"\r\n' "${c%%=*}" "${c#*=}"
      done
    fi
  } >"$3"
}

winpath() { echo "Z:$(echo "$1" | sed 's#/#\\#g')"; }
[ -n "$shots" ] && mkdir -p "$shots"
: >"$report"
failed=0
for dpi in $dpis; do
  size=$(screen_for "$dpi")
  Xvfb -displayfd 3 -nolisten tcp -screen 0 "${size}x24" 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
  export DISPLAY=:$(cat "$tmp/display")
  "$server" -k 2>/dev/null
  for lang in $langs; do
    case $lang in ja) locale=ja_JP.UTF-8 ;; zh) locale=zh_CN.UTF-8 ;; *) locale=en_US.UTF-8 ;; esac
    start=$SECONDS
    write_reg "$dpi" "$lang" "$tmp/run.reg"
    "$wine" regedit /S "$(winpath "$tmp/run.reg")" >/dev/null 2>&1
    args=(--bin "$(winpath "$bin")" --plugin "$(winpath "$plugin")" --lang "$lang" --dpi "$dpi")
    [ -n "$shots" ] && args+=(--shots "$(winpath "$shots")")
    rc=0
    LANG=$locale LC_ALL=$locale "$wine" "$exe" "${args[@]}" >"$tmp/out" 2>"$tmp/err" || rc=$?
    cat "$tmp/out" >>"$report"
    fails=$(grep -c '^FAIL' "$tmp/out")
    summary=$(grep '^a11y_check ' "$tmp/out" | tail -1)
    echo "$lang ${dpi} dpi on ${size}: ${summary:-no result (exit $rc)} ($((SECONDS - start)) s)"
    grep '^FAIL' "$tmp/out" | head -40
    if [ "$rc" != 0 ] || [ -z "$summary" ] || [ "$fails" != 0 ]; then
      failed=1
      [ -s "$tmp/err" ] && sed 's/^/  stderr: /' "$tmp/err" | head -20
    fi
  done
  "$server" -k 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  xvfb=
done
if [ -n "$shots" ] && command -v convert >/dev/null; then
  for f in "$shots"/*.bmp; do
    [ -e "$f" ] || continue
    convert "$f" "${f%.bmp}.png" && rm -f "$f"
  done
fi
echo "report: $report"
exit $failed
