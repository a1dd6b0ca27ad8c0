#!/bin/sh
# make_manpage.sh SKYLANCE TEMPLATE METAINFO OUTPUT
#
# Writes the manual page: the hand-written sections of TEMPLATE, with the
# synopsis and the options taken from the program's own --help, so a new
# option shows up in the manual the next time the game is built. The version
# comes from --version and the date from that version's release entry in
# METAINFO. Only sh, sed and awk, which every Debian system has.
set -eu

bin=$1 template=$2 metainfo=$3 out=$4

help=$("$bin" --help) || { echo "make_manpage: $bin --help failed" >&2; exit 1; }
version=$("$bin" --version | sed -n 's/^skylance \([^ ]*\)$/\1/p')
[ -n "$version" ] || { echo "make_manpage: $bin --version printed no version" >&2; exit 1; }
date=$(sed -n "s/.*<release [^>]*version=\"$version\"[^>]*date=\"\([0-9-]*\)\".*/\1/p" "$metainfo" | head -n 1)
[ -n "$date" ] || {
  echo "make_manpage: $metainfo has no <release version=\"$version\" date=\"...\">; add one for this version" >&2
  exit 1
}

# The help text in roff: the usage lines become the synopsis; indented
# "  --option ARG   text" lines, and other indented "term   meaning" lines,
# become tagged paragraphs, continued by the lines indented deeper below
# them; any other line becomes a plain paragraph.
printf '%s\n' "$help" | awk -v synopsis_file="$out.synopsis" -v options_file="$out.options" '
  # Escapes text for roff; a line never starts with a control character.
  function esc(s) {
    gsub(/\\/, "\\e", s)
    if (s ~ /^[.\047]/) s = "\\&" s
    return s
  }
  # Options in bold, placeholders (FILE, N) in italics, minus signs as such.
  function markup(s,    out, word, rest) {
    s = esc(s)
    out = ""
    while (match(s, /-?-[a-z][a-z0-9-]*|(^|[^A-Za-z])[A-Z][A-Z0-9_]*|(^|[ [|])-($|[] |])/)) {
      word = substr(s, RSTART, RLENGTH)
      out = out substr(s, 1, RSTART - 1)
      s = substr(s, RSTART + RLENGTH)
      if (word ~ /^-?-[a-z]/) {
        gsub(/-/, "\\-", word)
        out = out "\\fB" word "\\fR"
      } else if (word ~ /-/) {
        sub(/-/, "\\-", word)
        out = out word
      } else {
        rest = word
        sub(/[A-Z].*/, "", rest)
        out = out rest "\\fI" substr(word, length(rest) + 1) "\\fR"
      }
    }
    return out s
  }
  function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t]+$/, "", s); return s }
  function indent(s) { match(s, /^[ \t]*/); return RLENGTH }

  BEGIN { part = "usage"; nsyn = 0; item = "" }
  part == "usage" && /^usage:/ { sub(/^usage:[ \t]*/, ""); syn[++nsyn] = $0; next }
  part == "usage" && /^[ \t]+[^ \t]/ && nsyn > 0 {
    line = trim($0)
    if (line ~ /^skylance( |$)/) syn[++nsyn] = line; else syn[nsyn] = syn[nsyn] " " line
    next
  }
  part == "usage" { part = "options" }
  /^[ \t]*$/ { item = ""; next }
  # Indented deeper than the entry above: more of its text.
  item == "entry" && indent($0) > entry_indent { print esc(trim($0)) > options_file; next }
  # An option, or any indented "term   meaning" line.
  /^[ \t]+-/ || /^[ \t]+[^ \t].*[^ \t][ \t][ \t]+[^ \t]/ {
    line = trim($0)
    tag = line; text = ""
    if (match(line, /[ \t][ \t]+/)) { tag = substr(line, 1, RSTART - 1); text = substr(line, RSTART + RLENGTH) }
    print ".TP" > options_file
    print markup(tag) > options_file
    if (text != "") print esc(text) > options_file
    item = "entry"; entry_indent = indent($0)
    next
  }
  {
    if (item != "text") print ".PP" > options_file
    print esc(trim($0)) > options_file
    item = "text"
  }
  END {
    for (i = 1; i <= nsyn; i++) {
      line = syn[i]
      # A comment set off by two spaces ("play in a window") is not syntax.
      if (match(line, /  +/)) line = substr(line, 1, RSTART - 1)
      sub(/^skylance[ \t]*/, "", line)
      if (i > 1) print ".br" > synopsis_file
      print ".B skylance" > synopsis_file
      if (line != "") print markup(line) > synopsis_file
    }
    if (nsyn == 0) { print "make_manpage: --help printed no usage line" > "/dev/stderr"; exit 1 }
  }
'

# The template's @SYNOPSIS@ and @OPTIONS@ lines are replaced whole.
awk -v version="$version" -v date="$date" -v synopsis_file="$out.synopsis" -v options_file="$out.options" '
  function copy(file,    line) { while ((getline line < file) > 0) print line; close(file) }
  $0 == "@SYNOPSIS@" { copy(synopsis_file); next }
  $0 == "@OPTIONS@" { copy(options_file); next }
  { gsub(/@VERSION@/, version); gsub(/@DATE@/, date); print }
' "$template" > "$out.tmp"
rm -f "$out.synopsis" "$out.options"
mv "$out.tmp" "$out"
