#!/usr/bin/env bash
# One Windows Installer package from what `cmake --install --component` stages out of a
# mingw-w64 build: components Programs, DriverUI, Runtime and Development into the program
# folder (INSTALLDIR), Settings below %ALLUSERSPROFILE% (CommonAppDataFolder). wixl-heat lists
# the staged files; KorvaDelin.wxs adds the shortcuts, the Run entry and the upgrade rules.
# Every program and library is signed before it is packed, and the package after (packaging/
# sign.sh: only when a certificate is given).
# Usage: build-msi.sh BUILD_DIR x64|x86 VERSION OUT.msi
set -euo pipefail
build=$1 arch=$2 version=$3 out=$4
here=$(cd "$(dirname "$0")" && pwd)
case $arch in
  x64) win64=yes ;;
  x86) win64=no ;;
  *) echo "build-msi.sh: architecture x64 or x86, not $arch" >&2; exit 2 ;;
esac
work=$(mktemp -d "${TMPDIR:-/tmp}/zev-msi.XXXXXX")
trap 'rm -rf "$work"' EXIT
for c in Programs DriverUI Runtime Development; do
  cmake --install "$build" --prefix "$work/program" --component $c >/dev/null
done
cmake --install "$build" --prefix "$work/settings" --component Settings >/dev/null
find "$work/program" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0 | xargs -0 -r "$here/../sign.sh"

# Sorted, so that the same tree gives the same database.
heat() {  # heat DIR GROUP DIRECTORY-REF VAR
  (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) |
    wixl-heat -p "" --var "var.$4" --component-group "$2" --directory-ref "$3" --win64
}
heat "$work/program" ProgramFiles INSTALLDIR ProgramDir >"$work/program.wxs"
heat "$work/settings" SettingsFiles CommonAppDataFolder SettingsDir >"$work/settings.wxs"
mkdir -p "$(dirname "$out")"
out=$(realpath "$out")
# wixl takes the files' sources relative to the folder it runs in.
(cd "$work" && wixl -a "$arch" -D Arch="$arch" -D Win64=$win64 -D Version="$version" \
  -D ProgramDir=program -D SettingsDir=settings \
  -o "$out.tmp" "$here/KorvaDelin.wxs" program.wxs settings.wxs)
"$here/../sign.sh" "$out.tmp"
mv "$out.tmp" "$out"
