#!/usr/bin/env bash
# Measures the game's web page and prints each number beside its goal
# (web_bench.mjs says what and how):
#
#   bench/web/web_bench.sh NATIVE PAGE_FOLDER WASM_NODE_JS [--loads N] [--seconds S] [--replay FILE] [--play S] [--rounds N]
#
# NATIVE is the desktop game (a Release build), PAGE_FOLDER what
# scripts/web/build_page.sh made, WASM_NODE_JS the skylance.js of
# scripts/web/build_headless.sh. Takes about 5 to 6 minutes. Its last part plays
# the desktop's window through bench/window/window_bench.sh, which needs Xvfb,
# xdotool and openbox (scripts/deps.sh installs them). puppeteer-core,
# pinned by package-lock.json, is installed beside this script on first use
# (npm ci); the browser is Debian's chromium (CHROMIUM=... for another).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
die() { printf 'web_bench: %s\n' "$*" >&2; exit 2; }

[ $# -ge 3 ] || die "usage: web_bench.sh NATIVE PAGE_FOLDER WASM_NODE_JS [--loads N] [--seconds S] [--replay FILE] [--play S] [--rounds N]"
command -v node >/dev/null || die "node is not installed (Debian package nodejs)"
if [ ! -f "$here/node_modules/puppeteer-core/package.json" ]; then
  command -v npm >/dev/null || die "npm is not installed (Debian package npm)"
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error) >&2 || die "npm ci in $here failed"
fi
exec node "$here/web_bench.mjs" "$@"
