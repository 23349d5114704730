#!/usr/bin/env bash
# Prints the path of a Wine prefix that runs 32-bit Windows programs, made once and cached under
# ~/.cache/zev/wine-x86/ keyed by the Wine and qemu versions. The 64-bit side boots it natively;
# the 32-bit system folder is filled with Wine's own i386 builtins instead of the 32-bit part of
# the boot, which would run under qemu-i386 for many minutes. Needs `scripts/deps.sh x86`.
# Usage: wine-prefix-x86.sh              prints the cached prefix (never write into it)
#        wine-prefix-x86.sh --copy DEST  makes DEST a writable prefix from it
# Two runs at once prepare it once; a preparation that fails is never kept. WINE64,
# WINESERVER and ZEV_I386_BUILTINS name other Wine programs and 32-bit builtins (its test).
set -euo pipefail
wine64=${WINE64:-/usr/lib/wine/wine64}
wineserver=${WINESERVER:-/usr/lib/wine/wineserver}
copy_to=
if [ "${1:-}" = --copy ]; then copy_to=${2:?wine-prefix-x86.sh --copy DEST}; fi
ver() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || echo none; }
key="wine64-$(ver wine64)_wine32-$(ver wine32:i386)_qemu-$(ver qemu-user-static)"
key=${key//[^A-Za-z0-9._+-]/_}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/zev/wine-x86
prefix=$cache/$key
mkdir -p "$cache"

# Wine's builtin libraries and programs in the system folders: Wine only reads them (it
# rewrites them only when it updates a prefix, which a prefix of this very Wine version never
# needs). A copy hard-links them, read-only, and copies everything else, which Wine and
# installers may write in place (the registry, .ini files, drivers/etc, the profiles).
builtin='.*/drive_c/windows/\(system32\|syswow64\)/[^/]*\.\(dll\|exe\|drv\|sys\|ocx\|cpl\|acm\|ax\|ds\|tlb\|vxd\|com\|nls\|dll16\|exe16\|drv16\|mod16\)'
copy_prefix() {
  local from=$1 to=$2 f
  rm -rf "$to"
  mkdir -p "$to"
  cp -al "$from/." "$to/"
  (cd "$from" && find . -type f ! -regex "$builtin" -print0) |
    while IFS= read -r -d '' f; do cp --remove-destination -p "$from/$f" "$to/$f"; done
  f=$(cd "$to" && find . -type f ! -regex "$builtin" -links +1 | head -3)
  [ -z "$f" ] || { echo "wine-prefix-x86.sh: still shared with the cache: $f" >&2; return 1; }
}
done_with() {
  if [ -n "$copy_to" ]; then copy_prefix "$prefix" "$copy_to"; echo "$copy_to"; else echo "$prefix"; fi
}

# One preparation at a time: a second run waits for the first and then takes its prefix.
# Copies hold the lock shared, so that no preparation replaces a prefix while it is copied.
exec 9>"$cache/.lock"
flock -s 9
if [ -f "$prefix/.zev-ready" ]; then done_with; exit 0; fi
flock -u 9
flock 9
if [ -f "$prefix/.zev-ready" ]; then flock -s 9; done_with; exit 0; fi

i386_dlls=${ZEV_I386_BUILTINS:-/usr/lib/i386-linux-gnu/wine/i386-windows}
[ -d "$i386_dlls" ] || { echo "wine-prefix-x86.sh: $i386_dlls missing (scripts/deps.sh x86)" >&2; exit 1; }
work=$(mktemp -d "$cache/.new-XXXXXX")
trap 'WINEPREFIX=$work/prefix "$wineserver" -k 2>/dev/null 9>&- || true; rm -rf "$work"' EXIT
export WINEPREFIX=$work/prefix WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
# Without QEMU_RESERVED_VA the 32-bit side cannot start, so the boot skips its slow part.
unset QEMU_RESERVED_VA DISPLAY
# A preparation that failed is never kept: the boot must end well and leave a prefix with
# its registry and the 64-bit system libraries.
failed() { echo "wine-prefix-x86.sh: $*; nothing is cached. The boot said:" >&2; sed 's/^/  /' "$work/boot.log" >&2; exit 1; }
# (Wine's programs get no lock descriptor: a wineserver that stays would hold the lock.)
"$wine64" wineboot -i >"$work/boot.log" 2>&1 9>&- || failed "wineboot -i failed (exit $?)"
"$wineserver" -w 9>&- || failed "the wineserver did not end"
for f in system.reg user.reg drive_c/windows/system32/kernel32.dll drive_c/windows/system32/ntdll.dll; do
  [ -s "$WINEPREFIX/$f" ] || failed "the boot left no $f"
done
grep -q 'Windows NT\\\\CurrentVersion' "$WINEPREFIX/system.reg" || failed "the registry lacks Windows NT\\CurrentVersion"
mkdir -p "$WINEPREFIX/drive_c/windows/syswow64"
cp -n "$i386_dlls"/* "$WINEPREFIX/drive_c/windows/syswow64/" || failed "the i386 builtins could not be copied"
[ -s "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ] || failed "no 32-bit kernel32.dll"
# What copies share by hard links must not change through one of them.
(cd "$WINEPREFIX" && find . -type f -regex "$builtin" -exec chmod a-w {} +)
touch "$WINEPREFIX/.zev-ready"
rm -rf "$prefix"
mv "$WINEPREFIX" "$prefix"
trap - EXIT
rm -rf "$work"
flock -s 9
done_with
