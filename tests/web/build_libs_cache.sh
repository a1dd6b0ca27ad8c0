#!/usr/bin/env bash
# The browser libraries' cache (scripts/web/build_libs.sh) without building
# anything: apt, the fetch and the build are stand-ins, the cache a temporary
# folder. Each step runs build_libs.sh's main as a fresh run would and checks
# which prefix it gives, whether it built, fetched or touched apt, and what
# it left in the cache.
#
#   tests/web/build_libs_cache.sh
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../../scripts/web/build_libs.sh
source "$here/../../scripts/web/build_libs.sh"
set +e

fake=$(mktemp -d /tmp/skylance_libs_cache.XXXXXX)
trap 'rm -rf "$fake"' EXIT
cache=$fake/cache
failures=0

# --- stand-ins ----------------------------------------------------------------
# $fake/offered: "PACKAGE VERSION" lines, what apt's lists hold (none: apt
# knows no source packages); $fake/offline: fetching fails; $fake/partial:
# "PACKAGE=VERSION" lines the mirror serves only the upstream tarball of;
# $fake/missing: ones it serves nothing of.
ensure_tools() { :; }
ensure_sources() { echo x >>"$fake/updates"; [ -s "$fake/offered" ]; }
recipe_text() { cat "$fake/recipe"; }
apt-cache() {
  [ "$1 $2" = "showsrc --only-source" ] || return 1
  [ -f "$fake/offered" ] || return 0
  awk -v p="$3" '$1 == p { print "Package: " p; print "Version: " $2; print "" }' "$fake/offered"
}
apt-get() {
  [ "$1 $2" = "source --download-only" ] || return 1
  local pv=${4:-$3} pkg v
  pkg=${pv%%=*} v=${pv#*=}
  echo "$pv" >>"$fake/fetches"
  [ ! -f "$fake/offline" ] || return 100
  ! grep -qxF "$pv" "$fake/missing" 2>/dev/null || return 100
  touch "${pkg}_$(upstream_of "$v").orig.tar.xz"
  grep -qxF "$pv" "$fake/partial" 2>/dev/null && return 100
  touch "${pkg}_${v#*:}.dsc"
}
# shellcheck disable=SC2154  # prefix: build_libs.sh's, set before it builds
build_all() {
  echo "$prefix" >>"$fake/builds"
  mkdir -p "$prefix/lib"
  touch "$prefix/lib/libfake.a"
}

# --- helpers ------------------------------------------------------------------

# Lists apt offers: every package at version $1 but those given after it as
# "PACKAGE VERSION", which are offered at that version instead.
offer() {
  local entry other pkg v=$1 line
  shift
  : >"$fake/offered"
  for entry in "${libs[@]}"; do
    pkg=${entry#*:}
    line="$pkg $v"
    for other in "$@"; do [ "${other%% *}" != "$pkg" ] || line=$other; done
    echo "$line" >>"$fake/offered"
  done
}

# One run of build_libs.sh; sets OUT (its stdout), ERR, BUILT and FETCHED (how
# many builds and fetches it made) and RC.
run() {
  rm -f "$fake/builds" "$fake/fetches" "$fake/updates"
  OUT=$( (main "$cache") 2>"$fake/err")
  RC=$?
  ERR=$(cat "$fake/err")
  BUILT=0 FETCHED=0
  [ ! -f "$fake/builds" ] || BUILT=$(wc -l <"$fake/builds")
  [ ! -f "$fake/fetches" ] || FETCHED=$(wc -l <"$fake/fetches")
}

check() { # WHAT CONDITION...
  local what=$1
  shift
  if "$@"; then return 0; fi
  echo "build_libs_cache: FAILED: $what" >&2
  echo "  stdout: $OUT" >&2
  echo "  stderr: $(tail -n 3 <<<"$ERR")" >&2
  failures=$((failures + 1))
}
prefixes() { find "$cache" -maxdepth 1 -name 'libs-*' | wc -l; }
complete() { [ -f "$1/share/skylance-web/complete" ]; }

# --- the cases ----------------------------------------------------------------

echo "toolchain 1" >"$fake/recipe"
offer 1.0-1

# A cold cache builds, and records what it was built from.
run
first=$OUT
check "a cold cache builds once" [ "$RC" = 0 ] && check "one build" [ "$BUILT" = 1 ]
check "the prefix is complete" complete "$first"
check "versions recorded" grep -qx "zlib 1.0-1" "$first/share/skylance-web/versions.txt"
check "recipe recorded" grep -qx "toolchain 1" "$first/share/skylance-web/recipe.txt"

# Warm: the same prefix at once, without fetching.
run
check "warm: the same prefix" [ "$OUT" = "$first" ]
check "warm: no build, no fetch" [ "$BUILT$FETCHED" = 00 ]

# An older version appearing in the lists changes nothing that was built.
echo "cairo 0.9-1" >>"$fake/offered"
run
check "an older version listed: the same prefix" [ "$OUT" = "$first" ]
check "an older version listed: no build, no fetch" [ "$BUILT$FETCHED" = 00 ]

# No source lists: the prefix built before, with a note, and apt left alone.
rm "$fake/offered"
run
check "no source lists: the same prefix" [ "$OUT" = "$first" ]
check "no source lists: no build, no fetch, no update" [ "$BUILT$FETCHED" = 00 ] && check "no update" [ ! -f "$fake/updates" ]
check "no source lists: said" grep -q "apt knows no source packages" <<<"$ERR"

# A newer version the network cannot bring: the prefix built before.
offer 1.0-1 "libsdl2 9:1.1-1"
touch "$fake/offline"
run
check "offline: the same prefix" [ "$OUT" = "$first" ] && check "offline: no build" [ "$BUILT" = 0 ]
check "offline: said" grep -q "cannot fetch the source packages" <<<"$ERR"
rm "$fake/offline"

# Online, the newer version is built, and only the new prefix is kept, with
# only its own source files.
run
second=$OUT
check "an update: a new prefix" [ "$second" != "$first" ] && check "an update: one build" [ "$BUILT" = 1 ]
check "an update: recorded" grep -qx "libsdl2 9:1.1-1" "$second/share/skylance-web/versions.txt"
check "an update: only the newest prefix kept" [ "$(prefixes)" = 1 ] && check "kept" complete "$second"
check "an update: the old SDL sources gone" [ ! -e "$cache/sources/libsdl2_1.0-1.dsc" ]
check "an update: the new SDL sources kept" [ -e "$cache/sources/libsdl2_1.1.orig.tar.xz" ]
check "an update: the other sources kept" [ -e "$cache/sources/zlib_1.0-1.dsc" ]
run
check "after an update: warm" [ "$OUT" = "$second" ] && check "after an update: nothing done" [ "$BUILT$FETCHED" = 00 ]

# A newer version listed that the mirror does not serve at all: fetched once,
# found to be what was built, and not fetched again.
echo "libogg 1.1-1" >>"$fake/offered"
echo "libogg=1.1-1" >"$fake/missing"
run
check "a version not served: the same prefix" [ "$OUT" = "$second" ] && check "not built" [ "$BUILT" = 0 ]
check "a version not served: fetched" [ "$FETCHED" -gt 0 ]
run
check "and then: nothing done" [ "$BUILT$FETCHED" = 00 ] && check "the same prefix" [ "$OUT" = "$second" ]
rm "$fake/missing"

# A newest version the mirror serves only as a tarball: built once from it,
# then found again with neither a build nor a fetch.
offer 1.0-1 "libsdl2 9:1.1-1" "cairo 2.0-1"
echo "cairo=2.0-1" >"$fake/partial"
run
third=$OUT
check "a tarball only: a new prefix" [ "$third" != "$second" ] && check "built" [ "$BUILT" = 1 ]
check "a tarball only: recorded" grep -qx "cairo 2.0-1 upstream-only" "$third/share/skylance-web/versions.txt"
run
check "a tarball only, again: the same prefix" [ "$OUT" = "$third" ] && check "no build, no fetch" [ "$BUILT$FETCHED" = 00 ]
rm "$fake/partial"

# A new recipe builds anew; a prefix a stopped run left unfinished goes.
mkdir -p "$cache/libs-unfinished/lib"
echo "toolchain 2" >"$fake/recipe"
run
check "a new recipe: a new prefix" [ "$OUT" != "$third" ] && check "built" [ "$BUILT" = 1 ]
check "a new recipe: only it is kept" [ "$(prefixes)" = 1 ]

# No source lists and nothing of this recipe: the lists are asked for.
echo "toolchain 3" >"$fake/recipe"
rm "$fake/offered"
run
check "nothing to use without lists: fails" [ "$RC" != 0 ] && check "asked for the lists" [ -f "$fake/updates" ]

if [ "$failures" -gt 0 ]; then
  echo "build_libs_cache: $failures check(s) failed" >&2
  exit 1
fi
echo "build_libs_cache: every check passed"
