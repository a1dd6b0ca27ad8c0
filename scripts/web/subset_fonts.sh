#!/usr/bin/env bash
# Makes the browser build's two fonts and the licence texts that go beside
# its page, in OUT:
#
#   scripts/web/subset_fonts.sh [--whole] OUT SANS GOTHIC [TEXT...]
#
# SANS (DejaVu Sans) and GOTHIC (IPAGothic) are cut down with fontTools'
# pyftsubset to the characters the game can draw (font_tool.py chars: the
# literals of the C++ sources under src/, every character of the TEXT files
# such as the stage scripts, printable ASCII and Latin-1) and written as
# OUT/font_sans.ttf and OUT/font_gothic.ttf. What shapes and draws the kept
# glyphs stays: their hinting, the layout features HarfBuzz applies by
# default (pyftsubset's default list is HarfBuzz's), the missing-glyph box's
# outline; so the game's text comes out pixel for pixel as with the whole
# fonts. The gothic one is a derived font under the IPA Font License
# Agreement, which forbids it the original's name: it becomes "Skylance
# Score" (the game finds its fonts by the family it asks for, never by the
# name inside the file).
#
# Beside them: DejaVu-LICENSE.txt, IPA_Font_License_Agreement_v1.0.txt and
# Readme_IPAfont00303.txt (from the Debian packages' documentation),
# FONTS.txt (what was done and why, and how to put the original back) and
# chars.txt (the characters kept). --whole copies both fonts unchanged
# instead, with only their licence texts.
#
# Installs Debian's fonttools with apt-get when pyftsubset is missing (as
# root, or through sudo).
set -euo pipefail
shopt -s inherit_errexit  # a failure inside $(...) fails the script too

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)

say() { printf '%s\n' "subset_fonts: $*" >&2; }
die() { say "error: $*"; exit 1; }
as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

whole=no
if [ "${1:-}" = --whole ]; then whole=yes; shift; fi
[ $# -ge 3 ] || die "usage: subset_fonts.sh [--whole] OUT SANS GOTHIC [TEXT...]"
out=$1 sans=$2 gothic=$3
shift 3
for f in "$sans" "$gothic" "$@"; do [ -f "$f" ] || die "no such file: $f"; done

# The Debian copyright file of the package that installed a font.
copyright_of() {
  local pkg
  pkg=$(dpkg-query -S "$(realpath "$1")" 2>/dev/null | head -n 1 | cut -d: -f1) ||
    die "$1 is not from a Debian package: its licence text cannot be found"
  [ -f "/usr/share/doc/$pkg/copyright" ] || die "no /usr/share/doc/$pkg/copyright for $1"
  printf '%s\n' "/usr/share/doc/$pkg/copyright"
}

if ! command -v pyftsubset >/dev/null; then
  say "installing fonttools"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends fonttools >&2 || {
    as_root apt-get update -q >&2 && as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
      --no-install-recommends fonttools >&2
  } || die "cannot install fonttools (Debian package)"
fi
# The interpreter that has fontTools: pyftsubset's own.
py=$(sed -n '1s/^#! *\([^ ]*\).*/\1/p' "$(command -v pyftsubset)")
"${py:-/usr/bin/python3}" -c 'import fontTools' 2>/dev/null || py=/usr/bin/python3
"$py" -c 'import fontTools' 2>/dev/null || die "no Python with fontTools (Debian package python3-fonttools)"
tool() { "$py" "$here/font_tool.py" "$@"; }

mkdir -p "$out"
work=$(mktemp -d "$out/.subset.XXXXXX")
trap 'rm -rf "$work"' EXIT

sans_copyright=$(copyright_of "$sans")
gothic_copyright=$(copyright_of "$gothic")
readme=$(dirname "$gothic_copyright")/Readme_IPAfont00303.txt
[ -f "$readme" ] || die "no $readme"

tool licence "$work/DejaVu-LICENSE.txt" "$sans_copyright" "$sans" \
  "DejaVu Sans, built into Skylance's browser build as font_sans.ttf: its licence."
tool licence "$work/IPA_Font_License_Agreement_v1.0.txt" "$gothic_copyright" "$gothic" \
  "Skylance Score (font_gothic.ttf in Skylance's browser build), derived from IPAGothic: its licence."
# IPA's readme is in Shift_JIS (Windows' code page) with CRLF line ends.
iconv -f CP932 -t UTF-8 "$readme" | tr -d '\r' >"$work/Readme_IPAfont00303.txt" ||
  die "cannot convert $readme to UTF-8"

if [ "$whole" = yes ]; then
  cp "$sans" "$work/font_sans.ttf"
  cp "$gothic" "$work/font_gothic.ttf"
  rm -f "$out/FONTS.txt" "$out/chars.txt"  # a cut-down build's, made before
else
  texts=()
  while IFS= read -r -d '' f; do texts+=("$f"); done < <(find "$root/src" -type f \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) -print0 | sort -z)
  tool chars "$work/chars.txt" "${texts[@]}" "$@"
  # Every name and language of the name table stays (the copyright notice
  # and licence text with them); the missing-glyph box keeps its outline.
  # The MATH table serves only math layout, which the game never asks for,
  # and would keep glyphs for it.
  options=(--notdef-outline --name-IDs='*' --name-languages='*' --name-legacy '--drop-tables+=MATH')
  for f in "$sans:sans" "$gothic:gothic"; do
    font=${f%:*} name=${f##*:}
    tool encoded "$font" "$work/chars.txt" "$work/$name.chars" "${options[@]}"
    pyftsubset "$font" "${options[@]}" --unicodes-file="$work/$name.chars" --output-file="$work/font_$name.ttf" \
      2>"$work/$name.log" || { cat "$work/$name.log" >&2; die "pyftsubset failed on $font"; }
  done
  tool rename "$work/font_gothic.ttf" "Skylance Score" \
    "Skylance Score: a Derived Program under the IPA Font License Agreement v1.0, cut down to the characters Skylance draws; see FONTS.txt beside the game."
  cp "$here/FONTS.txt" "$work/FONTS.txt"
fi
rm -f "$work"/*.log "$work"/*.chars

for f in "$work"/*; do mv -f "$f" "$out/"; done
for f in "$sans:font_sans.ttf" "$gothic:font_gothic.ttf"; do
  say "$(basename "${f%%:*}"): $(stat -c %s "${f%%:*}") bytes -> ${f##*:}: $(stat -c %s "$out/${f##*:}") bytes"
done
