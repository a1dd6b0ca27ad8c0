#!/usr/bin/env bash
# Builds the game for WebAssembly against the libraries of build_libs.sh:
# skylance.js and skylance.wasm in BUILD/src, run by node with the desktop's
# command line (--headless, --verify, ...):
#
#   scripts/web/build_headless.sh [BUILD]
#   node --no-experimental-fetch BUILD/src/skylance.js --headless --input FILE --trace OUT
#
# BUILD defaults to build/web-headless. Text is drawn by the FreeType engine
# with DejaVu Sans and IPAGothic built in; the pictures decode on the calling
# thread (no threads in this build). Sound goes through Emscripten's OpenAL,
# which node has not: leave --audio out of the command lines run there.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build/web-headless}

die() { printf 'build_headless: error: %s\n' "$*" >&2; exit 1; }
command -v emcmake >/dev/null || die "emcmake is missing (Debian package emscripten; build_libs.sh installs it)"

prefix=$("$here/build_libs.sh" | tail -n 1)
[ -f "$prefix/share/skylance-web/complete" ] || die "build_libs.sh gave no complete prefix"

export NODE_PATH=/usr/share/nodejs  # emcc -O2 needs acorn from there
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig:$prefix/share/pkgconfig PKG_CONFIG_PATH=

# pkg-config's answers stay in CMake's cache: a new prefix needs a new one.
if [ -f "$build/CMakeCache.txt" ] && ! grep -qxF "CMAKE_FIND_ROOT_PATH:UNINITIALIZED=$prefix" "$build/CMakeCache.txt"; then
  rm -f "$build/CMakeCache.txt"
fi

start=$SECONDS
emcmake cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node);--no-experimental-fetch" \
  -DSKYLANCE_TEXT=freetype -DSKYLANCE_TESTS=OFF -DSKYLANCE_BENCH=OFF \
  -DSKYLANCE_ARTGEN=OFF -DSKYLANCE_SOUNDGEN=OFF -DSKYLANCE_FUZZ=OFF
cmake --build "$build" -j2 --target skylance
printf 'build_headless: %s/src/skylance.js and .wasm in %d s\n' "$build" "$((SECONDS - start))" >&2
