#!/usr/bin/env bash
# Builds the game's web page: a folder any static web server can serve as
# it is (python3 -m http.server, nginx, a static host):
#
#   scripts/web/build_page.sh [OUT [BUILD]]
#
# OUT (default build/web) gets index.html and page.js (web/), skylance.js
# and skylance.wasm (the game, its pictures and fonts inside), sounds/
# (fetched by the page once the game runs), the icon, and licences/: the game's own licence and those of the fonts and
# libraries built into skylance.wasm. BUILD (default build/wasm) is the
# WebAssembly build folder, shared with build_headless.sh. The first run
# builds the libraries too (build_libs.sh, about 10 minutes); later ones
# take seconds when nothing changed.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${1:-$root/build/web}
build=${2:-$root/build/wasm}

die() { printf 'build_page: error: %s\n' "$*" >&2; exit 1; }

start=$SECONDS
"$here/configure.sh" "$build"
export NODE_PATH=/usr/share/nodejs  # emcc -O2 needs acorn from there
cmake --build "$build" -j2 --target skylance_page

# The folder is made anew beside the old one and put in its place at once,
# so a server never serves half of one build and half of another.
mkdir -p "$(dirname "$out")"
new=$(mktemp -d "$out.new.XXXXXX")
chmod 755 "$new"  # served to everyone, as any web folder
trap 'rm -rf "$new"' EXIT
cp "$root/web/index.html" "$root/web/page.js" "$new/"
install -m 644 "$build/page/skylance.js" "$build/page/skylance.wasm" "$new/"
cp "$root/assets/icons/skylance-64.png" "$new/skylance.png"
# The sounds, fetched by the page beside the program (the build names them:
# BUILD/page/sound-files.txt), with their list.
[ -f "$build/page/sound-files.txt" ] || die "no $build/page/sound-files.txt"
mkdir "$new/sounds"
sounds=()
while IFS= read -r file; do
  [ -n "$file" ] || continue
  cp "$file" "$new/sounds/"
  sounds+=("\"$(basename "$file")\"")
done <"$build/page/sound-files.txt"
(IFS=,; printf '[%s]\n' "${sounds[*]}") >"$new/sounds/list.json"

# Licences: the game's, then each font's and library's as Debian ships it.
mkdir "$new/licences"
cp "$root/LICENSE" "$new/licences/skylance.txt"
# The fonts' licence texts, and what their licences ask to go with them
# (the build names them: BUILD/page/licence-files.txt).
[ -f "$build/page/licence-files.txt" ] || die "no $build/page/licence-files.txt"
while IFS= read -r file; do
  [ -n "$file" ] && cp "$file" "$new/licences/"
done <"$build/page/licence-files.txt"
# Library (Debian binary package whose copyright file tells it).
libraries=(
  "Cairo:libcairo2" "pixman:libpixman-1-0" "FreeType:libfreetype6" "HarfBuzz:libharfbuzz0b"
  "SDL2:libsdl2-2.0-0" "libogg:libogg0" "libvorbis:libvorbis0a" "libpng:libpng16-16" "zlib:zlib1g"
  "Emscripten (its C and C++ libraries, OpenAL and JavaScript runtime):emscripten"
)
{
  printf '<!doctype html>\n<meta charset="utf-8">\n<title>Skylance: licences</title>\n'
  printf '<h1>Licences</h1>\n<ul>\n'
  printf '<li><a href="skylance.txt">Skylance</a> (MIT)</li>\n'
  for f in "$new"/licences/*; do
    case $(basename "$f") in skylance.txt|index.html) continue ;; esac
    printf '<li><a href="%s">%s</a></li>\n' "$(basename "$f")" "$(basename "$f")"
  done
  for entry in "${libraries[@]}"; do
    name=${entry%%:*}
    package=${entry##*:}
    copyright=/usr/share/doc/$package/copyright
    [ -f "$copyright" ] || die "no $copyright (Debian package $package) for the licence of $name"
    cp "$copyright" "$new/licences/$package.txt"
    printf '<li><a href="%s.txt">%s</a></li>\n' "$package" "$name"
  done
  printf '</ul>\n'
} >"$new/licences/index.html"

rm -rf "$out.old"
[ -e "$out" ] && mv "$out" "$out.old"
mv "$new" "$out"
trap - EXIT
rm -rf "$out.old"
wasm_gz=$(gzip -9 -c "$out/skylance.wasm" | wc -c)
printf 'build_page: %s in %d s (skylance.wasm %d bytes, %d gzip)\n' "$out" "$((SECONDS - start))" \
  "$(stat -c %s "$out/skylance.wasm")" "$wasm_gz" >&2
