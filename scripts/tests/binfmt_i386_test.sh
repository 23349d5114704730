#!/usr/bin/env bash
# scripts/binfmt-i386.sh against a binfmt_misc folder of the test's own: it does only what is
# missing (nothing where i386 programs run; a mount only where binfmt_misc is not mounted; a
# registration only where there is no entry) and never enables what an administrator
# disabled, an entry or binfmt_misc as a whole.
set -u
here=$(cd "$(dirname "$0")" && pwd)
script=${1:-$here/../binfmt-i386.sh}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fails=0
ok() { echo "ok   $*"; }
fail() { echo "FAIL $*"; fails=$((fails + 1)); }

# Stand-ins: an i386 program that runs or not, and mount and sudo that only say they ran.
mkdir -p "$tmp/bin"
printf '#!/bin/sh\nexit 0\n' >"$tmp/runs"
printf '#!/bin/sh\nexit 126\n' >"$tmp/fails"
printf '#!/bin/sh\necho "mount $*" >>"%s/calls"\n: >"$BINFMT_MISC/register"\n' "$tmp" >"$tmp/bin/mount"
printf '#!/bin/sh\necho "sudo $*" >>"%s/calls"\nexec "$@"\n' "$tmp" >"$tmp/bin/sudo"
chmod +x "$tmp/runs" "$tmp/fails" "$tmp/bin/mount" "$tmp/bin/sudo"
export PATH=$tmp/bin:$PATH BINFMT_MISC=$tmp/binfmt

# machine STATUS ENTRY REGISTER: a binfmt_misc folder (- for a file that is not there).
machine() {
  rm -rf "$BINFMT_MISC" "$tmp/calls"
  mkdir -p "$BINFMT_MISC"
  [ "$1" = - ] || echo "$1" >"$BINFMT_MISC/status"
  [ "$2" = - ] || printf '%s\ninterpreter /usr/bin/qemu-i386-static\n' "$2" >"$BINFMT_MISC/qemu-i386"
  [ "$3" = - ] || : >"$BINFMT_MISC/register"
}
state() { (cd "$BINFMT_MISC" && shopt -s nullglob && for f in *; do printf '%s=%s;' "$f" "$(head -1 "$f")"; done); cat "$tmp/calls" 2>/dev/null; }

# name PROBE STATUS ENTRY REGISTER -> WANT_EXIT WANT_CHANGE (none | registered | mounted+registered)
cases=(
  "i386 programs run already|runs|enabled|-|yes|0|none"
  "an enabled entry is left alone|runs|enabled|enabled|yes|0|none"
  "a disabled entry stays disabled|fails|enabled|disabled|yes|3|none"
  "binfmt_misc disabled as a whole stays so|fails|disabled|-|yes|3|none"
  "no entry: one is registered|fails|enabled|-|yes|0|registered"
  "binfmt_misc not mounted: mounted, then registered|fails|-|-|-|0|mounted+registered"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name probe status entry register want change <<<"$c"
  machine "$status" "$entry" "$register"
  before=$(state)
  ZEV_I386_PROBE=$tmp/$probe "$script" >"$tmp/out" 2>&1
  rc=$?
  after=$(state)
  case $change in
    none) [ "$after" = "$before" ]; changed=$? ;;
    registered) grep -q '^:qemu-i386:M::' "$BINFMT_MISC/register" && ! grep -q mount "$tmp/calls" 2>/dev/null; changed=$? ;;
    mounted+registered) grep -q '^mount -t binfmt_misc' "$tmp/calls" && grep -q '^:qemu-i386:M::' "$BINFMT_MISC/register"; changed=$? ;;
  esac
  if [ $rc = "$want" ] && [ $changed = 0 ]; then
    ok "$name (exit $rc)"
  else
    fail "$name: exit $rc (wanted $want); before: $before; after: $after"; sed 's/^/  /' "$tmp/out"
  fi
  [ "$want" != 3 ] || grep -q 'stays as it is' "$tmp/out" || fail "$name: not said"
done

echo "$fails failed"
[ "$fails" = 0 ]
