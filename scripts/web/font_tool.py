#!/usr/bin/python3
"""The pieces of subset_fonts.sh that need fontTools or a parser:

  font_tool.py chars OUT FILE...
      Writes to OUT (one U+XXXX a line, pyftsubset's --unicodes-file) every
      character the game can draw: those of the string and character
      literals of the C++ FILEs (.cpp, .h, .inc), every character of the
      other FILEs (the stage scripts, whose messages are drawn as they are),
      printable ASCII and Latin-1's printable half.
  font_tool.py encoded FONT IN OUT [PYFTSUBSET_OPTION...]
      Writes to OUT the characters of IN, those FreeType's autohinter
      measures their styles by, and those of every glyph of FONT that
      shaping can reach from them (a ligature such as "fi", an alternate
      form), as pyftsubset with those options keeps them: what keeps the
      kept glyphs hinted as in the whole font.
  font_tool.py rename FONT FAMILY DESCRIPTION
      Gives FONT (changed in place) the family FAMILY in every record of its
      name table that names it (family, full name, unique ID, PostScript
      name, typographic family, in every language), DESCRIPTION as its
      description, and no vendor.
  font_tool.py licence OUT COPYRIGHT FONT TITLE
      Writes the licence text of FONT to OUT: the stanza of the Debian
      copyright file COPYRIGHT that covers FONT's file, then the copyright
      and licence text the font carries in its name table.

fontTools is Debian's python3-fonttools; this runs with the interpreter
that has it (subset_fonts.sh picks it).
"""
import fnmatch
import logging
import os
import re
import sys
import unicodedata

# The characters drawn whatever the texts: names of keys, controllers and
# files reach the screen through plat::Printable, which keeps any character
# but the controls. A font cannot hold every one; these two ranges cover
# the names a player is likely to meet, and anything else is drawn as the
# font's missing-glyph box.
ALWAYS = list(range(0x20, 0x7F)) + list(range(0xA0, 0x100))

SIMPLE_ESCAPES = {
    "n": 0x0A, "t": 0x09, "r": 0x0D, "v": 0x0B, "f": 0x0C, "a": 0x07, "b": 0x08,
    "\\": 0x5C, "'": 0x27, '"': 0x22, "?": 0x3F,
}

# One token of C++ that matters here: a comment, a number (whose digit
# separators are not character literals), a word (which may be a literal's
# prefix), a raw string, or an ordinary string or character literal.
TOKEN = re.compile(
    r"""(?P<comment>//[^\n]*|/\*.*?\*/)
      | (?P<number>\.?[0-9](?:'?[0-9A-Za-z_.]|[eEpP][+-])*)
      | (?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^()\\ \t\n]{0,16})\((?P<rawbody>.*?)\)(?P=delim)")
      | (?P<literal>(?:u8|u|U|L)?(?P<quote>["'])(?P<body>(?:\\.|[^\\\n])*?)(?P=quote))
      | (?P<word>[A-Za-z_][A-Za-z0-9_]*)
    """,
    re.VERBOSE | re.DOTALL,
)


def decode_literal(body):
    """A literal's body with its escapes undone, as the bytes it stands for
    (\\x and octal escapes are bytes; \\u and \\U characters, in UTF-8)."""
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out += c.encode("utf-8")
            i += 1
            continue
        e = body[i + 1] if i + 1 < len(body) else ""
        if e == "x":
            m = re.match(r"[0-9A-Fa-f]+", body[i + 2:])
            if m:
                out.append(int(m.group(), 16) & 0xFF)
                i += 2 + len(m.group())
                continue
        elif e in "uU":
            n = 4 if e == "u" else 8
            digits = body[i + 2:i + 2 + n]
            if re.fullmatch(r"[0-9A-Fa-f]{%d}" % n, digits):
                out += chr(int(digits, 16)).encode("utf-8", "surrogatepass")
                i += 2 + n
                continue
        elif e in "01234567":
            m = re.match(r"[0-7]{1,3}", body[i + 1:])
            out.append(int(m.group(), 8) & 0xFF)
            i += 1 + len(m.group())
            continue
        elif e in SIMPLE_ESCAPES:
            out.append(SIMPLE_ESCAPES[e])
            i += 2
            continue
        # An escape C++ does not know: the compiler refuses it anyway.
        out += e.encode("utf-8")
        i += 2
    return bytes(out)


def literal_texts(source):
    """The texts of a C++ source's string and character literals."""
    for m in TOKEN.finditer(source):
        if m.group("raw") is not None:
            yield m.group("rawbody")
        elif m.group("literal") is not None:
            yield decode_literal(m.group("body")).decode("utf-8", "replace")


def drawable(ch):
    # Controls, formats (a byte-order mark), surrogates and what a broken
    # UTF-8 sequence decodes to are never drawn.
    return ch != "\ufffd" and not unicodedata.category(ch).startswith("C")


def chars(out, files):
    found = set(ALWAYS)
    for path in files:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        if os.path.splitext(path)[1] in (".cpp", ".h", ".inc"):
            for t in literal_texts(text):
                found.update(ord(ch) for ch in t if drawable(ch))
        else:
            found.update(ord(ch) for ch in text if drawable(ch))
    with open(out, "w", encoding="ascii") as f:
        for cp in sorted(found):
            f.write("U+%04X\n" % cp)
    extra = sorted(cp for cp in found if cp > 0xFF)
    print("font_tool: %d characters, beyond Latin-1: %s" % (len(found), " ".join("U+%04X" % cp for cp in extra)),
          file=sys.stderr)


# The game's text is drawn with light hinting, which is FreeType's
# autohinter's: it sorts glyphs into styles by the characters the cmap maps
# to them, and measures each style (its heights and stem widths) on a few
# characters of its own. A cut-down font without them would hint the
# style's glyphs otherwise. The kept characters fall in three: Latin (whose
# characters are ASCII), Latin superscripts (ª ² ³ ¹ º), and CJK, the style
# of the kana and full-width forms and, in the fallback, of whatever no
# script claims (arrows, triangles). Their characters, from FreeType's
# afscript.h and afblue.dat:
AUTOHINT_REFERENCES = (
    # Latin superscript fallback
    "ᵒᴼ⁰"
    "⁰³⁵⁷ᵀᴴᴱᴼ" "⁰¹²³ᴱᴸᴼᵁ" "ᵇᵈᵏʰʲᶠⁱ" "ᵉᵒʳˢˣᶜᶻ" "ᵖʸᵍ"
    # CJK ideographs
    "田囗"
    "他们你來們到和地对對就席我时時會来為能舰說说这這齊" "军同已愿既星是景民照现現理用置要軍那配里開雷露面顾"
    "个为人他以们你來個們到和大对對就我时時有来為要說说" "主些因它想意理生當看着置者自著裡过还进進過道還里面"
)


def read_unicodes(path):
    with open(path, encoding="ascii") as f:
        return {int(line.strip()[2:], 16) for line in f if line.strip()}


def encoded(path, into, out, options):
    """A glyph that shaping reaches through a substitution keeps its own
    character in the cut-down font's cmap, if it had one. FreeType's
    autohinter, which draws the game's text (light hinting), tells a glyph's
    script by the characters mapped to it: without the mapping a ligature
    would be hinted otherwise than with the whole font, or not at all."""
    from fontTools import subset
    from fontTools.ttLib import TTFont

    # What the subsetter drops (FontForge's timestamp) is no news here.
    logging.getLogger("fontTools.subset").setLevel(logging.ERROR)
    cmap = TTFont(path, lazy=True).getBestCmap()
    wanted = read_unicodes(into) | {ord(ch) for ch in AUTOHINT_REFERENCES if ord(ch) in cmap}
    opts = subset.Options()
    opts.parse_opts(options)
    while True:
        font = TTFont(path)
        subsetter = subset.Subsetter(opts)
        subsetter.populate(unicodes=wanted)
        subsetter.subset(font)
        kept = set(font.getGlyphOrder())
        more = {cp for cp, glyph in cmap.items() if glyph in kept} - wanted
        if not more:
            break
        wanted |= more
    with open(out, "w", encoding="ascii") as f:
        for cp in sorted(wanted):
            f.write("U+%04X\n" % cp)
    added = sorted(wanted - read_unicodes(into))
    print("font_tool: %s: characters for the hinting and of glyphs shaping reaches: %s"
          % (os.path.basename(path), " ".join("U+%04X" % cp for cp in added) or "none"), file=sys.stderr)


def rename(path, family, description):
    from fontTools.ttLib import TTFont

    # The original's date stays: the same sources make the same font.
    font = TTFont(path, recalcTimestamp=False)
    name = font["name"]
    postscript = re.sub(r"[^A-Za-z0-9-]", "", family)
    version = (name.getDebugName(5) or "").replace("Version ", "").strip()
    subfamily = name.getDebugName(2) or "Regular"
    unique = "%s %s" % (family, version) if version else family
    new = {1: family, 3: unique, 4: family if subfamily == "Regular" else "%s %s" % (family, subfamily),
           6: postscript, 16: family, 18: family, 21: family}
    for record in name.names:
        if record.nameID in new:
            record.string = new[record.nameID]
    name.setName(description, 10, 3, 1, 0x409)
    # The vendor of a derived font is not the original's.
    font["OS/2"].achVendID = "NONE"
    font.save(path)
    left = [r.toUnicode() for r in name.names if r.nameID in new and r.toUnicode() not in new.values()]
    if left:
        sys.exit("font_tool: records left unrenamed in %s: %s" % (path, left))


def deb822(path):
    """The paragraphs of a Debian control-style file, as field -> value (a
    continuation line's leading blank dropped, a lone "." a blank line)."""
    paragraphs, fields, key = [], {}, None
    with open(path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            if not line.strip():
                if fields:
                    paragraphs.append(fields)
                fields, key = {}, None
            elif line[0] in " \t" and key:
                rest = line[1:]
                fields[key] += "\n" + ("" if rest.strip() == "." else rest)
            else:
                key, _, value = line.partition(":")
                fields[key] = value.strip()
    if fields:
        paragraphs.append(fields)
    return paragraphs


def licence(out, copyright_file, font_path, title):
    from fontTools.ttLib import TTFont

    paragraphs = deb822(copyright_file)
    base = os.path.basename(font_path)
    # The last Files paragraph that matches wins, as in the format. Where the
    # font lay in its source is not known: a pattern is matched by its last
    # part, and the packaging's own (debian/...) never.
    covering = None
    for p in paragraphs:
        patterns = [g for g in p.get("Files", "").split() if not g.startswith("debian/")]
        if any(fnmatch.fnmatch(base, g.rsplit("/", 1)[-1]) for g in patterns):
            covering = p
    if covering is None:
        sys.exit("font_tool: %s has no stanza for %s" % (copyright_file, base))
    short, _, text = covering.get("License", "").partition("\n")
    if not text.strip():
        for p in paragraphs:
            if "Files" not in p and p.get("License", "").partition("\n")[0].strip() == short.strip():
                text = p["License"].partition("\n")[2]
    if not text.strip():
        sys.exit("font_tool: %s has no text for the licence %s" % (copyright_file, short))
    name = TTFont(font_path, lazy=True)["name"]
    parts = [
        title,
        "",
        "As Debian states it (%s, for %s):" % (copyright_file, base),
        "",
        "Copyright: " + covering.get("Copyright", "").strip().replace("\n", "\n           "),
        "License: " + short.strip(),
        "",
        text.strip("\n"),
    ]
    carried = [(i, name.getDebugName(i)) for i in (0, 13, 14)]
    if any(v for _, v in carried):
        parts += ["", "", "As the font itself carries it (its name table):"]
        labels = {0: "Copyright notice", 13: "Licence", 14: "Licence URL"}
        for i, v in carried:
            if v:
                parts += ["", "%s:" % labels[i], "", v.replace("\r\n", "\n").strip("\n")]
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(line.rstrip() for line in "\n".join(parts).split("\n")) + "\n")


def main(argv):
    if len(argv) >= 3 and argv[1] == "chars":
        chars(argv[2], argv[3:])
    elif len(argv) >= 5 and argv[1] == "encoded":
        encoded(argv[2], argv[3], argv[4], argv[5:])
    elif len(argv) == 5 and argv[1] == "rename":
        rename(*argv[2:])
    elif len(argv) == 6 and argv[1] == "licence":
        licence(*argv[2:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
