#!/usr/bin/env bash
# The browser build's checks, from a fresh machine:
#
#   scripts/web/test_web.sh NATIVE_BINARY
#
# 1. builds the page (build/web) and the node flavour (build/wasm), and the
#    libraries first when they are not built yet (build_libs.sh);
# 2. compare_traces.sh: the same command lines through the desktop program
#    and the WebAssembly one under node give the same files, byte for byte,
#    and every step a ring of bullets can take has the same bits on both
#    (tests/web/ring_digest.cpp);
# 3. tests/web/page_test.mjs: the page in Debian's chromium, headless (the
#    title as the desktop draws it, keys, pause, storage, replays);
# 4. replays cross over: a game recorded on the desktop plays and verifies
#    in the page, and the game the page kept verifies on the desktop.
#
# Installs chromium (apt) and the test's npm packages (tests/web, from its
# lock file) when they are missing. Exits 1 when any check fails.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
die() { printf 'test_web: error: %s\n' "$*" >&2; exit 2; }
[ $# -eq 1 ] || die "usage: test_web.sh NATIVE_BINARY"
native=$(realpath "$1") || die "no such program: $1"
[ -x "$native" ] || die "not a program: $1"
as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

if [ ! -x /usr/bin/chromium ]; then
  echo "test_web: installing chromium" >&2
  as_root apt-get update -q >&2
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends chromium >&2
fi
# The npm packages as the lock file names them, installed again when it
# changes (a copy of the lock installed with them tells).
modules=$root/tests/web/node_modules
if ! cmp -s "$root/tests/web/package-lock.json" "$modules/.skylance-lock.json" 2>/dev/null; then
  (cd "$root/tests/web" && npm ci --no-audit --no-fund >&2)
  cp "$root/tests/web/package-lock.json" "$modules/.skylance-lock.json"
fi

start=$SECONDS
"$here/build_page.sh" "$root/build/web" "$root/build/wasm"
"$here/build_headless.sh" "$root/build/wasm"
echo "test_web: built in $((SECONDS - start)) s" >&2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

echo "== the desktop and WebAssembly under node write the same files"
"$here/compare_traces.sh" "$native" "$root/build/wasm/src/skylance.js" "$work/compare" | tail -n 1 || status=1

echo "== every ring bullet step is the same on both"
# The desktop's unit tests hold its table to the desktop's formula; this
# holds the WebAssembly build to the desktop's table.
c++ -std=c++20 -O2 -I"$root/src" "$root/tests/web/ring_digest.cpp" "$root/src/stg/ring_table.cpp" -o "$work/ring"
NODE_PATH=/usr/share/nodejs em++ -std=c++20 -O2 -msimd128 -I"$root/src" "$root/tests/web/ring_digest.cpp" \
  "$root/src/stg/ring_table.cpp" -o "$work/ring.js"
desktop_rings=$("$work/ring")
web_rings=$(node --no-experimental-fetch "$work/ring.js")
if [ "$desktop_rings" = "$web_rings" ]; then
  echo "ok    $desktop_rings on both"
else
  echo "FAIL  desktop: $desktop_rings; WebAssembly: $web_rings"
  status=1
fi

echo "== the page in chromium"
"$native" --headless --frames 1 --screenshot "0:$work/title.png" >/dev/null
# A short game recorded on the desktop, with its state checks, to watch in the page.
printf 'space\n150* left space\n150* right space\n' >"$work/desktop-input.txt"
"$native" --headless --input "$work/desktop-input.txt" --record "$work/desktop.txt" >/dev/null
node "$root/tests/web/page_test.mjs" "$root/build/web" "$work/title.png" "$work/desktop.txt" "$work" "$native" || status=1

echo "== the game the page kept verifies on the desktop"
if [ -f "$work/page-last.txt" ] && "$native" --verify "$work/page-last.txt"; then
  echo "ok    the page's replay verifies on the desktop"
else
  echo "FAIL  the page's replay verifies on the desktop"
  status=1
fi
exit "$status"
