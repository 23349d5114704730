#!/usr/bin/env bash
# Pictures of every window the accessibility check opens (ZEVNavi, ZEVNotify, the plug-in's
# pages, their message boxes) at 200 % (192 dpi on a 3840x2160 screen) and in the
# high-contrast black scheme (at 96 dpi), in Japanese, Chinese and English: PNG files in
# build/screenshots/a11y/200 and build/screenshots/a11y/high-contrast, the check's reports
# beside them. Not part of the test run; look at the pictures after a change to a window.
# Binds 127.0.0.87: run it in a network namespace of its own, e.g.
#   unshare -n sh -c 'ip link set lo up; scripts/a11y-screenshots.sh'
# Needs the mingw64 build (a11y_check and the programs) and scripts/deps.sh shots.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh shots
b=build/mingw64
check=$b/tools/a11ycheck/a11y_check.exe
for f in "$check" "$b/bin/ZEVNavi.exe" "$b/bin/ZEVNotify.exe" "$b/oemui/zev80ui_test.dll"; do
  [ -e "$f" ] || { echo "missing $f: cmake --build --preset mingw64 --target a11y_check" >&2; exit 1; }
done
out=build/screenshots/a11y
rm -rf "$out/200" "$out/high-contrast"
mkdir -p "$out/200" "$out/high-contrast"
rc=0
tools/a11ycheck/run.sh "$check" "$b/bin" "$b/oemui/zev80ui_test.dll" --dpis 192 \
  --shots "$out/200" --report "$out/200/report.md" || rc=1
tools/a11ycheck/run.sh "$check" "$b/bin" "$b/oemui/zev80ui_test.dll" --dpis 96 --contrast high \
  --shots "$out/high-contrast" --report "$out/high-contrast/report.md" || rc=1
echo "pictures in $out/200 and $out/high-contrast"
exit $rc
