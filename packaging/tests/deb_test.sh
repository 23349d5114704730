#!/usr/bin/env bash
# The Debian packages as a user meets them, without installing them into this machine:
# lintian finds no error, apt would accept them here, their contents unpacked into a scratch
# folder run (zevctl --version, a conversion through the packaged library, the same picture as
# the build tree's zevctl makes), and a program builds against the unpacked development package
# with pkg-config and with find_package and runs.
# Usage: deb_test.sh PACKAGES_DIR NATIVE_BUILD_DIR
set -u
pkgs=$(cd "$1" && pwd) build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
version=$("$build/tools/zevctl/zevctl" --version | awk '{print $2}')
arch=$(dpkg --print-architecture)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fails=0
ok() { echo "ok   $*"; }
fail() { echo "FAIL $*"; fails=$((fails + 1)); }
check() {  # check NAME COMMAND...
  local name=$1; shift
  if "$@" >"$tmp/out" 2>&1; then ok "$name"; else fail "$name"; tail -5 "$tmp/out"; fi
}

debs=()
for p in korvadelin-tools libgrapheltor1 libgrapheltor-dev; do
  deb=$pkgs/${p}_${version}_${arch}.deb
  if [ -f "$deb" ]; then debs+=("$deb"); else fail "no package $deb"; fi
done
[ ${#debs[@]} = 3 ] || { echo "$fails failed"; exit 1; }

lintian --tag-display-limit 0 "${debs[@]}" >"$tmp/lintian" 2>&1
if grep -q '^E:' "$tmp/lintian"; then fail "lintian reports errors"; grep '^E:' "$tmp/lintian"; else ok "lintian: no error ($(grep -c '^W:' "$tmp/lintian") warnings)"; fi

# What apt would do with them here: a simulation changes nothing.
if [ "$(id -u)" = 0 ]; then
  check "apt accepts the three packages (simulated)" apt-get -s -qq install "${debs[@]}"
fi

# Names, places and links as the packages declare them.
dpkg-deb -f "$pkgs/korvadelin-tools_${version}_${arch}.deb" Depends >"$tmp/dep"
grep -q "libgrapheltor1 (= $version)" "$tmp/dep" && ok "the tools depend on this version of the library" ||
  fail "tools' Depends: $(cat "$tmp/dep")"
root=$tmp/root
for d in "${debs[@]}"; do dpkg-deb -x "$d" "$root"; done
for f in usr/bin/zevctl usr/bin/zevsim usr/lib/cups/backend/korvadelin usr/share/ppd/korvadelin/KorvaDelin.ppd \
         usr/share/korvadelin/scripts/AddPrinterPort.sh usr/share/korvadelin/scripts/AddPrinterName_net.sh \
         usr/lib/systemd/user/zevctl-watch.service usr/include/grapheltor.h usr/lib/pkgconfig/grapheltor.pc \
         usr/lib/cmake/Grapheltor/GrapheltorConfig.cmake; do
  [ -e "$root/$f" ] || fail "missing /$f"
done
soname=$(objdump -p "$root"/usr/lib/libgrapheltor.so.1.* | awk '/SONAME/{print $2}')
[ "$soname" = libgrapheltor.so.1 ] && ok "the library's SONAME is libgrapheltor.so.1" || fail "SONAME '$soname'"
[ "$(readlink "$root/usr/lib/libgrapheltor.so")" = libgrapheltor.so.1 ] || fail "libgrapheltor.so does not link to the SONAME"
# CUPS runs a backend only when root owns it and nobody else may write it; 0755 runs it as lp.
dpkg-deb -c "$pkgs/korvadelin-tools_${version}_${arch}.deb" >"$tmp/contents"
grep -q '^-rwxr-xr-x root/root .* ./usr/lib/cups/backend/korvadelin$' "$tmp/contents" &&
  ok "the CUPS backend: root's, mode 0755" || fail "the CUPS backend's owner or mode"
if dpkg-deb -c "$pkgs/korvadelin-tools_${version}_${arch}.deb" | grep -q 'etc/systemd'; then
  fail "the user unit is enabled by the package"
fi

# The unpacked programs with the unpacked library.
export LD_LIBRARY_PATH=$root/usr/lib
[ "$("$root/usr/bin/zevctl" --version)" = "zevctl $version" ] && ok "zevctl --version: $version" ||
  fail "zevctl --version: $("$root/usr/bin/zevctl" --version 2>&1)"
ldd "$root/usr/bin/zevctl" | grep -q "$root/usr/lib/libgrapheltor.so.1" && ok "zevctl loads the packaged library" ||
  fail "zevctl loads $(ldd "$root/usr/bin/zevctl" | grep grapheltor)"
"$root/usr/bin/zevsim" --help >/dev/null 2>&1 && ok "zevsim --help" || fail "zevsim --help"
[ "$("$root/usr/lib/cups/backend/korvadelin")" = 'network korvadelin "KorvaDelin" "KorvaDelin printer with its status (korvadelin://HOST)"' ] &&
  ok "the backend lists itself" || fail "the backend's device line: $("$root/usr/lib/cups/backend/korvadelin" 2>&1)"

mkdir -p "$tmp/sys/System32"
cp "$root/usr/share/grapheltor/samples/Grapheltor1.xml" "$tmp/sys/System32/"
picture=$root/usr/share/grapheltor/samples/drawing.png
(cd "$tmp" && SystemRoot=$tmp/sys "$root/usr/bin/zevctl" convert --settings 1 "$picture" packaged.bmp) >"$tmp/out" 2>&1 ||
  { fail "packaged zevctl convert"; cat "$tmp/out"; }
(cd "$tmp" && SystemRoot=$tmp/sys LD_LIBRARY_PATH= "$build/tools/zevctl/zevctl" convert --settings 1 "$picture" built.bmp) >/dev/null 2>&1
if [ -s "$tmp/packaged.bmp" ] && cmp -s "$tmp/packaged.bmp" "$tmp/built.bmp"; then
  ok "a conversion through the packaged library gives the build tree's picture"
else
  fail "the packaged conversion differs from the build tree's"
fi

# A caller of the library, built against the unpacked development package both ways.
cat >"$tmp/caller.c" <<'C'
#include <grapheltor.h>
#include <stdio.h>
#include <string.h>
/* caller PICTURE OUT.bmp: converts with the settings file beside the program. */
int main(int argc, char** argv) {
  void* h = 0;
  void* bmp = 0;
  unsigned size;
  FILE* f;
  if (argc != 3 || OpenConverter(&h, 1, GRAPHELTOR_OPEN_EXE_FOLDER) != GRAPHELTOR_STATUS_SUCCESS) return 1;
  if (ReadImageFileA(h, argv[1]) != GRAPHELTOR_STATUS_SUCCESS) return 2;
  if (GetGrayScaleBitmap(h, &bmp, 0) != GRAPHELTOR_STATUS_SUCCESS || !bmp) return 3;
  memcpy(&size, (const char*)bmp + 2, 4);
  f = fopen(argv[2], "wb");
  if (!f || fwrite(bmp, 1, size, f) != size) return 4;
  fclose(f);
  CloseConverter(&h);
  return 0;
}
C
mkdir -p "$tmp/pc" "$tmp/cm"
cp "$root/usr/share/grapheltor/samples/Grapheltor1.xml" "$tmp/pc/"
cp "$root/usr/share/grapheltor/samples/Grapheltor1.xml" "$tmp/cm/"
export PKG_CONFIG_PATH=$root/usr/lib/pkgconfig
# shellcheck disable=SC2046
if cc -o "$tmp/pc/caller" "$tmp/caller.c" $(pkg-config --cflags --libs grapheltor) >"$tmp/out" 2>&1 &&
   (cd "$tmp/pc" && ./caller "$picture" out.bmp) && cmp -s "$tmp/pc/out.bmp" "$tmp/built.bmp"; then
  ok "pkg-config grapheltor: a caller links, runs and converts"
else
  fail "pkg-config grapheltor caller"; cat "$tmp/out"
fi
cat >"$tmp/CMakeLists.txt" <<'CM'
cmake_minimum_required(VERSION 3.16)
project(caller C)
find_package(Grapheltor REQUIRED)
add_executable(caller caller.c)
target_link_libraries(caller PRIVATE Grapheltor::grapheltor)
CM
if cmake -S "$tmp" -B "$tmp/cmbuild" -DCMAKE_PREFIX_PATH="$root/usr" >"$tmp/out" 2>&1 &&
   cmake --build "$tmp/cmbuild" >>"$tmp/out" 2>&1 && cp "$tmp/cmbuild/caller" "$tmp/cm/" &&
   (cd "$tmp/cm" && ./caller "$picture" out.bmp) && cmp -s "$tmp/cm/out.bmp" "$tmp/built.bmp"; then
  ok "find_package(Grapheltor): a caller links, runs and converts"
else
  fail "find_package(Grapheltor) caller"; tail -20 "$tmp/out"
fi
grep -q "$root/usr/include" "$tmp/cmbuild/CMakeFiles/caller.dir/flags.make" 2>/dev/null ||
  fail "the CMake package does not point into the unpacked tree"

echo "$fails failed"
[ "$fails" = 0 ]
