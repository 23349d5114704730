#!/usr/bin/env bash
# Every test: native build and CTest, the same tests under ASan/UBSan, the fuzz targets for a
# bounded time, the Windows x86_64 build with its tests under wine64, the Windows x86 build with
# its suite under Wine's 32-bit side (qemu-i386), and the packages, built and installed.
# The Windows builds take OpenCV from scripts/opencv-mingw.sh (built once, then cached).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh x86
jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1

# Each stage's time, printed as it ends and together at the end.
times=() stage= stage_start=$SECONDS
step() {
  [ -n "$stage" ] && times+=("$(printf '%5d s  %s' $((SECONDS - stage_start)) "$stage")")
  stage=$* stage_start=$SECONDS
  echo; echo "=== $*"
}

# Two long preparations that no Linux stage needs start now, at the lowest priority, so that
# they take what the Linux stages leave idle: OpenCV for the Windows targets (from an empty
# cache the longest single step) and the x86 Wine prefix. Their stages below wait for them.
mkdir -p build/prep
bg_pids=()
background() {  # LOG COMMAND...: COMMAND in a process group of its own, output into LOG
  # A new session is a scheduling group of its own where the kernel groups by session
  # (autogroup), and groups share the cores equally whatever their nice value: the group's
  # own nice value is lowered too.
  setsid bash -c 'echo 19 >/proc/self/autogroup 2>/dev/null; exec nice -n 19 "$@"' bg "${@:2}" \
    >"$1" 2>&1 &
  bg_pids+=($!)
}
background build/prep/opencv-mingw.log scripts/opencv-mingw.sh
opencv_pid=$!
background build/prep/wine-prefix-x86.log scripts/wine-prefix-x86.sh
prefix_pid=$!
# On the way out, whatever is still running in the background stops; the exit code stays ours.
stop_background() {
  local rc=$? p
  for p in "${bg_pids[@]}"; do kill -- -"$p" 2>/dev/null || true; done
  return $rc
}
trap stop_background EXIT
# wait_for PID LOG WHAT: the background step's output, and its failure as the stage's.
wait_for() {
  local rc=0
  wait "$1" || rc=$?
  cat "$2"
  [ $rc = 0 ] || { echo "$3 failed (exit $rc; log $2)"; exit 1; }
}

step "native build and tests"
cmake --preset native >/dev/null
cmake --build --preset native -j"$jobs"
ctest --preset native -j"$jobs"

step "ASan/UBSan build and tests"
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --preset asan -j"$jobs"

step "ThreadSanitizer: the image conversion's band threads"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j"$jobs"
ctest --preset tsan -j"$jobs"

step "fuzz targets (bounded)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$jobs" --target fuzzers
if [ -n "$(ctest --test-dir build/fuzz -N | grep -E 'Test +#')" ]; then
  ctest --test-dir build/fuzz -j"$jobs" --output-on-failure
fi

step "OpenCV for the Windows targets (from Debian's sources; cached): waiting for the background build"
wait_for $opencv_pid build/prep/opencv-mingw.log "scripts/opencv-mingw.sh"

step "Windows x86_64 build and tests under wine64"
export ZEV_WINEPREFIX=${ZEV_WINEPREFIX:-$PWD/build/wineprefix}
cmake --preset mingw64 >/dev/null
cmake --build --preset mingw64 -j"$jobs"
# One X server for the whole stage: the window tests need it, and Wine's desktop process keeps
# the display of whichever test starts it first. One wineserver for the whole stage too, kept
# running between test processes. Each executable runs its cases in one Wine process; twice as
# many CTest slots as cores, since the per-case tests only read results.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -e
  scripts/wine-prefix.sh
  WINEPREFIX=$ZEV_WINEPREFIX /usr/lib/wine/wineserver -p
  rc=0
  ctest --preset mingw64 -j"$(($1 * 2))" || rc=$?
  WINEPREFIX=$ZEV_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
  exit $rc' wine-stage "$jobs"

step "Windows x86 build and the x86 suite under Wine's 32-bit side (qemu-i386)"
# The scripts that prepare this machine for it, with stand-ins (seconds); then whether i386
# programs run here at all (binfmt-i386.sh says why not, and changes nothing it need not).
scripts/tests/binfmt_i386_test.sh
scripts/tests/wine_prefix_x86_test.sh
scripts/binfmt-i386.sh
# The deliverables and the suite's own caller; the packages stage builds the rest it packs.
wait_for $prefix_pid build/prep/wine-prefix-x86.log "scripts/wine-prefix-x86.sh"
cmake --preset mingw32 >/dev/null
cmake --build --preset mingw32 -j"$jobs" --target x86_caller grapheltor ZEVNotify ZEVNotify_EN \
  ZEVNotify_CN ZEVNavi ZEVNavi_EN ZEVNavi_CN ZEVSetup_CN zev80ui zev80ui_test zev80ui-host
tests/x86/run.sh build/mingw32 build/native

step "Packages: Debian and Windows Installer (x64, x86), signed with a throwaway certificate; both installed under Wine"
scripts/package-test.sh

step "Grapheltor.dll exports, x64 and x86"
grapheltor/tests/dll_exports_check.sh grapheltor/src/grapheltor.def \
  build/mingw64/grapheltor/Grapheltor.dll build/mingw32/grapheltor/Grapheltor.dll

step "README commands (everything they use is built by now)"
scripts/readme_check.sh

step done
printf '%s\n' "${times[@]}"
echo "all test stages passed in $SECONDS s"
