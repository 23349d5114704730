#!/usr/bin/env bash
# Debian packages from what `cmake --install --component` stages out of a native build:
#   korvadelin-tools   component Tools
#   libgrapheltor1     component Runtime (the shared library, SONAME libgrapheltor.so.1)
#   libgrapheltor-dev  component Development
# Usage: build-debs.sh BUILD_DIR VERSION OUT_DIR
# The library dependencies come from dpkg-shlibdeps, and a package with a program or library
# is never built without them; files are stripped as Debian's tools strip them; owner root
# whatever user builds. PACKAGE.lintian-overrides beside this script (each override with its
# reason on the comment line above it) is installed for lintian.
set -euo pipefail
build=$1 version=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
arch=$(dpkg --print-architecture)
maintainer=${ZEV_DEB_MAINTAINER:-KorvaDelin host software <korvadelin@tovra.example>}
work=$(mktemp -d "${TMPDIR:-/tmp}/zev-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
umask 022
mkdir -p "$out"
# One date for every changelog: the last commit's, so that the same sources give the same files.
date=$(git -C "$here" log -1 --format=%cD 2>/dev/null || date -R)

stage() {  # stage PACKAGE COMPONENT
  local root=$work/$1
  DESTDIR=$root cmake --install "$build" --prefix /usr --component "$2" >/dev/null
  find "$root" -type f -name '*.so*' -exec strip --remove-section=.comment --remove-section=.note \
    --strip-unneeded {} +
  for bin in "$root/usr/bin" "$root/usr/lib/cups/backend"; do  # programs, and the CUPS backend
    [ -d "$bin" ] || continue
    find "$bin" -type f -exec sh -c 'file -b "$1" | grep -q ELF' _ {} \; \
      -exec strip --remove-section=.comment --remove-section=.note {} +
  done
  local doc=$root/usr/share/doc/$1
  mkdir -p "$doc"
  cp "$here/copyright" "$doc/copyright"
  if [ -f "$here/$1.lintian-overrides" ]; then
    mkdir -p "$root/usr/share/lintian/overrides"
    cp "$here/$1.lintian-overrides" "$root/usr/share/lintian/overrides/$1"
  fi
  printf '%s (%s) unstable; urgency=medium\n\n  * Release %s of the KorvaDelin host software.\n\n -- %s  %s\n' \
    "$1" "$version" "$version" "$maintainer" "$date" | gzip -9n >"$doc/changelog.gz"
}

# Library dependencies of the ELF files below ROOT, our own library included through
# shlibs.local. A package with ELF files gets them or the build fails: one without its
# Depends would install and then not run.
shlibdeps() {  # shlibdeps PACKAGE -> prints the Depends text
  local files out deps
  files=$(find "$work/$1" -type f -exec sh -c 'file -b "$1" | grep -q "^ELF"' _ {} \; -print)
  [ -n "$files" ] || return 0
  mkdir -p "$work/shlibs/debian"
  printf 'Source: korvadelin\n\nPackage: korvadelin\nArchitecture: any\n' >"$work/shlibs/debian/control"
  printf 'libgrapheltor 1 libgrapheltor1 (= %s)\n' "$version" >"$work/shlibs/debian/shlibs.local"
  # shellcheck disable=SC2086
  if ! out=$(cd "$work/shlibs" && dpkg-shlibdeps -O -l"$work/libgrapheltor1/usr/lib" $files 2>"$work/shlibdeps.err"); then
    echo "build-debs.sh: dpkg-shlibdeps failed for $1:" >&2
    cat "$work/shlibdeps.err" >&2
    return 1
  fi
  deps=$(printf '%s\n' "$out" | sed -n 's/^shlibs:Depends=//p')
  if [ -z "$deps" ]; then
    echo "build-debs.sh: dpkg-shlibdeps found no library that $1's programs and libraries link" >&2
    return 1
  fi
  echo "$deps"
}

control() {  # control PACKAGE DEPENDS
  local root=$work/$1
  mkdir -p "$root/DEBIAN"
  {
    sed -e "s|@VERSION@|$version|g" -e "s|@DEPENDS@|$2|g" "$here/$1.control" |
      sed "1a Version: $version\nArchitecture: $arch\nMaintainer: $maintainer\nInstalled-Size: $(du -sk --apparent-size "$root" | cut -f1)"
  } >"$root/DEBIAN/control"
  (cd "$root" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | sort -z |
    xargs -0 -r md5sum) >"$root/DEBIAN/md5sums"
}

build_deb() {
  local deb=$out/${1}_${version}_${arch}.deb
  dpkg-deb --root-owner-group -Zxz --build "$work/$1" "$deb" >/dev/null
  echo "$deb"
}

stage libgrapheltor1 Runtime
stage libgrapheltor-dev Development
stage korvadelin-tools Tools

# Each assigned on its own line, so that a failing dpkg-shlibdeps stops the build.
library_depends=$(shlibdeps libgrapheltor1)
tools_depends=$(shlibdeps korvadelin-tools)
control libgrapheltor1 "$library_depends"
# Programs built against this library depend on this version or a later one.
printf 'libgrapheltor 1 libgrapheltor1 (>= %s)\n' "$version" >"$work/libgrapheltor1/DEBIAN/shlibs"
echo 'activate-noawait ldconfig' >"$work/libgrapheltor1/DEBIAN/triggers"
control libgrapheltor-dev ""
control korvadelin-tools "$tools_depends"

for p in libgrapheltor1 libgrapheltor-dev korvadelin-tools; do build_deb $p; done
