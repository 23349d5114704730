#!/usr/bin/env bash
# A Windows Installer package as a user and an administrator meet it, under wine64 in a scratch
# prefix of its own: a silent install, then the same full check after every install (each file
# the package holds installed where it must be, byte for byte, and nothing else; the one
# Uninstall entry "KorvaDelin" with the version the plug-in's page reads; the Run entry; the
# start menu shortcuts and their targets), the installed notifier choosing its resource library
# by UI language, the version page of the installed plug-in, the installed navigator run once
# (it copies its scripts) and result logs left as its scripts leave them; the uninstall, which
# takes all of it but the user's settings file; then an upgrade from a lower version, a rebuilt
# package of the same version that replaces the installed one, a refused downgrade, and the
# uninstall again.
# Usage: msi_test.sh PACKAGE.msi BUILD_DIR [MINGW64_BUILD_DIR]
#   The build folder of the package's architecture gives zev80ui-host.exe and stages the lower
#   version's package; the x86_64 one (default: BUILD_DIR) gives the notifier's test helper.
#   An x86 package is tested in a copy of the x86 prefix (scripts/wine-prefix-x86.sh), its
#   programs run by Wine's 32-bit side. ZEV_PACKAGE_WINEPREFIX: the scratch prefix (default
#   build/packages-wine, made anew). Runs on DISPLAY when set, else on a private Xvfb.
set -u
msi=$(realpath "$1") build=$(realpath "$2") build64=$(realpath "${3:-$2}")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
name=$(basename "$msi" .msi)                 # KorvaDelin-1.0.0-x64
version=${name#KorvaDelin-}; version=${version%-*}
arch=${name##*-}
IFS=. read -r major minor patch <<<"$version"
want_dword=$(printf '0x%x' $(((major << 24) | (minor << 16) | patch)))
export ZEV_WINEPREFIX=${ZEV_PACKAGE_WINEPREFIX:-$root/build/packages-wine}
export WINEPREFIX=$ZEV_WINEPREFIX
# No menu entries or file associations of the test's prefix in this machine's desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
run=$root/scripts/wine-run.sh
tmp=$(mktemp -d)
xvfb=
fails=0
ok() { echo "ok   $*"; }
fail() { echo "FAIL $*"; fails=$((fails + 1)); }
cleanup() {
  "$run" "$helper" close >/dev/null 2>&1
  /usr/lib/wine/wineserver -k 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }

if [ -z "${DISPLAY:-}" ]; then
  Xvfb -displayfd 5 -nolisten tcp -screen 0 1024x768x24 5>"$tmp/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do [ -s "$tmp/display" ] && break; sleep 0.1; done
  export DISPLAY=:$(cat "$tmp/display")
fi
helper=$build64/notify/zevnotify_wine_helper.exe
window_wait=30
rm -rf "$ZEV_WINEPREFIX"
if [ "$arch" = x86 ]; then
  "$root/scripts/wine-prefix-x86.sh" --copy "$ZEV_WINEPREFIX" >/dev/null ||
    { echo "cannot make the x86 Wine prefix"; exit 1; }
  export QEMU_RESERVED_VA=0x81000000  # what Wine's 32-bit side needs under qemu-i386
  window_wait=120                     # a 32-bit start under qemu takes seconds
else
  "$root/scripts/wine-prefix.sh" >/dev/null 2>&1 || { echo "cannot make the Wine prefix"; exit 1; }
fi

c=$WINEPREFIX/drive_c
if [ "$arch" = x64 ]; then program=$c/"Program Files"/KorvaDelin; wprogram='C:\Program Files\KorvaDelin'
else program=$c/"Program Files (x86)"/KorvaDelin; wprogram='C:\Program Files (x86)\KorvaDelin'; fi
settings=$c/ProgramData/TOVRA/ZEV
# Wine puts even a per-machine package's shortcuts into the user's start menu.
menus=("$c/ProgramData/Microsoft/Windows/Start Menu/Programs/KorvaDelin"
       "$c/users/${USER:-$(id -un)}/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/KorvaDelin")
# A 32-bit package's entries live in the registry's 32-bit view, as on 64-bit Windows.
view=; [ "$arch" = x86 ] && view='\Wow6432Node'
uninstall="HKLM\Software$view\Microsoft\Windows\CurrentVersion\Uninstall"
runkey="HKLM\Software$view\Microsoft\Windows\CurrentVersion\Run"

msiexec() {  # msiexec ARGS...: exit code of Wine's msiexec
  "$run" msiexec "$@" >"$tmp/msiexec.out" 2>&1
}
# "DISPLAYNAME|VERSION|KEY" of each Uninstall entry whose DisplayName names KorvaDelin in any
# way, the whole name as it stands.
entries() {
  "$run" reg query "$uninstall" /s 2>/dev/null | tr -d '\r' | awk '
    function out() { if (tolower(n) ~ /korvadelin/) print n "|" v "|" k }
    /^HKEY_/ { out(); n = ""; v = ""; k = $0; sub(/.*\\/, "", k); next }
    match($0, /^ +DisplayName +REG_SZ +/) { n = substr($0, RLENGTH + 1) }
    $1 == "Version" && $2 == "REG_DWORD" { v = $3 }
    END { out() }'
}
product_code() { msiinfo export "$1" Property | tr -d '\r' | awk -F'\t' '$1 == "ProductCode" { print $2 }'; }
run_value() { "$run" reg query "$runkey" /v "KorvaDelin Notify" 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ *//p'; }

# ---- the same full check after every install ----
# installed_as_packed WHAT PACKAGE: every file the package holds is installed, byte for byte,
# in the program folder or the settings folder, and nothing else is there; the start menu has
# the two shortcuts to the installed programs; the Run entry starts the installed notifier; one
# Uninstall entry, named exactly "KorvaDelin", of the package's own product code and version.
expected=(AddPrinterName_net.bat AddPrinterName_net.ps1 AddPrinterPort.bat AddPrinterPort.ps1
          Driver/zev80ui.dll Grapheltor/Grapheltor.dll Grapheltor/Grapheltor.lib Grapheltor/grapheltor.h
          Grapheltor/samples/Grapheltor1.xml LICENSE.txt ZEVNavi.exe ZEVNavi_CN.dll ZEVNavi_EN.dll ZEVNotify.exe
          ZEVNotify_CN.dll ZEVNotify_EN.dll ZEVSetup_CN.dll printui_dll_net.bat prnport_vbs_Port.bat)
installed_as_packed() {
  local what=$1 package=$2 ref=$tmp/packed f bad=0 n=0
  rm -rf "$ref"; mkdir -p "$ref"
  (cd "$ref" && msiextract "$package" >/dev/null) || { fail "$what: msiextract $(basename "$package")"; return; }
  # msiextract puts the program folder below "Program Files" for a 32-bit package only.
  local packed
  packed=$(find "$ref" -maxdepth 2 -type d -name KorvaDelin | head -1)
  [ -n "$packed" ] || { fail "$what: no program folder in $(basename "$package")"; return; }
  (cd "$program" 2>/dev/null && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$tmp/installed"
  (cd "$packed" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$tmp/packed-list"
  printf '%s\n' "${expected[@]}" | LC_ALL=C sort >"$tmp/expected"
  cmp -s "$tmp/packed-list" "$tmp/expected" || { fail "$what: the package holds (- expected, + packed):"; diff "$tmp/expected" "$tmp/packed-list" | grep '^[<>]'; }
  if cmp -s "$tmp/installed" "$tmp/packed-list"; then
    while IFS= read -r f; do
      n=$((n + 1))
      cmp -s "$packed/$f" "$program/$f" || { bad=$((bad + 1)); echo "  differs from the packed file: $f"; }
    done <"$tmp/installed"
    [ $bad = 0 ] && ok "$what: the program folder holds the package's $n files, each byte for byte" ||
      fail "$what: $bad installed files differ from the package's"
  else
    fail "$what: program folder (- packed, + installed):"; diff "$tmp/packed-list" "$tmp/installed" | grep '^[<>]'
  fi
  cmp -s "$ref/TOVRA/ZEV/zev80default.ini" "$settings/zev80default.ini" &&
    ok "$what: zev80default.ini in the settings folder as packed" || fail "$what: zev80default.ini missing or different"
  head -c 2 "$settings/zev80default.ini" 2>/dev/null | od -An -tx1 | grep -q 'ff fe' ||
    fail "$what: zev80default.ini is not UTF-16 with its mark"
  [ -f "$settings/zev80Setting.Cnf" ] || fail "$what: no zev80Setting.Cnf for the plug-in to write"
  local shortcuts=() m lnk target
  for m in "${menus[@]}"; do for lnk in "$m"/*.lnk; do [ -e "$lnk" ] && shortcuts+=("$lnk"); done; done
  if [ ${#shortcuts[@]} = 2 ]; then
    for lnk in "${shortcuts[@]}"; do
      case $(basename "$lnk") in
        "KorvaDelin Network Setup.lnk") target="$wprogram\\ZEVNavi.exe" ;;
        "KorvaDelin Notify.lnk") target="$wprogram\\ZEVNotify.exe" ;;
        *) fail "$what: a shortcut $(basename "$lnk")"; continue ;;
      esac
      { strings -a "$lnk"; strings -a -el "$lnk"; } | grep -qxiF "$target" &&
        ok "$what: \"$(basename "$lnk" .lnk)\" starts $target" || fail "$what: $(basename "$lnk") does not start $target"
    done
  else
    fail "$what: start menu: $(printf '%s,' "${shortcuts[@]##*/}")"
  fi
  [ "$(run_value)" = "\"$wprogram\\ZEVNotify.exe\"" ] && ok "$what: the Run entry starts the installed ZEVNotify.exe" ||
    fail "$what: Run entry: '$(run_value)'"
  local want got
  want="KorvaDelin|$want_dword|$(product_code "$package")"
  got=$(entries)
  [ "$got" = "$want" ] && ok "$what: one Uninstall entry, \"KorvaDelin\", Version $want_dword, the package's product code" ||
    fail "$what: Uninstall entries '$got', wanted '$want'"
}

# ---- a silent install on a machine without the product ----
msiexec /i "$(winpath "$msi")" /qn && ok "silent install exits with 0" || { fail "silent install: exit $?"; cat "$tmp/msiexec.out"; }
installed_as_packed "install" "$msi"

# ---- the installed notifier, started as the logon would, picks its library by UI language ----
for case in "en_US.UTF-8 ZEVNotify_EN.dll" "zh_CN.UTF-8 ZEVNotify_CN.dll" "ja_JP.UTF-8 -"; do
  read -r lang lib <<<"$case"
  # It never ends by itself: its loader lines are read while it runs.
  ZEV_WINE_DIRECT=1 LANG=$lang LC_ALL=$lang WINEDEBUG=+loaddll "$run" "$program/ZEVNotify.exe" >/dev/null 2>"$tmp/notify.log" &
  pid=$!
  if "$run" "$helper" wait-window $window_wait >/dev/null 2>&1; then
    loaded=$(grep -o 'ZEVNotify_[A-Z]*\.dll' "$tmp/notify.log" | sort -u | tr '\n' ' ')
    if [ "$lib" = - ]; then
      [ -z "$loaded" ] && ok "$lang: ZEVNotify runs on its own resources" || fail "$lang: loaded $loaded"
    elif grep -qF "$wprogram\\$lib" <(sed 's/\\\\/\\/g' "$tmp/notify.log") && [ "$loaded" = "$lib " ]; then
      ok "$lang: the installed ZEVNotify runs with $lib from its folder"
    else
      fail "$lang: loaded '$loaded'"; grep -i zevnotify "$tmp/notify.log" | head -5
    fi
  else
    fail "$lang: the installed ZEVNotify shows no window"
  fi
  "$run" "$helper" close >/dev/null 2>&1
  for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  kill $pid 2>/dev/null; wait $pid 2>/dev/null
done

# ---- the version page of the installed plug-in, from the installer's own entry ----
LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 "$run" "$build/oemui/host/zev80ui-host.exe" \
  --library "$wprogram\\Driver\\zev80ui.dll" --ticks 0 >"$tmp/host.raw" 2>&1
tr -d '\r' <"$tmp/host.raw" >"$tmp/host"
if grep -qx "version text: Version $version" "$tmp/host"; then
  ok "the installed plug-in's version page shows \"Version $version\""
else
  fail "version page: $(grep 'version text' "$tmp/host" || tail -3 "$tmp/host")"
fi

# The user's own settings, as the plug-in writes them.
printf '[Setting]\r\nPaperNo=0\r\nVoiceGuidance=3\r\n' >"$settings/zev80Setting.Cnf"
cp "$settings/zev80Setting.Cnf" "$tmp/user-settings"

# ---- the installed navigator, run once as a person would: it copies its scripts ----
# Without a printer it first says so in a message box; Enter closes it, and the start-up goes
# on to copy the scripts into the settings folder. The navigator then stays open: it is ended.
scripts=(prnport_vbs_Port.bat printui_dll_net.bat AddPrinterPort.bat AddPrinterName_net.bat AddPrinterPort.ps1
         AddPrinterName_net.ps1)
ZEV_WINE_DIRECT=1 LANG=en_US.UTF-8 "$run" "$program/ZEVNavi.exe" >/dev/null 2>&1 &
navi=$!
copied=0
for _ in $(seq $((window_wait * 2))); do
  copied=0
  for f in "${scripts[@]}"; do [ -f "$settings/$f" ] && copied=$((copied + 1)); done
  [ $copied = ${#scripts[@]} ] && break
  "$run" "$helper" key 13 >/dev/null 2>&1
  sleep 0.5
done
[ $copied = ${#scripts[@]} ] && ok "the installed navigator copied its ${#scripts[@]} scripts into the settings folder" ||
  fail "the navigator copied $copied of ${#scripts[@]} scripts"
"$run" taskkill /f /im ZEVNavi.exe >/dev/null 2>&1
for _ in $(seq 50); do kill -0 $navi 2>/dev/null || break; sleep 0.1; done
kill $navi 2>/dev/null; wait $navi 2>/dev/null
# The result logs its scripts leave in the program folder (the name of the queue step's log
# begins with a blank).
for log in printui_result.log AddPrinterPort_result.log " AddPrnterName_net_result.log"; do
  printf '\xff\xfe0\x00\r\x00\n\x00' >"$program/$log"
done

# ---- uninstall ----
removed() {  # what uninstall must leave: nothing of ours but the user's settings file
  local what=$1
  [ ! -e "$program" ] || fail "$what: the program folder is left: $(cd "$program" && find . -type f | head -3 | tr '\n' ' ')"
  left=$(cd "$settings" 2>/dev/null && find . -type f ! -name zev80Setting.Cnf | head -8 | tr '\n' ' ')
  [ -z "$left" ] && ok "$what: nothing but zev80Setting.Cnf is left in the settings folder" ||
    fail "$what: left in the settings folder: $left"
  for m in "${menus[@]}"; do [ ! -e "$m" ] || fail "$what: the start menu folder is left"; done
  [ -z "$(run_value)" ] || fail "$what: the Run entry is left"
  [ -z "$(entries)" ] || fail "$what: the Uninstall entry is left"
  [ ! -e "$settings/zev80default.ini" ] || fail "$what: zev80default.ini is left"
  cmp -s "$settings/zev80Setting.Cnf" "$tmp/user-settings" && ok "$what keeps zev80Setting.Cnf as it was" ||
    fail "$what: zev80Setting.Cnf is gone or changed"
}
msiexec /x "$(winpath "$msi")" /qn && ok "uninstall exits with 0" || { fail "uninstall: exit $?"; cat "$tmp/msiexec.out"; }
removed "uninstall"

# ---- upgrade from a lower version, and a downgrade refused ----
old_version=0.9.0
old=$tmp/KorvaDelin-$old_version-$arch.msi
"$root/packaging/wix/build-msi.sh" "$build" "$arch" $old_version "$old" >/dev/null 2>&1 || fail "cannot make the $old_version package"
msiexec /i "$(winpath "$old")" /qn || fail "install of $old_version: exit $?"
[ "$(entries)" = "KorvaDelin|0x90000|$(product_code "$old")" ] || fail "after installing $old_version: '$(entries)'"
msiexec /i "$(winpath "$msi")" /qn && ok "upgrade from $old_version exits with 0" || fail "upgrade: exit $?"
installed_as_packed "upgrade" "$msi"
cmp -s "$settings/zev80Setting.Cnf" "$tmp/user-settings" && ok "the upgrade keeps zev80Setting.Cnf as it was" ||
  fail "the upgrade changed zev80Setting.Cnf"

# ---- a rebuilt package of the same version replaces the installed one ----
mkdir -p "$tmp/rebuilt"
rebuilt=$tmp/rebuilt/KorvaDelin-$version-$arch.msi
"$root/packaging/wix/build-msi.sh" "$build" "$arch" "$version" "$rebuilt" >/dev/null 2>&1 || fail "cannot rebuild the $version package"
[ "$(product_code "$rebuilt")" != "$(product_code "$msi")" ] || fail "the rebuilt package has the same product code"
msiexec /i "$(winpath "$rebuilt")" /qn && ok "a rebuilt $version package installs over $version (exit 0)" ||
  { fail "rebuilt package: exit $?"; cat "$tmp/msiexec.out"; }
installed_as_packed "rebuilt package of the same version" "$rebuilt"
cmp -s "$settings/zev80Setting.Cnf" "$tmp/user-settings" || fail "the rebuilt package changed zev80Setting.Cnf"
msiexec /i "$(winpath "$old")" /qn
rc=$?
got=$(entries)
if [ $rc != 0 ] && [ "$got" = "KorvaDelin|$want_dword|$(product_code "$rebuilt")" ] && [ -f "$program/ZEVNotify.exe" ]; then
  ok "installing $old_version over $version is refused (exit $rc) and leaves $version"
else
  fail "downgrade: exit $rc, entries '$got'"
fi
# Wine's log leaves the text out; the condition that refuses it carries it.
msiinfo export "$old" LaunchCondition | grep -q 'A newer version of \[ProductName\] is already installed' &&
  ok "the refusal says \"A newer version of KorvaDelin is already installed.\"" || fail "no downgrade message"
msiexec /x "$(winpath "$rebuilt")" /qn || fail "uninstall after the upgrade: exit $?"
removed "uninstall after the upgrade"

echo "$fails failed"
[ "$fails" = 0 ]
