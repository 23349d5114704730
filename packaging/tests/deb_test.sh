#!/usr/bin/env bash
# The Debian packages as a user meets them, without installing them into this machine:
# lintian passes them (no error, no warning; each warning kept on purpose is overridden with
# its reason), each package holds exactly its own files with the right owner and mode, each
# package with a program or library depends on the package of every library it links, a
# failing dpkg-shlibdeps fails the build, apt would accept them here, and each package is
# unpacked into a root of its own with only what it depends on: the tools run (zevctl
# --version, a conversion through the packaged library that gives the build tree's picture),
# the installed zevctl takes its registration scripts only from its installation, and a
# program builds against the development package with pkg-config and with find_package.
# Usage: deb_test.sh PACKAGES_DIR NATIVE_BUILD_DIR
set -u
pkgs=$(cd "$1" && pwd) build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
debian=$(cd "$here/../debian" && pwd)
version=$("$build/tools/zevctl/zevctl" --version | awk '{print $2}')
arch=$(dpkg --print-architecture)
triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fails=0
ok() { echo "ok   $*"; }
fail() { echo "FAIL $*"; fails=$((fails + 1)); }
check() {  # check NAME COMMAND...
  local name=$1; shift
  if "$@" >"$tmp/out" 2>&1; then ok "$name"; else fail "$name"; tail -5 "$tmp/out"; fi
}

packages=(korvadelin-tools libgrapheltor1 libgrapheltor-dev)
declare -A deb
for p in "${packages[@]}"; do
  deb[$p]=$pkgs/${p}_${version}_${arch}.deb
  [ -f "${deb[$p]}" ] || fail "no package ${deb[$p]}"
done
[ $fails = 0 ] || { echo "$fails failed"; exit 1; }

# ---- lintian: its own verdict counts, and a warning fails as an error does ----
if ! command -v lintian >/dev/null; then
  fail "lintian is not installed (scripts/deps.sh test)"
elif lintian --fail-on error,warning --tag-display-limit 0 "${deb[@]}" >"$tmp/lintian" 2>"$tmp/lintian.err"; then
  ok "lintian: no error and no warning"
else
  fail "lintian (exit $?):"; grep -E '^[EW]:' "$tmp/lintian" | sed 's/^/  /'; grep -v 'root privileges' "$tmp/lintian.err" | sed 's/^/  /'
fi
# Each override is kept on purpose: the comment above it says why.
for f in "$debian"/*.lintian-overrides; do
  [ -e "$f" ] || continue
  p=$(basename "$f" .lintian-overrides)
  bad=$(awk '/^#/ { reason = 1; next } /^[ \t]*$/ { reason = 0; next } !reason { print FILENAME ":" FNR ": " $0 }' "$f")
  [ -z "$bad" ] && ok "each lintian override of $p says why" || { fail "overrides without a reason:"; echo "$bad"; }
  dpkg-deb --fsys-tarfile "${deb[$p]}" | tar -xO "./usr/share/lintian/overrides/$p" 2>/dev/null | cmp -s - "$f" ||
    fail "$p does not carry its lintian overrides"
done

# ---- each package's own files, owner and mode ----
# PATH MODE, one a line; every package also holds its copyright and changelog. CUPS runs its
# backend only when root owns it and nobody else may write it; 0755 runs it as lp.
expected() {
  case $1 in
    korvadelin-tools)
      printf '%s\n' "usr/bin/zevctl 755" "usr/bin/zevsim 755" "usr/lib/systemd/user/zevctl-watch.service 644" \
        "usr/share/korvadelin/scripts/AddPrinterName_net.sh 755" "usr/share/korvadelin/scripts/AddPrinterPort.sh 755" \
        "usr/share/korvadelin/scripts/KorvaDelin.ppd 644" "usr/share/man/man1/zevctl.1.gz 644" \
        "usr/share/man/man1/zevsim.1.gz 644" "usr/share/ppd/korvadelin/KorvaDelin.ppd 644"
      [ -e "$debian/korvadelin-tools.lintian-overrides" ] && echo "usr/share/lintian/overrides/korvadelin-tools 644"
      echo "usr/lib/cups/backend/korvadelin 755" ;;
    libgrapheltor1)
      printf '%s\n' "usr/lib/libgrapheltor.so.1 link" "usr/lib/libgrapheltor.so.1.0.0 644" ;;
    libgrapheltor-dev)
      printf '%s\n' "usr/include/grapheltor.h 644" "usr/lib/libgrapheltor.so link" \
        "usr/lib/$triplet/pkgconfig/grapheltor.pc 644" "usr/lib/cmake/Grapheltor/GrapheltorConfig.cmake 644" \
        "usr/lib/cmake/Grapheltor/GrapheltorConfigVersion.cmake 644" \
        "usr/lib/cmake/Grapheltor/GrapheltorTargets-relwithdebinfo.cmake 644" \
        "usr/lib/cmake/Grapheltor/GrapheltorTargets.cmake 644" "usr/share/grapheltor/samples/Grapheltor1.xml 644" \
        "usr/share/grapheltor/samples/drawing.png 644" ;;
  esac
  printf '%s\n' "usr/share/doc/$1/changelog.gz 644" "usr/share/doc/$1/copyright 644"
}
octal() {  # -rwxr-xr-x -> 755
  local m=$1 o=0 i bit
  [ "${m:0:1}" = l ] && { echo link; return; }
  for i in $(seq 1 9); do
    bit=0; [ "${m:$i:1}" != - ] && bit=1
    o=$((o * 2 + bit))
  done
  printf '%o\n' $o
}
for p in "${packages[@]}"; do
  expected "$p" | LC_ALL=C sort >"$tmp/$p.expected"
  dpkg-deb -c "${deb[$p]}" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | while read -r mode owner path; do
    [ "$owner" = root/root ] || echo "OWNER $path $owner"
    echo "${path#./} $(octal "$mode")"
  done | LC_ALL=C sort >"$tmp/$p.got"
  if cmp -s "$tmp/$p.expected" "$tmp/$p.got"; then
    ok "$p holds exactly its own $(wc -l <"$tmp/$p.got") files, owned by root, with their modes"
  else
    fail "$p's files (- expected, + packed):"; diff "$tmp/$p.expected" "$tmp/$p.got" | grep '^[<>]' | sed 's/^</  -/; s/^>/  +/'
  fi
  dpkg-deb -c "${deb[$p]}" | awk '$1 ~ /^d/ && ($1 != "drwxr-xr-x" || $2 != "root/root") { print "  " $0 }' >"$tmp/dirs"
  [ -s "$tmp/dirs" ] && { fail "$p's folders must be root's, mode 755:"; cat "$tmp/dirs"; }
done

# ---- each package with a program or library depends on the package of each library it links ----
ldconfig -p >"$tmp/ldcache"
# The package holding this machine's copy of each library: "LIBRARY PACKAGE" lines, from one
# look into the loader's cache and one dpkg -S.
owners() {  # owners LIBRARY...
  local lib path alias
  : >"$tmp/paths"
  for lib in "$@"; do
    if [ "$lib" = libgrapheltor.so.1 ]; then echo "$lib libgrapheltor1"; continue; fi
    path=$(awk -v l="$lib" '$1 == l { print $NF; exit }' "$tmp/ldcache")
    [ -n "$path" ] || { echo "$lib ?"; continue; }
    # dpkg knows a file by the path its package gave it: the cache's, the link's end, or the
    # other side of a merged /usr.
    for alias in "$path" "$(readlink -f "$path")" "${path#/usr}" "/usr${path#/usr}"; do echo "$alias $lib"; done >>"$tmp/paths"
  done
  [ -s "$tmp/paths" ] || return 0
  # shellcheck disable=SC2046
  dpkg -S $(cut -d' ' -f1 "$tmp/paths" | sort -u) 2>/dev/null | sed 's/: /\t/' | while IFS=$'\t' read -r pkg path; do
    awk -v p="$path" -v k="${pkg%%:*}" '$1 == p { print $2, k }' "$tmp/paths"
  done | sort -u
}
for p in "${packages[@]}"; do
  root=$tmp/elf-$p
  dpkg-deb -x "${deb[$p]}" "$root"
  depends=$(dpkg-deb -f "${deb[$p]}" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
  elves=()
  while IFS= read -r -d '' f; do file -b "$f" | grep -q '^ELF' && elves+=("$f"); done < <(find "$root" -type f -print0)
  [ ${#elves[@]} -gt 0 ] || continue
  # shellcheck disable=SC2046
  needed=$(for f in "${elves[@]}"; do objdump -p "$f" | awk '/NEEDED/ { print $2 }'; done | sort -u)
  # shellcheck disable=SC2086
  owners $needed >"$tmp/owners"
  missing=
  for lib in $needed; do
    pkg=$(awk -v l="$lib" '$1 == l { print $2; exit }' "$tmp/owners")
    [ -n "$pkg" ] && echo "$depends" | grep -qx "$pkg" || missing="$missing $lib:${pkg:-?}"
  done
  [ -z "$missing" ] && ok "$p depends on the packages of all $(echo "$needed" | wc -w) libraries its ${#elves[@]} programs and libraries link" ||
    fail "$p does not depend on:$missing (Depends: $(dpkg-deb -f "${deb[$p]}" Depends))"
done
dpkg-deb -f "${deb[korvadelin-tools]}" Depends | grep -q "libgrapheltor1 (= $version)" &&
  ok "the tools depend on this version of the library" || fail "tools' Depends: $(dpkg-deb -f "${deb[korvadelin-tools]}" Depends)"

# ---- a failing dpkg-shlibdeps fails the build: no package comes without its Depends ----
# Both at once: each stages and strips all three packages before it asks for Depends.
outcomes=("exit 2" "exit 0")
for i in 0 1; do
  mkdir -p "$tmp/fake-bin$i"
  printf '#!/bin/sh\necho "dpkg-shlibdeps: error: a stand-in that fails" >&2\n%s\n' "${outcomes[$i]}" >"$tmp/fake-bin$i/dpkg-shlibdeps"
  chmod +x "$tmp/fake-bin$i/dpkg-shlibdeps"
  PATH=$tmp/fake-bin$i:$PATH "$debian/build-debs.sh" "$build" "$version" "$tmp/fake-out$i" >"$tmp/fake$i.log" 2>&1 &
  builds[$i]=$!
done
for i in 0 1; do
  if wait "${builds[$i]}"; then
    fail "a dpkg-shlibdeps that says nothing and does \"${outcomes[$i]}\" still gave packages: $(ls "$tmp/fake-out$i" 2>/dev/null | tr '\n' ' ')"
  elif [ -n "$(ls "$tmp/fake-out$i" 2>/dev/null)" ]; then
    fail "packages left after the failed build: $(ls "$tmp/fake-out$i")"
  else
    ok "a dpkg-shlibdeps that does \"${outcomes[$i]}\" without Depends fails the build, no package made"
  fi
done

# What apt would do with them here: a simulation changes nothing.
if [ "$(id -u)" = 0 ]; then
  check "apt accepts the three packages (simulated)" apt-get -s -qq install "${deb[@]}"
fi
if dpkg-deb -c "${deb[korvadelin-tools]}" | grep -q 'etc/systemd'; then
  fail "the user unit is enabled by the package"
fi

# ---- the tools in a root of their own with the library they depend on (not the -dev) ----
root=$tmp/tools
dpkg-deb -x "${deb[korvadelin-tools]}" "$root"
dpkg-deb -x "${deb[libgrapheltor1]}" "$root"
soname=$(objdump -p "$root"/usr/lib/libgrapheltor.so.1.* | awk '/SONAME/{print $2}')
[ "$soname" = libgrapheltor.so.1 ] && ok "the library's SONAME is libgrapheltor.so.1" || fail "SONAME '$soname'"
export LD_LIBRARY_PATH=$root/usr/lib
[ "$("$root/usr/bin/zevctl" --version)" = "zevctl $version" ] && ok "zevctl --version: $version" ||
  fail "zevctl --version: $("$root/usr/bin/zevctl" --version 2>&1)"
ldd "$root/usr/bin/zevctl" | grep -q "$root/usr/lib/libgrapheltor.so.1" && ok "zevctl loads the packaged library" ||
  fail "zevctl loads $(ldd "$root/usr/bin/zevctl" | grep grapheltor)"
"$root/usr/bin/zevsim" --help >/dev/null 2>&1 && ok "zevsim --help" || fail "zevsim --help"
[ "$("$root/usr/lib/cups/backend/korvadelin")" = 'network korvadelin "KorvaDelin" "KorvaDelin printer with its status (korvadelin://HOST)"' ] &&
  ok "the backend lists itself" || fail "the backend's device line: $("$root/usr/lib/cups/backend/korvadelin" 2>&1)"
# The installed zevctl takes its registration scripts from its installation and from nowhere
# else, although the build tree it was made in still has them.
mv "$root/usr/share/korvadelin/scripts" "$tmp/scripts-aside"
CUPS_SERVER=$tmp/no-cups.sock XDG_DATA_HOME=$tmp/data "$root/usr/bin/zevctl" register --ip 192.0.2.1 >"$tmp/out" 2>&1
rc=$?
if [ $rc = 1 ] && grep -qF "were not found in $root/usr/bin/../share/korvadelin/scripts/" "$tmp/out" && [ ! -e "$tmp/data/TOVRA" ]; then
  ok "without its installed scripts zevctl register refuses, and never takes the build tree's"
else
  fail "zevctl register without installed scripts: exit $rc: $(cat "$tmp/out")"
fi
mv "$tmp/scripts-aside" "$root/usr/share/korvadelin/scripts"
dev=$tmp/dev   # the development package with the library it depends on
dpkg-deb -x "${deb[libgrapheltor-dev]}" "$dev"
dpkg-deb -x "${deb[libgrapheltor1]}" "$dev"
[ "$(readlink "$dev/usr/lib/libgrapheltor.so")" = libgrapheltor.so.1 ] || fail "libgrapheltor.so does not link to the SONAME"

mkdir -p "$tmp/sys/System32"
cp "$dev/usr/share/grapheltor/samples/Grapheltor1.xml" "$tmp/sys/System32/"
picture=$dev/usr/share/grapheltor/samples/drawing.png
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
cp "$dev/usr/share/grapheltor/samples/Grapheltor1.xml" "$tmp/pc/"
cp "$dev/usr/share/grapheltor/samples/Grapheltor1.xml" "$tmp/cm/"
# pkg-config of this machine would find the file here in /usr/lib/<triplet>/pkgconfig.
export PKG_CONFIG_PATH=$dev/usr/lib/$triplet/pkgconfig LD_LIBRARY_PATH=$dev/usr/lib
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
if cmake -S "$tmp" -B "$tmp/cmbuild" -DCMAKE_PREFIX_PATH="$dev/usr" >"$tmp/out" 2>&1 &&
   cmake --build "$tmp/cmbuild" >>"$tmp/out" 2>&1 && cp "$tmp/cmbuild/caller" "$tmp/cm/" &&
   (cd "$tmp/cm" && ./caller "$picture" out.bmp) && cmp -s "$tmp/cm/out.bmp" "$tmp/built.bmp"; then
  ok "find_package(Grapheltor): a caller links, runs and converts"
else
  fail "find_package(Grapheltor) caller"; tail -20 "$tmp/out"
fi
grep -q "$dev/usr/include" "$tmp/cmbuild/CMakeFiles/caller.dir/flags.make" 2>/dev/null ||
  fail "the CMake package does not point into the unpacked tree"

echo "$fails failed"
[ "$fails" = 0 ]
