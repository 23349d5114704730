#!/usr/bin/env bash
# Prints the path of a Wine prefix that runs 32-bit Windows programs, made once and cached under
# ~/.cache/zev/wine-x86/ keyed by the Wine and qemu versions. The 64-bit side boots it natively;
# the 32-bit system folder is filled with Wine's own i386 builtins instead of the 32-bit part of
# the boot, which would run under qemu-i386 for many minutes. Needs `scripts/deps.sh x86`.
# Usage: wine-prefix-x86.sh              prints the cached prefix (never write into it)
#        wine-prefix-x86.sh --copy DEST  makes DEST a writable prefix from it
set -euo pipefail
copy_to=
if [ "${1:-}" = --copy ]; then copy_to=${2:?wine-prefix-x86.sh --copy DEST}; fi
# Wine's own libraries are only read: hard links to them; a copy of everything else, since
# Wine and installers rewrite files of the prefix in place.
copy_prefix() {
  local from=$1 to=$2 f
  rm -rf "$to"
  mkdir -p "$to"
  cp -al "$from/." "$to/"
  (cd "$to" && find . -type f ! -path './drive_c/windows/system32/*' \
     ! -path './drive_c/windows/syswow64/*' -print0) |
    while IFS= read -r -d '' f; do cp --remove-destination -p "$from/$f" "$to/$f"; done
}
ver() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || echo none; }
key="wine64-$(ver wine64)_wine32-$(ver wine32:i386)_qemu-$(ver qemu-user-static)"
key=${key//[^A-Za-z0-9._+-]/_}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/zev/wine-x86
prefix=$cache/$key
done_with() {
  if [ -n "$copy_to" ]; then copy_prefix "$prefix" "$copy_to"; echo "$copy_to"; else echo "$prefix"; fi
}
if [ -f "$prefix/.zev-ready" ]; then done_with; exit 0; fi

i386_dlls=/usr/lib/i386-linux-gnu/wine/i386-windows
[ -d "$i386_dlls" ] || { echo "wine-prefix-x86.sh: $i386_dlls missing (scripts/deps.sh x86)" >&2; exit 1; }
mkdir -p "$cache"
work=$(mktemp -d "$cache/.new-XXXXXX")
trap 'WINEPREFIX=$work/prefix /usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
export WINEPREFIX=$work/prefix WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
# Without QEMU_RESERVED_VA the 32-bit side cannot start, so the boot skips its slow part.
unset QEMU_RESERVED_VA DISPLAY
/usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
/usr/lib/wine/wineserver -w
mkdir -p "$WINEPREFIX/drive_c/windows/syswow64"
cp -n "$i386_dlls"/* "$WINEPREFIX/drive_c/windows/syswow64/"
touch "$WINEPREFIX/.zev-ready"
rm -rf "$prefix"
mv "$WINEPREFIX" "$prefix"
trap - EXIT
rm -rf "$work"
done_with
