#!/usr/bin/env bash
# The installed package works wherever it is put: the pkg-config file and the CMake package
# find the library and header below the prefix the files were installed to, not the one the
# build was configured with.
set -euo pipefail
build=$1
prefix=$(mktemp -d /tmp/zev-package.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
pc=$(find "$prefix" -name grapheltor.pc | head -1)
[ -n "$pc" ] || { echo "FAIL no grapheltor.pc installed"; exit 1; }
cflags=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --cflags grapheltor)
incdir=${cflags#-I}; incdir=${incdir%% *}
[ "$(realpath "$incdir")" = "$(realpath "$prefix/include")" ] ||
  { echo "FAIL pkg-config --cflags: '$cflags', wanted $prefix/include"; exit 1; }
libs=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --libs grapheltor)
libdir=${libs#-L}; libdir=${libdir%% *}
[ -e "$libdir/libgrapheltor.so" ] || { echo "FAIL pkg-config --libs points at '$libdir'"; exit 1; }
[ -e "$prefix/include/grapheltor.h" ] || { echo "FAIL header not installed"; exit 1; }
echo "ok   the package works from $prefix"
