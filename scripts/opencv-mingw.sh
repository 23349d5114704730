#!/usr/bin/env bash
# OpenCV (core, imgproc, imgcodecs) with libpng, libjpeg-turbo, libtiff and libwebp as static
# libraries for the Windows targets (x86_64 and i686, the project's mingw-w64 toolchain files), built from Debian's
# own source packages in the versions the native build uses, so both targets decode and convert
# alike. zlib comes from Debian's libz-mingw-w64-dev.
#
# The result lands in a cache folder outside the tree, one folder per set of source versions (those
# of the installed native packages) and version of this script; "complete" in it names the source
# versions actually built; "current" points at the last complete one and the toolchain files read
# it from there. When the cache is current the script does nothing (and needs no network).
#
# Environment: ZEV_CACHE_DIR (default ${XDG_CACHE_HOME:-~/.cache}/zev), ZEV_JOBS (default nproc).
set -euo pipefail

script_version=2
here=$(cd "$(dirname "$0")/.." && pwd)
cache=${ZEV_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/zev}/mingw-deps
jobs=${ZEV_JOBS:-$(nproc)}
triples=(x86_64-w64-mingw32 i686-w64-mingw32)

say() { echo "opencv-mingw: $*"; }
die() { echo "opencv-mingw: $*" >&2; exit 1; }

# The source version of an installed package built from source package $1.
installed_source_version() {
  dpkg-query -W -f='${source:Package} ${source:Version}\n' 2>/dev/null |
    awk -v s="$1" '$1 == s && !found { print $2; found = 1 }'
}

declare -A want
for src in opencv libpng1.6 libjpeg-turbo tiff libwebp; do
  want[$src]=$(installed_source_version "$src")
  [ -n "${want[$src]}" ] || die "no installed package built from $src: run scripts/deps.sh test"
done
key="opencv-${want[opencv]}_png-${want[libpng1.6]}_jpeg-${want[libjpeg-turbo]}"
key+="_tiff-${want[tiff]}_webp-${want[libwebp]}_s${script_version}"
key=${key//[:~]/_}
dest=$cache/$key

mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9  # one build at a time per cache

point_current() {
  ln -sfn "$key" "$cache/current.tmp"
  mv -T "$cache/current.tmp" "$cache/current"
}

if [ -f "$dest/complete" ]; then
  [ "$(readlink "$cache/current" 2>/dev/null)" = "$key" ] || point_current
  say "up to date ($key)"
  exit 0
fi

start=$(date +%s)
say "building $key into $dest"
# An interrupted build of the same key goes on where it stopped: its unpacked sources and build
# folders are kept until the whole build is complete.
work=$cache/work-$key
mkdir -p "$work"

# ---- sources through a private apt configuration: the machine's own sources stay as they are ----
apt_dir=$cache/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/state" \
         "$apt_dir/parts.d"
# One deb-src line for every Debian index the machine reads binary packages from.
apt-get indextargets --format '$(SITE) $(RELEASE) $(COMPONENT)' 'Identifier: Packages' |
  sort -u | awk 'NF == 3 { print "deb-src " $1 " " $2 " " $3 }' >"$apt_dir/sources.list"
[ -s "$apt_dir/sources.list" ] || die "the machine has no apt sources to take the mirror from"
apt_opts=(-o Dir::Etc::SourceList="$apt_dir/sources.list"
          -o Dir::Etc::SourceParts="$apt_dir/parts.d"
          -o Dir::State="$apt_dir/state"
          -o Dir::State::Lists="$apt_dir/lists"
          -o Dir::State::status=/var/lib/dpkg/status
          -o Dir::Cache="$apt_dir/cache"
          -o APT::Sandbox::User=root
          -o Acquire::Retries=3)
apt-get "${apt_opts[@]}" -qq update
# Each source package in the installed version when the archive still serves it, else in the
# newest version of the same upstream release that it serves (a later Debian revision carries only
# fixes). apt checks every file against the signed Release files before dpkg-source unpacks it.
upstream() { local v=${1#*:}; echo "${v%-*}"; }
declare -A got
for src in "${!want[@]}"; do
  if [ -f "$work/$src.unpacked" ]; then
    got[$src]=$(cat "$work/$src.unpacked")
    continue
  fi
  candidates=$( { echo "${want[$src]}"
                  apt-cache "${apt_opts[@]}" showsrc "$src" | awk '/^Version:/ { print $2 }' |
                    while read -r v; do
                      [ "$(upstream "$v")" = "$(upstream "${want[$src]}")" ] && echo "$v"
                    done | sort -u | sort -rV; } | awk '!seen[$0]++')
  find "$work" -mindepth 1 -maxdepth 1 -type d -name "$src-*" -exec rm -rf {} +  # half unpacked
  for v in $candidates; do
    if (cd "$work" && apt-get "${apt_opts[@]}" -qq source "$src=$v" >>"$work/source.log" 2>&1); then
      got[$src]=$v
      break
    fi
  done
  [ -n "${got[$src]:-}" ] || { tail -20 "$work/source.log" >&2; die "could not fetch $src (tried: $(echo $candidates))"; }
  [ "${got[$src]}" = "${want[$src]}" ] || say "$src ${want[$src]} is not served; took ${got[$src]}"
  echo "${got[$src]}" >"$work/$src.unpacked"
done
src_dir() {
  local d
  d=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -1)
  [ -n "$d" ] || die "no unpacked source for $1"
  echo "$d"
}
opencv_src=$(src_dir opencv)
png_src=$(src_dir libpng1.6)
jpeg_src=$(src_dir libjpeg-turbo)
tiff_src=$(src_dir tiff)
webp_src=$(src_dir libwebp)

# ---- one target ----
# Configures one library of the target with build_target's `common` arguments and the rest of
# the arguments, then builds and installs it into the target's prefix; its log is $b-PART.log,
# whose last lines are shown when a step fails.
build_part() {
  local part=$1 label=$2 src=$3 lines=30
  shift 3
  if [ "$part" = opencv ]; then lines=40; fi
  cmake -S "$src" -B "$b/$part" "${common[@]}" "$@" >"$b-$part.log" 2>&1 ||
    { tail -$lines "$b-$part.log" >&2; die "$label configure failed"; }
  cmake --build "$b/$part" -j"$jobs" --target install >>"$b-$part.log" 2>&1 ||
    { tail -$lines "$b-$part.log" >&2; die "$label build failed"; }
}

build_target() {
  local triple=$1 arch=${1%%-*}
  local prefix=$dest/$triple b=$work/build-$triple
  local toolchain=$here/cmake/toolchain-mingw-$arch.cmake
  local common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
                -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_POSITION_INDEPENDENT_CODE=OFF
                -DZEV_MINGW_DEPS="$prefix" -Wno-dev)
  local zlib_inc=/usr/$triple/include zlib_lib=/usr/$triple/lib/libz.a
  [ -f "$zlib_lib" ] || die "$zlib_lib missing: run scripts/deps.sh test"

  say "[$triple] libpng"
  build_part png libpng "$png_src" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
    -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON \
    -DZLIB_INCLUDE_DIR="$zlib_inc" -DZLIB_LIBRARY="$zlib_lib"

  say "[$triple] libjpeg-turbo"
  build_part jpeg libjpeg-turbo "$jpeg_src" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON -DREQUIRE_SIMD=ON -DWITH_JAVA=OFF \
    -DCMAKE_INSTALL_LIBDIR="$prefix/lib" -DCMAKE_INSTALL_INCLUDEDIR="$prefix/include"

  # libtiff with the codecs a scanner writes (none, LZW, PackBits, Deflate, JPEG); the rest off
  # so that nothing but zlib and libjpeg is needed.
  say "[$triple] libtiff"
  build_part tiff libtiff "$tiff_src" -DBUILD_SHARED_LIBS=OFF \
    -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dcxx=OFF \
    -Dzlib=ON -Djpeg=ON -Dold-jpeg=OFF -Djpeg12=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF \
    -Djbig=OFF -Dlerc=OFF -Dlibdeflate=OFF \
    -DZLIB_INCLUDE_DIR="$zlib_inc" -DZLIB_LIBRARY="$zlib_lib" \
    -DJPEG_INCLUDE_DIR="$prefix/include" -DJPEG_LIBRARY="$prefix/lib/libjpeg.a"

  say "[$triple] libwebp"
  local webp_off=()
  for w in ANIM_UTILS CWEBP DWEBP GIF2WEBP IMG2WEBP VWEBP WEBPINFO WEBPMUX EXTRAS; do
    webp_off+=("-DWEBP_BUILD_$w=OFF")
  done
  build_part webp libwebp "$webp_src" -DBUILD_SHARED_LIBS=OFF "${webp_off[@]}"
  # libwebp links libsharpyuv where the release has it; OpenCV names only libwebp.
  local webp_libs="$prefix/lib/libwebp.a"
  [ -f "$prefix/lib/libsharpyuv.a" ] && webp_libs+=";$prefix/lib/libsharpyuv.a"

  # A static libtiff needs libjpeg and zlib after it on the link line.
  local tiff_libs="$prefix/lib/libtiff.a;$prefix/lib/libjpeg.a;$zlib_lib"

  say "[$triple] OpenCV core, imgproc, imgcodecs"
  local off=()
  for w in IPP OPENCL ITT LAPACK EIGEN TBB OPENMP PTHREADS_PF VA VA_INTEL PROTOBUF QUIRC ADE \
           OPENJPEG JASPER OPENEXR GDAL GDCM FFMPEG GSTREAMER DSHOW MSMF WIN32UI \
           DIRECTX OPENCL_D3D11_NV OPENCLAMDFFT OPENCLAMDBLAS 1394 VTK GTK QT OPENGL CUDA \
           OBSENSOR HALIDE VULKAN ONNX \
           CAROTENE CPUFEATURES; do
    off+=("-DWITH_$w=OFF")
  done
  for bld in ZLIB PNG JPEG TIFF WEBP OPENJPEG JASPER OPENEXR ITT IPP_IW PROTOBUF TESTS \
             PERF_TESTS EXAMPLES DOCS JAVA opencv_apps opencv_python2 opencv_python3 \
             opencv_js PACKAGE; do
    off+=("-DBUILD_$bld=OFF")
  done
  build_part opencv OpenCV "$opencv_src" "${off[@]}" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_LIST=core,imgproc,imgcodecs \
    -DCPU_DISPATCH= -DENABLE_PRECOMPILED_HEADERS=OFF -DOPENCV_GENERATE_PKGCONFIG=OFF \
    -DOPENCV_ENABLE_NONFREE=OFF -DINSTALL_CREATE_DISTRIB=OFF \
    -DOPENCV_CONFIG_INSTALL_PATH=lib/cmake/opencv4 -DOPENCV_LIB_INSTALL_PATH=lib \
    -DOPENCV_3P_LIB_INSTALL_PATH=lib -DOPENCV_BIN_INSTALL_PATH=bin \
    -DOPENCV_INCLUDE_INSTALL_PATH=include/opencv4 -DOPENCV_OTHER_INSTALL_PATH=share/opencv4 \
    -DOPENCV_LICENSES_INSTALL_PATH=share/licenses/opencv4 \
    -DZLIB_INCLUDE_DIR="$zlib_inc" -DZLIB_LIBRARY="$zlib_lib" \
    -DPNG_PNG_INCLUDE_DIR="$prefix/include" -DPNG_LIBRARY="$prefix/lib/libpng16.a" \
    -DJPEG_INCLUDE_DIR="$prefix/include" -DJPEG_LIBRARY="$prefix/lib/libjpeg.a" \
    -DWITH_TIFF=ON -DTIFF_INCLUDE_DIR="$prefix/include" -DTIFF_LIBRARY="$tiff_libs" \
    -DWITH_WEBP=ON -DWEBP_INCLUDE_DIR="$prefix/include" -DWEBP_LIBRARY="$webp_libs"
  [ -f "$prefix/lib/cmake/opencv4/OpenCVConfig.cmake" ] || die "OpenCV's package file missing in $prefix"
  # OpenCV's configure summary names the library of each codec it took.
  grep -Eq '^-- +TIFF: +/' "$b-opencv.log" && grep -Eq '^-- +WEBP: +/' "$b-opencv.log" ||
    die "OpenCV for $triple was configured without TIFF or WebP (see $b-opencv.log)"
}

for t in "${triples[@]}"; do build_target "$t"; done

for src in opencv libpng1.6 libjpeg-turbo tiff libwebp; do echo "$src ${got[$src]}"; done >"$dest/complete"
echo "script $script_version" >>"$dest/complete"
point_current
rm -rf "$work"
# Older builds are of no further use.
find "$cache" -mindepth 1 -maxdepth 1 -type d -name 'opencv-*' ! -name "$key" -exec rm -rf {} +
say "done in $(( $(date +%s) - start )) s"
