#!/usr/bin/env bash
# Builds the game for WebAssembly to run under node with the desktop's
# command line (--headless, --verify, ...):
#
#   scripts/web/build_headless.sh [BUILD]
#   node --no-experimental-fetch BUILD/src/skylance.js --headless --input FILE --trace OUT
#
# BUILD defaults to build/wasm, which the web page's build shares (see
# configure.sh). Sound goes through Emscripten's OpenAL, which node has not:
# leave --audio out of the command lines run there.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build/wasm}

start=$SECONDS
"$here/configure.sh" "$build"
export NODE_PATH=/usr/share/nodejs  # emcc -O2 needs acorn from there
cmake --build "$build" -j2 --target skylance
printf 'build_headless: %s/src/skylance.js and .wasm in %d s\n' "$build" "$((SECONDS - start))" >&2
