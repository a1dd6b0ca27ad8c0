#!/usr/bin/env bash
# Configures a WebAssembly build of the game in BUILD against the libraries
# of build_libs.sh (built first when they are not there yet):
#
#   scripts/web/configure.sh BUILD
#
# Its targets: `skylance` (skylance.js and .wasm in BUILD/src, run by node
# with the desktop's command line) and `skylance_page` (the same program for
# the web page, in BUILD/page). Text is drawn by the FreeType engine with
# the fonts built in; the pictures decode on the calling thread (no threads
# in this build). Tests, benchmarks and tools are left out.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
[ $# -eq 1 ] || { echo "usage: configure.sh BUILD" >&2; exit 2; }
build=$1

die() { printf 'configure: error: %s\n' "$*" >&2; exit 1; }
command -v emcmake >/dev/null || "$here/build_libs.sh" >/dev/null
command -v emcmake >/dev/null || die "emcmake is missing (Debian package emscripten)"

prefix=$("$here/build_libs.sh" | tail -n 1)
[ -f "$prefix/share/skylance-web/complete" ] || die "build_libs.sh gave no complete prefix"

export NODE_PATH=/usr/share/nodejs  # emcc -O2 needs acorn from there
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig:$prefix/share/pkgconfig PKG_CONFIG_PATH=

# pkg-config's answers stay in CMake's cache: a new prefix needs a new one.
if [ -f "$build/CMakeCache.txt" ] && ! grep -qxF "CMAKE_FIND_ROOT_PATH:UNINITIALIZED=$prefix" "$build/CMakeCache.txt"; then
  rm -f "$build/CMakeCache.txt"
fi

emcmake cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node);--no-experimental-fetch" \
  -DSKYLANCE_TEXT=freetype -DSKYLANCE_TESTS=OFF -DSKYLANCE_BENCH=OFF \
  -DSKYLANCE_ARTGEN=OFF -DSKYLANCE_SOUNDGEN=OFF -DSKYLANCE_FUZZ=OFF >&2
