#!/usr/bin/env bash
# Installs the Debian packages a job needs, only when some are missing.
# Usage: scripts/deps.sh demo|test|shots
#   demo   what the demo builds and runs
#   test   everything scripts/test.sh needs (cross compilers, Wine, an X server for the
#          window tests, fonts with the metrics of the Windows UI fonts for the accessibility
#          check, a session bus for desktop notifications, CUPS, the packaging tools)
#   shots  test, plus what scripts/screenshots.sh needs (fonts, locales, ImageMagick)
#   x86    test, plus Wine's 32-bit side under qemu-i386 (the x86 suite, tests/x86)
set -euo pipefail
job=${1:-test}

common=(cmake ninja-build ccache g++ pkg-config libgtest-dev googletest
        nlohmann-json3-dev libcli11-dev libcups2-dev libnotify-dev
        libopencv-dev librapidxml-dev binutils-mingw-w64-x86-64)
test_only=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64-i686
           libz-mingw-w64-dev dpkg-dev nasm xz-utils
           wine64 libwine clang libclang-rt-14-dev libbenchmark-dev
           cups-daemon cups-client cups cups-filters cups-ipp-utils
           xvfb xauth dbus-daemon dbus-bin locales
           msitools wixl lintian osslsigncode openssl
           fonts-ipafont-gothic fonts-wqy-microhei fonts-dejavu-core)
x86_only=(qemu-user-static wine32:i386)
shots_only=(imagemagick fonts-noto-cjk fonts-dejavu-core xdotool)

pkgs=("${common[@]}")
case "$job" in
  test) pkgs+=("${test_only[@]}") ;;
  shots) pkgs+=("${test_only[@]}" "${shots_only[@]}") ;;
  x86) pkgs+=("${test_only[@]}" "${x86_only[@]}") ;;
esac

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  # Wine's 32-bit side comes from Debian's i386 packages.
  case " ${missing[*]} " in
    *:i386\ *) dpkg --print-foreign-architectures | grep -qx i386 || $SUDO dpkg --add-architecture i386 ;;
  esac
  # Wait for another install to finish rather than fail on the dpkg lock.
  lock=(-o DPkg::Lock::Timeout=900)
  $SUDO apt-get "${lock[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get "${lock[@]}" install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi

# The Japanese and Chinese locales, so that Wine and the native programs can be run in the
# users' UI languages.
if [ "$job" != demo ]; then
  wanted=(ja_JP.UTF-8 zh_CN.UTF-8 zh_TW.UTF-8)
  have=$(locale -a 2>/dev/null | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
  gen=()
  for l in "${wanted[@]}"; do
    key=$(echo "$l" | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
    echo "$have" | grep -qx "$key" || gen+=("$l")
  done
  if [ ${#gen[@]} -gt 0 ]; then
    SUDO=; [ "$(id -u)" -ne 0 ] && SUDO=sudo
    for l in "${gen[@]}"; do
      grep -q "^$l UTF-8" /etc/locale.gen 2>/dev/null || echo "$l UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
    done
    $SUDO locale-gen >/dev/null
  fi
fi

# The kernel may run no 32-bit programs: Wine's 32-bit side then runs under qemu-i386. The
# script does only what is missing and asks for root only then; where an administrator
# disabled the entry it stays disabled, and the x86 stage of the test command fails saying so.
if [ "$job" = x86 ]; then
  "$(dirname "$0")/binfmt-i386.sh" || echo "deps.sh: Wine's 32-bit side cannot run here (above)" >&2
fi
