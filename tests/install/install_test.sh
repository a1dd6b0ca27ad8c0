#!/usr/bin/env bash
# install_test.sh BUILD_DIR SOURCE_DIR VERSION
#
# Installs the build into a fresh prefix and looks at the result the way a
# desktop and a packager would: every file in its place and nothing else, the
# menu entry and the metainfo accepted by their validators and pointing at
# what was installed, the manual page rendering cleanly with every option of
# --help, the icons at their sizes, and the installed program answering.
set -uo pipefail

build=$1 source=$2 version=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

prefix=$(mktemp -d "${TMPDIR:-/tmp}/skylance-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT

if [ ! -f "$build/dist/skylance.6" ]; then
  echo "FAIL: $build/dist/skylance.6 is missing; build the skylance_manpage target (or everything) first"
  exit 1
fi
if ! log=$(cmake --install "$build" --prefix "$prefix" 2>&1); then
  echo "FAIL: cmake --install failed:"
  echo "$log"
  exit 1
fi

sizes=(16 22 24 32 48 64 128 256)
app_id=org.skylance.Skylance
desktop=share/applications/skylance.desktop
metainfo=share/metainfo/$app_id.metainfo.xml
manpage=share/man/man6/skylance.6

# The layout, exactly: a missing file and a stray one are both faults.
expected=(bin/skylance "$desktop" "$metainfo" "$manpage")
for n in "${sizes[@]}"; do expected+=("share/icons/hicolor/${n}x${n}/apps/skylance.png"); done
want=$(printf '%s\n' "${expected[@]}" | sort)
have=$(cd "$prefix" && find . -type f -printf '%P\n' | sort)
if [ "$want" != "$have" ]; then
  fail "installed files differ from the layout (< missing, > unexpected):"
  diff <(echo "$want") <(echo "$have") | grep '^[<>]'
fi
[ -x "$prefix/bin/skylance" ] || fail "bin/skylance is not executable"

# Every icon the art generator draws is installed, at the size its folder names.
for n in "${sizes[@]}"; do
  [ -f "$source/assets/icons/skylance-$n.png" ] || fail "assets/icons/skylance-$n.png is missing"
done
for f in "$source"/assets/icons/skylance-*.png; do
  n=${f##*/skylance-}; n=${n%.png}
  [[ " ${sizes[*]} " == *" $n "* ]] || fail "assets/icons/skylance-$n.png is drawn but not installed"
done
for n in "${sizes[@]}"; do
  icon=$prefix/share/icons/hicolor/${n}x${n}/apps/skylance.png
  [ -f "$icon" ] || continue
  # PNG: an 8-byte signature, then the IHDR chunk with width and height as
  # big-endian 32-bit numbers at bytes 16 and 20.
  read -r -a b <<<"$(od -An -tu1 -N24 "$icon" | tr "\n" " ")"
  signature="${b[*]:0:8}"
  width=$(( (b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19] ))
  height=$(( (b[20] << 24) | (b[21] << 16) | (b[22] << 8) | b[23] ))
  [ "$signature" = "137 80 78 71 13 10 26 10" ] || fail "${n}x${n}/apps/skylance.png is not a PNG"
  [ "$width x $height" = "$n x $n" ] || fail "${n}x${n}/apps/skylance.png is $width x $height"
done

# The menu entry and the metainfo: valid, and naming what was installed.
if [ -f "$prefix/$desktop" ]; then
  out=$(desktop-file-validate "$prefix/$desktop" 2>&1) || fail "desktop-file-validate: $out"
  [ -z "$out" ] || fail "desktop-file-validate has remarks: $out"
  key() { sed -n "s/^$1=//p" "$prefix/$desktop"; }
  [ "$(key Exec)" = skylance ] || fail "the menu entry runs \"$(key Exec)\", not skylance"
  [ "$(key Icon)" = skylance ] || fail "the menu entry shows icon \"$(key Icon)\", not skylance"
fi
if [ -f "$prefix/$metainfo" ]; then
  out=$(appstreamcli validate --no-net "$prefix/$metainfo" 2>&1) || fail "appstreamcli validate: $out"
  tag() { sed -n "s:.*<$1[^>]*>\([^<]*\)</$1>.*:\1:p" "$prefix/$metainfo" | head -n 1; }
  [ "$(tag id)" = "$app_id" ] || fail "the metainfo's id is \"$(tag id)\", not its file name's $app_id"
  [ "$(tag launchable)" = skylance.desktop ] || fail "the metainfo launches \"$(tag launchable)\""
  [ "$(tag binary)" = skylance ] || fail "the metainfo provides binary \"$(tag binary)\""
  [ "$(tag project_license)" = MIT ] || fail "the metainfo's project_license is \"$(tag project_license)\", not MIT"
  [ "$(tag metadata_license)" = CC0-1.0 ] || fail "the metainfo's metadata_license is \"$(tag metadata_license)\""
  newest=$(sed -n 's/.*<release [^>]*version="\([^"]*\)".*/\1/p' "$prefix/$metainfo" | head -n 1)
  [ "$newest" = "$version" ] || fail "the newest release in the metainfo is $newest, the program is $version"
fi

# The manual page renders without a single warning and carries every option
# that --help lists, each as a paragraph of its own under OPTIONS.
if [ -f "$prefix/$manpage" ]; then
  warnings=$(groff -man -Tutf8 -ww -z "$prefix/$manpage" 2>&1)
  [ -z "$warnings" ] || fail "groff warns about the manual page: $warnings"
  text=$(groff -man -Tascii -P-cbou "$prefix/$manpage" 2>/dev/null)
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS CONTROLS FILES "EXIT STATUS"; do
    grep -qx "$section" <<<"$text" || fail "the manual page has no $section section"
  done
  options=$(sed -n '/^OPTIONS$/,/^[A-Z]/p' <<<"$text")
  help_options=$("$prefix/bin/skylance" --help | grep -oE '^ +--?[a-z][a-z0-9-]*' | tr -d ' ')
  [ -n "$help_options" ] || fail "skylance --help lists no options"
  for opt in $help_options; do
    grep -qE "^ +$opt( |\$)" <<<"$options" || fail "the manual page's OPTIONS lack $opt"
  done
  grep -q "Skylance $version" <<<"$text" || fail "the manual page is not for version $version"
fi

# The installed program, not the one in the build tree, answers.
out=$("$prefix/bin/skylance" --version 2>&1)
[ "$out" = "skylance $version" ] || fail "installed skylance --version printed \"$out\""

# Uninstalling removes every file installed and the folders it made, and
# nothing else: a file of the user's beside them stays, with its folder.
mkdir -p "$prefix/share/applications" && echo mine >"$prefix/share/applications/other.desktop"
if ! out=$("$source/dist/uninstall.sh" "$build" 2>&1); then
  fail "uninstall.sh failed: $out"
else
  left=$(cd "$prefix" && find . -mindepth 1 -printf '%P\n' | sort | tr '\n' ' ')
  [ "$left" = "share share/applications share/applications/other.desktop " ] ||
    fail "after uninstalling, the prefix holds: $left"
fi

if [ "$failures" -ne 0 ]; then
  echo "install: $failures check(s) failed"
  exit 1
fi
echo "install: every check passed"
