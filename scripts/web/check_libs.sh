#!/usr/bin/env bash
# Checks a prefix that build_libs.sh made: compiles check_libs.cpp with em++
# against it (flags from the prefix's own pkg-config files, DejaVu Sans
# embedded as the font), runs it under node and prints what each library did.
#
#   scripts/web/check_libs.sh PREFIX
#
# Exits non-zero when the program cannot be built or any library fails it.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
modules=(cairo cairo-ft cairo-png pixman-1 harfbuzz freetype2 libpng zlib sdl2 vorbisfile vorbisenc vorbis ogg)

die() { printf 'check_libs: error: %s\n' "$*" >&2; exit 1; }

[ $# -eq 1 ] || die "usage: check_libs.sh PREFIX"
prefix=$(cd "$1" 2>/dev/null && pwd) || die "no such folder: $1"
[ -f "$prefix/share/skylance-web/complete" ] || die "$prefix is not a complete prefix (no share/skylance-web/complete)"
command -v em++ >/dev/null || die "em++ is missing (Debian package emscripten; build_libs.sh installs it)"
if [ ! -f "$font" ]; then
  if [ "$(id -u)" = 0 ]; then as_root=(); else as_root=(sudo); fi
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    fonts-dejavu-core >&2 || die "cannot install fonts-dejavu-core for $font"
fi

export NODE_PATH=/usr/share/nodejs
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig:$prefix/share/pkgconfig PKG_CONFIG_PATH=
flags=$(pkg-config --static --cflags --libs "${modules[@]}") || die "the prefix's pkg-config files do not resolve"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# shellcheck disable=SC2086 # pkg-config's flags are words
em++ -std=c++20 -O2 -Wall "$here/check_libs.cpp" $flags \
  --embed-file "$font@/font.ttf" -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1 -o "$out/check.js" \
  || die "check_libs.cpp does not build against $prefix"
node --no-experimental-fetch "$out/check.js" /font.ttf || die "$prefix failed its check"
