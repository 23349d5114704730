#!/usr/bin/env bash
# scripts/wine-prefix-x86.sh with a stand-in Wine in a cache of the test's own: a boot that
# fails, or ends well but leaves no prefix, is never kept as ready; two runs at once boot
# once and get the same prefix; a copy shares only Wine's builtin libraries with the cache
# (read-only there), so whatever Wine writes in a copy leaves the cache as it was.
set -u
here=$(cd "$(dirname "$0")" && pwd)
script=${1:-$here/../wine-prefix-x86.sh}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fails=0
ok() { echo "ok   $*"; }
fail() { echo "FAIL $*"; fails=$((fails + 1)); }

# The stand-in: "wine64 wineboot -i" makes what a boot makes, or fails as $BOOT says, and
# counts its boots; "wineserver" does nothing.
mkdir -p "$tmp/bin" "$tmp/i386"
cat >"$tmp/bin/wine64" <<'SH'
#!/bin/sh
echo boot >>"$BOOTS"
sleep "${BOOT_SECONDS:-0}"
case $BOOT in fail) echo "wineboot: it went wrong" >&2; exit 3 ;; empty) exit 0 ;; esac
mkdir -p "$WINEPREFIX/drive_c/windows/system32/drivers/etc" "$WINEPREFIX/drive_c/users/me"
printf '[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion]\n' >"$WINEPREFIX/system.reg"
echo user >"$WINEPREFIX/user.reg"
for f in kernel32.dll ntdll.dll wineboot.exe; do echo "pe $f" >"$WINEPREFIX/drive_c/windows/system32/$f"; done
echo "127.0.0.1 localhost" >"$WINEPREFIX/drive_c/windows/system32/drivers/etc/hosts"
echo "[fonts]" >"$WINEPREFIX/drive_c/windows/win.ini"
SH
printf '#!/bin/sh\nexit 0\n' >"$tmp/bin/wineserver"
chmod +x "$tmp/bin/wine64" "$tmp/bin/wineserver"
echo "pe i386 kernel32" >"$tmp/i386/kernel32.dll"
export WINE64=$tmp/bin/wine64 WINESERVER=$tmp/bin/wineserver ZEV_I386_BUILTINS=$tmp/i386
export XDG_CACHE_HOME=$tmp/cache BOOTS=$tmp/boots
cache=$tmp/cache/zev/wine-x86
boots() { if [ -f "$BOOTS" ]; then wc -l <"$BOOTS"; else echo 0; fi; }
ready() { ls "$cache"/*/.zev-ready 2>/dev/null | wc -l; }
leftovers() { ls -A "$cache" 2>/dev/null | grep -v '^\.lock$' | grep -c '^\.new-'; }

# ---- failed preparations are never kept ----
for how in fail empty; do
  BOOT=$how "$script" >"$tmp/out" 2>"$tmp/err"
  rc=$?
  if [ $rc != 0 ] && [ "$(ready)" = 0 ] && [ -z "$(ls "$cache" 2>/dev/null)" ] && [ "$(leftovers)" = 0 ]; then
    ok "a boot that ends with \"$how\" fails the run (exit $rc) and leaves nothing ready"
  else
    fail "boot \"$how\": exit $rc, ready $(ready), cache: $(ls -A "$cache" 2>/dev/null | tr '\n' ' ')"
  fi
  grep -q 'nothing is cached' "$tmp/err" && ok "  and says so: $(head -1 "$tmp/err")" || fail "no reason: $(cat "$tmp/err")"
done
BOOT=fail "$script" >/dev/null 2>&1
rm -f "$BOOTS"
BOOT=fail "$script" >/dev/null 2>&1
[ "$(boots)" = 1 ] && ok "the next run boots again instead of taking a failed prefix" || fail "boots: $(boots)"

# ---- two runs at once boot once and get the same prefix ----
rm -f "$BOOTS"
BOOT=good BOOT_SECONDS=1 "$script" >"$tmp/one" 2>"$tmp/one.err" &
first=$!
sleep 0.2
BOOT=good BOOT_SECONDS=1 "$script" >"$tmp/two" 2>"$tmp/two.err"
second=$?
wait $first
first=$?
if [ $first = 0 ] && [ $second = 0 ] && [ "$(boots)" = 1 ] && [ "$(cat "$tmp/one")" = "$(cat "$tmp/two")" ]; then
  ok "two runs at once: one boot, both get $(basename "$(cat "$tmp/one")")"
else
  fail "two runs: exits $first $second, boots $(boots), prefixes '$(cat "$tmp/one")' '$(cat "$tmp/two")'"
fi
prefix=$(cat "$tmp/one")
[ -f "$prefix/.zev-ready" ] && [ -s "$prefix/drive_c/windows/syswow64/kernel32.dll" ] &&
  ok "the ready prefix has the 32-bit builtins" || fail "no ready prefix with syswow64"
[ ! -w "$prefix/drive_c/windows/system32/kernel32.dll" ] || [ "$(id -u)" = 0 ] ||
  fail "the cache's builtins are writable"
[ -z "$(find "$prefix" -type f -regex '.*/system32/[^/]*\.dll' -perm /222)" ] &&
  ok "the cache's builtin libraries are read-only" || fail "builtins left writable"

# ---- a copy shares only the builtins ----
[ -n "$prefix" ] && [ -d "$prefix" ] || { fail "no prefix to copy"; echo "$fails failed"; exit 1; }
copy=$tmp/copy
BOOT=fail "$script" --copy "$copy" >/dev/null 2>"$tmp/err" || fail "copy: $(cat "$tmp/err")"
[ "$(stat -c %i "$copy/drive_c/windows/system32/kernel32.dll")" = "$(stat -c %i "$prefix/drive_c/windows/system32/kernel32.dll")" ] &&
  ok "a copy hard-links Wine's builtin libraries" || fail "the builtins were copied"
shared=
for f in system.reg user.reg drive_c/windows/win.ini drive_c/windows/system32/drivers/etc/hosts .zev-ready; do
  [ "$(stat -c %i "$copy/$f")" = "$(stat -c %i "$prefix/$f")" ] && shared="$shared $f"
  echo "written in the copy" >>"$copy/$f"
done
[ -z "$shared" ] && ok "the registry, .ini files and drivers/etc are the copy's own" || fail "shared with the cache:$shared"
grep -rq "written in the copy" "$prefix" && fail "a write in the copy changed the cache" ||
  ok "writes in the copy leave the cache as it was"

echo "$fails failed"
[ "$fails" = 0 ]
