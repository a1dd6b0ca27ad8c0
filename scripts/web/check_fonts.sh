#!/usr/bin/env bash
# Holds the browser build's cut-down fonts to the whole ones they came from:
# compiles check_fonts.cpp with em++ against the libraries of build_libs.sh
# (the FreeType, HarfBuzz and Cairo the game links), runs it under node on
# each pair, and prints a line for each.
#
#   scripts/web/check_fonts.sh FONT_DIR [SANS GOTHIC]
#
# FONT_DIR is a browser build's src/fonts (font_sans.ttf, font_gothic.ttf);
# SANS and GOTHIC are the whole fonts, by default the build's own. Every
# character a cut-down font maps must draw pixel for pixel as with the whole
# font, at any size the game uses: check_fonts.cpp says how. Exits non-zero
# when one does not.
set -euo pipefail
shopt -s inherit_errexit  # a failure inside $(...) fails the script too

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
modules=(cairo cairo-ft pixman-1 harfbuzz freetype2 libpng zlib)

die() { printf 'check_fonts: error: %s\n' "$*" >&2; exit 2; }

[ $# -eq 1 ] || [ $# -eq 3 ] || die "usage: check_fonts.sh FONT_DIR [SANS GOTHIC]"
dir=$1
sans=${2:-/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf}
gothic=${3:-/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf}
for f in "$dir/font_sans.ttf" "$dir/font_gothic.ttf" "$sans" "$gothic"; do [ -f "$f" ] || die "no such file: $f"; done
command -v em++ >/dev/null || die "em++ is missing (Debian package emscripten; build_libs.sh installs it)"

prefix=$("$here/build_libs.sh" | tail -n 1)
[ -f "$prefix/share/skylance-web/complete" ] || die "build_libs.sh gave no complete prefix"
export NODE_PATH=/usr/share/nodejs  # emcc -O2 needs acorn from there
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig:$prefix/share/pkgconfig PKG_CONFIG_PATH=
flags=$(pkg-config --static --cflags --libs "${modules[@]}") || die "the prefix's pkg-config files do not resolve"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# shellcheck disable=SC2086 # pkg-config's flags are words
em++ -std=c++20 -O2 -Wall -Wextra "$here/check_fonts.cpp" $flags -sNODERAWFS=1 -sEXIT_RUNTIME=1 \
  -sALLOW_MEMORY_GROWTH=1 -o "$out/check_fonts.js" || die "check_fonts.cpp does not build against $prefix"
status=0
node --no-experimental-fetch "$out/check_fonts.js" "$sans" "$dir/font_sans.ttf" || status=1
node --no-experimental-fetch "$out/check_fonts.js" "$gothic" "$dir/font_gothic.ttf" || status=1
exit "$status"
