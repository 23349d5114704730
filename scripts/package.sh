#!/usr/bin/env bash
# Builds what the packages need and writes them into build/packages/:
#   KorvaDelin-<version>-x64.msi, KorvaDelin-<version>-x86.msi   (Windows Installer, wixl)
#   korvadelin-tools, libgrapheltor1, libgrapheltor-dev _<version>_<arch>.deb
# <version> is the project's one version (zevctl --version). Every package is made from what
# `cmake --install --component` stages out of the build trees build/native, build/mingw64 and
# build/mingw32 (the ones scripts/test.sh builds); packaging/CMakeLists.txt lists the components.
# Signing: with ZEV_SIGN_CERT and ZEV_SIGN_KEY naming a PEM certificate and key
# (ZEV_SIGN_PASS_FILE: the key's pass phrase), every Windows program and library packed and both
# Windows Installer packages are signed with osslsigncode; without them nothing is signed.
# Usage: scripts/package.sh [deb] [x64] [x86]      (default: all three kinds)
set -euo pipefail
cd "$(dirname "$0")/.."
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(deb x64 x86)
for k in "${kinds[@]}"; do
  case $k in deb | x64 | x86) ;; *) echo "usage: scripts/package.sh [deb] [x64] [x86]" >&2; exit 2 ;; esac
done
want() { [[ " ${kinds[*]} " == *" $1 "* ]]; }
scripts/deps.sh test
jobs=$(nproc)
out=build/packages
mkdir -p "$out"

# The native build gives the version and the Debian packages.
cmake --preset native >/dev/null
cmake --build --preset native -j"$jobs" --target zevctl zevsim korvadelin_backend grapheltor zev_manpages
version=$(build/native/tools/zevctl/zevctl --version | awk '{print $2}')
echo "version $version"

if [ -n "${ZEV_SIGN_CERT:-}" ] && [ -n "${ZEV_SIGN_KEY:-}" ]; then
  echo "signing with $ZEV_SIGN_CERT"
elif want x64 || want x86; then
  echo "not signing: ZEV_SIGN_CERT and ZEV_SIGN_KEY name no certificate and key"
fi

if want deb; then
  rm -f "$out"/*_"$version"_*.deb
  packaging/debian/build-debs.sh build/native "$version" "$out"
fi

# The Windows targets that the packages hold (packaging/CMakeLists.txt).
windows_targets=(ZEVNotify ZEVNavi ZEVNotify_CN ZEVNotify_EN ZEVNavi_CN ZEVNavi_EN ZEVSetup_CN
                 zev_navi_scripts zev80ui grapheltor zev_default_settings)
if want x64 || want x86; then
  scripts/opencv-mingw.sh
fi
for arch in x64 x86; do
  want $arch || continue
  preset=mingw64; [ $arch = x86 ] && preset=mingw32
  cmake --preset $preset >/dev/null
  cmake --build --preset $preset -j"$jobs" --target "${windows_targets[@]}"
  msi=$out/KorvaDelin-$version-$arch.msi
  packaging/wix/build-msi.sh build/$preset $arch "$version" "$msi"
  echo "$msi"
done
