#!/usr/bin/env bash
# Measures the roads for running the x86 Windows binaries on this machine and prints the figures:
#   WoW64  whether the kernel lets a 64-bit process run 32-bit code (Wine's WoW64 mode needs it)
#   qemu   Debian's 32-bit Wine under qemu-i386: install, prepared prefix, one process start
# Usage: [xvfb-run -a] tests/x86/measure_roads.sh [RUNS]   (32-bit starts to time, default 2;
#   ZEV_QEMU_RESERVED_VA lists the qemu address space sizes to try; with an X server it also
#   times a 32-bit program with windows)
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-2}
out=build/x86-roads
mkdir -p "$out"
now() { date +%s.%N; }
secs() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }
figures=()
fig() { figures+=("$1"); echo "  $1"; }

echo "== WoW64: a far jump into the 32-bit code segment"
gcc -O1 -no-pie -static -o "$out/probe_wow64" tests/x86/probe_wow64.c
"$out/probe_wow64" control >/dev/null || { echo "probe broken: the control jump failed" >&2; exit 1; }
if "$out/probe_wow64"; then fig "wow64: 32-bit code runs in a 64-bit process: possible"
else fig "wow64: impossible on this kernel (32-bit code segment faults)"; fi

echo "== qemu-i386: Debian's wine32 under emulation"
t0=$(now); scripts/deps.sh x86; t1=$(now)
fig "deps.sh x86 (packages, binfmt entry): $(secs "$t0" "$t1") s"
had=no; [ -n "$(ls -d "${XDG_CACHE_HOME:-$HOME/.cache}"/zev/wine-x86/*/ 2>/dev/null)" ] && had=yes
t0=$(now); cached=$(scripts/wine-prefix-x86.sh); t1=$(now)
fig "prepared prefix (cache had one: $had): $(secs "$t0" "$t1") s"
export WINEPREFIX=$PWD/$out/prefix WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
/usr/lib/wine/wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
# Hard links for the files Wine only reads; real copies of the registry it writes.
t0=$(now)
cp -al "$cached" "$WINEPREFIX"
for f in "$WINEPREFIX"/*.reg; do cp --remove-destination "$cached/$(basename "$f")" "$f"; done
t1=$(now)
fig "copy of the prefix ($(du -sh "$cached" | cut -f1), hard links): $(secs "$t0" "$t1") s"
i686-w64-mingw32-gcc -O2 -o "$out/hello32.exe" tests/x86/hello.c
x86_64-w64-mingw32-gcc -O2 -o "$out/hello64.exe" tests/x86/hello.c
i686-w64-mingw32-gcc -O2 -o "$out/window32.exe" tests/x86/window.c -lcomctl32
# One wineserver for every start below, as a test stage would keep it.
/usr/lib/wine/wineserver -p
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
t0=$(now); /usr/lib/wine/wine64 "$out/hello64.exe"; t1=$(now)
fig "64-bit start, first (wineserver and services): $(secs "$t0" "$t1") s"
t0=$(now); /usr/lib/wine/wine64 "$out/hello64.exe"; t1=$(now)
fig "64-bit start, warm: $(secs "$t0" "$t1") s"
# qemu's default address space leaves no room for Wine's shared user data page. Wine's start
# searches the reserved space many times: the smaller, the faster (0x80000000 is too small).
for va in ${ZEV_QEMU_RESERVED_VA:-0x81000000 0xffff0000}; do
  for i in $(seq "$runs"); do
    t0=$(now); QEMU_RESERVED_VA=$va /usr/lib/wine/wine "$out/hello32.exe"; t1=$(now)
    fig "32-bit start $i under qemu-i386, QEMU_RESERVED_VA=$va: $(secs "$t0" "$t1") s"
  done
  # With an X server (run under xvfb-run): a 32-bit program that opens windows.
  if [ -n "${DISPLAY:-}" ]; then
    t0=$(now); QEMU_RESERVED_VA=$va /usr/lib/wine/wine "$out/window32.exe"; t1=$(now)
    fig "32-bit start with windows and common controls, QEMU_RESERVED_VA=$va: $(secs "$t0" "$t1") s"
  fi
done
echo
echo "== figures ($(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
printf '%s\n' "${figures[@]}"
