#!/usr/bin/env bash
# The packages, tested the way users meet them: scripts/package.sh signs with a throwaway
# certificate made here, then the Debian packages are checked and run unpacked
# (packaging/tests/deb_test.sh), both Windows Installer packages are looked into
# (architecture, signatures: msi_contents_test.sh), and each package is installed, used,
# upgraded and removed under Wine in a scratch prefix (msi_test.sh; the x86 one's programs run
# by Wine's 32-bit side under qemu-i386; on DISPLAY when set, else on a private Xvfb).
# Never installs anything into this machine's own package set.
set -euo pipefail
cd "$(dirname "$0")/.."
keys=$(mktemp -d)
trap 'rm -rf "$keys"' EXIT
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$keys/key.pem" -out "$keys/cert.pem" -days 2 \
  -subj "/CN=KorvaDelin throwaway test signing" -addext "extendedKeyUsage=codeSigning" \
  -addext "keyUsage=digitalSignature" 2>/dev/null
ZEV_SIGN_CERT=$keys/cert.pem ZEV_SIGN_KEY=$keys/key.pem scripts/package.sh
version=$(build/native/tools/zevctl/zevctl --version | awk '{print $2}')
packaging/tests/deb_test.sh build/packages build/native
for arch in x64 x86; do
  packaging/tests/msi_contents_test.sh "build/packages/KorvaDelin-$version-$arch.msi" "$keys/cert.pem"
done
packaging/tests/msi_test.sh "build/packages/KorvaDelin-$version-x64.msi" build/mingw64
# The x86 package's own zev80ui-host.exe reads its plug-in's version page.
cmake --build --preset mingw32 --target zev80ui-host >/dev/null
packaging/tests/msi_test.sh "build/packages/KorvaDelin-$version-x86.msi" build/mingw32 build/mingw64
