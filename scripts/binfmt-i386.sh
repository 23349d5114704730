#!/usr/bin/env bash
# Lets 32-bit x86 Linux programs (Wine's 32-bit side) run on a kernel that cannot run them
# itself, through qemu-i386-static and a system-wide binfmt_misc entry "qemu-i386". Does only
# what is missing, and asks for root (sudo) only for that: nothing where i386 programs already
# run (natively or through an entry); binfmt_misc mounted only where it is not; the entry
# registered only where there is none. An entry, or binfmt_misc as a whole, that an
# administrator disabled stays disabled: this says so and exits with 3, since Wine's 32-bit
# side cannot run then.
# BINFMT_MISC and ZEV_I386_PROBE name another binfmt_misc folder and i386 program (its test).
set -euo pipefail
probe=${ZEV_I386_PROBE:-/usr/lib/wine/wine}   # an i386 ELF (Debian's wine32)
qemu=/usr/bin/qemu-i386-static
dir=${BINFMT_MISC:-/proc/sys/fs/binfmt_misc}
name=qemu-i386
SUDO=; [ "$(id -u)" -ne 0 ] && SUDO=sudo

if [ -x "$probe" ] && "$probe" --version >/dev/null 2>&1; then
  exit 0                          # i386 programs run: nothing to do
fi
disabled() {
  echo "binfmt-i386.sh: $1 is disabled on this machine, so 32-bit x86 programs (Wine's 32-bit" >&2
  echo "  side) cannot run. It stays as it is; to run the x86 tests, enable it yourself:" >&2
  echo "  echo 1 | sudo tee $1" >&2
  exit 3
}
if [ -e "$dir/status" ] && ! grep -qx enabled "$dir/status"; then disabled "$dir/status"; fi
if [ -e "$dir/$name" ]; then
  grep -qx enabled "$dir/$name" || disabled "$dir/$name"
  echo "binfmt-i386.sh: $dir/$name is enabled, yet $probe does not run" >&2
  exit 1
fi
[ -x "$qemu" ] || { echo "binfmt-i386.sh: $qemu missing (package qemu-user-static)" >&2; exit 1; }
if [ ! -e "$dir/register" ]; then
  echo "binfmt-i386.sh: mounting binfmt_misc on $dir"
  $SUDO mount -t binfmt_misc binfmt_misc "$dir"
fi
# Any i386 ELF executable or shared object (e_machine 3). F: the interpreter is opened now, so
# it is found from any mount namespace or chroot.
echo "binfmt-i386.sh: registering $name ($qemu) in $dir for every i386 program"
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
echo ":$name:M::$magic:$mask:$qemu:F" | $SUDO tee "$dir/register" >/dev/null
