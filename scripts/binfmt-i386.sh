#!/usr/bin/env bash
# Lets 32-bit x86 Linux programs (Wine's 32-bit side) run on a kernel that cannot run them
# itself, through qemu-i386-static and a binfmt_misc entry. Does nothing where they already run
# natively or where the entry is there; needs root only when it registers.
set -euo pipefail
probe=/usr/lib/wine/wine          # an i386 ELF (Debian's wine32)
qemu=/usr/bin/qemu-i386-static
dir=/proc/sys/fs/binfmt_misc
name=qemu-i386

if [ -e "$dir/$name" ]; then
  grep -qx enabled "$dir/$name" || echo 1 > "$dir/$name"
  exit 0
fi
if [ -x "$probe" ] && "$probe" --version >/dev/null 2>&1; then
  exit 0                          # the kernel runs i386 programs itself
fi
[ -x "$qemu" ] || { echo "binfmt-i386.sh: $qemu missing (package qemu-user-static)" >&2; exit 1; }
[ -e "$dir/register" ] || mount -t binfmt_misc binfmt_misc "$dir"
# Any i386 ELF executable or shared object (e_machine 3). F: the interpreter is opened now, so
# it is found from any mount namespace or chroot.
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
echo ":$name:M::$magic:$mask:$qemu:F" > "$dir/register"
