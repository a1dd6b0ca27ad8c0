#!/usr/bin/env bash
# Builds the libraries of the browser build (WebAssembly, Debian's emscripten)
# from Debian's source packages, once, into a prefix under a cache folder:
#
#   scripts/web/build_libs.sh [CACHE]
#
# CACHE defaults to ${XDG_CACHE_HOME:-$HOME/.cache}/skylance-web. The prefix is
# CACHE/libs-HASH, HASH covering what was built: the recipe (the emscripten
# toolchain's versions, this script and its patches/) and the version of each
# source package fetched, both recorded in the prefix's share/skylance-web/.
# A prefix is complete only once its stamp file is written, last.
#
# A run uses the newest complete prefix of the same recipe, at once and
# without the network, when it holds the newest source versions apt's lists
# offer or was built when they offered the same, and also when apt cannot say
# (no source lists) or cannot fetch them (no network): then with a note on
# stderr. Otherwise it fetches the sources and builds; a new prefix, once
# complete, is the only one kept.
#
# Progress and timings go to stderr; stdout gets only the prefix's path, as
# the last line, for `$(shell scripts/web/build_libs.sh)` in a Makefile.
#
# On a machine without them, it installs its tools with apt-get and adds a
# deb-src twin of Debian's entry to apt's sources (as root, or through sudo).
set -euo pipefail
shopt -s inherit_errexit  # a failure inside $(...) fails the script too

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
patches=$here/patches

# Library name, Debian source package, in build order (each after what it
# links to). Emscripten's own OpenAL serves the sound, so none is built.
libs=(
  zlib:zlib
  libpng:libpng1.6
  pixman:pixman
  freetype:freetype
  harfbuzz:harfbuzz
  sdl2:libsdl2
  ogg:libogg
  vorbis:libvorbis
  cairo:cairo
)
tools=(emscripten dpkg-dev autotools-dev cmake ninja-build make patch xz-utils bzip2 pkg-config)
src_list=/etc/apt/sources.list.d/skylance-src.sources

opt=-O2
export NODE_PATH=/usr/share/nodejs  # emcc -O2 needs acorn from there

say() { printf '%s\n' "build_libs: $*" >&2; }
die() { say "error: $*"; exit 1; }
as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

# --- tools and sources --------------------------------------------------------

# Installs what is missing of the tools.
ensure_tools() {
  local missing=() t
  for t in "${tools[@]}"; do
    dpkg-query -W -f='${Status}\n' "$t" 2>/dev/null | grep -q 'install ok installed' || missing+=("$t")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  say "apt-get update"
  as_root apt-get update -q >&2 || die "apt-get update failed"
  say "installing ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >&2 \
    || die "could not install ${missing[*]}"
}

# Whether apt's lists hold Debian's source packages.
apt_knows_sources() { [ -n "$(apt-cache showsrc --only-source zlib 2>/dev/null)" ]; }

# Makes Debian's source packages known to apt: a deb-src twin of Debian's
# entry, and apt-get update.
ensure_sources() {
  if [ ! -e "$src_list" ]; then
    say "adding Debian's source packages to apt ($src_list)"
    # The twin of each "Types: deb" stanza that apt already uses for Debian.
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /Types: deb\n/ && /debian/ { sub(/Types: deb\n/, "Types: deb-src\n"); print }' \
      /etc/apt/sources.list.d/debian.sources | as_root tee "$src_list" >/dev/null
    [ -s "$src_list" ] || die "no Debian entry in /etc/apt/sources.list.d/debian.sources to make a deb-src twin of"
  fi
  say "apt-get update"
  as_root apt-get update -q >&2 || die "apt-get update failed"
  apt_knows_sources || die "apt knows no source packages (deb-src)"
}

# The Debian versions of source package $1 that apt offers, newest first.
versions_of() {
  local v sorted=() i
  while read -r v; do
    i=${#sorted[@]}
    sorted+=("$v")
    while [ "$i" -gt 0 ] && dpkg --compare-versions "${sorted[i-1]}" lt "$v"; do
      sorted[i]=${sorted[i-1]}; sorted[i-1]=$v; i=$((i - 1))
    done
  done < <(apt-cache showsrc --only-source "$1" | sed -n 's/^Version: //p' | sort -u)
  [ ${#sorted[@]} -gt 0 ] || die "$1: apt offers no source package"
  printf '%s\n' "${sorted[@]}"
}

# The upstream version in Debian version $1: no epoch, no Debian revision.
upstream_of() {
  local v=${1#*:}
  printf '%s\n' "${v%-*}"
}

# The upstream tarball of source package $1 at Debian version $2 in
# CACHE/sources, if a fetch left one there.
orig_tarball() {
  local f
  for f in "$cache/sources/${1}_$(upstream_of "$2")".orig.tar.*; do
    if [ -f "$f" ] && [ "${f%.asc}" = "$f" ]; then printf '%s\n' "$f"; return 0; fi
  done
  return 1
}

# Fetches the newest version of source package $1 that the mirror serves
# whole into CACHE/sources (files already there are not fetched again) and
# prints its line of versions.txt, "PACKAGE VERSION"; fails when it gets none.
fetch_whole() {
  local v
  for v in $(versions_of "$1"); do
    if (cd "$cache/sources" && apt-get source --download-only -q "$1=$v") >>"$work/fetch.log" 2>&1; then
      printf '%s %s\n' "$1" "$v"
      return 0
    fi
  done
  return 1
}

# For source package $1, of which the mirror serves no version whole (it may
# lack a Debian diff or a security update's files), the line of the newest
# version whose upstream tarball a fetch brought: "PACKAGE VERSION
# upstream-only".
fetch_tarball() {
  local v
  for v in $(versions_of "$1"); do
    if orig_tarball "$1" "$v" >/dev/null; then
      printf '%s %s upstream-only\n' "$1" "$v"
      return 0
    fi
  done
  say "$1: the mirror serves neither a whole source package nor an upstream tarball (see $work/fetch.log)"
  return 1
}

# Every source package's line of versions.txt, in build order. Fails when no
# package comes whole: then the mirror cannot be reached, and tarballs that
# earlier fetches left behind must not stand in for what it serves.
fetch_sources() {
  local entry pkg whole=0 line
  mkdir -p "$cache/sources"
  for entry in "${libs[@]}"; do
    pkg=${entry#*:}
    if line=$(fetch_whole "$pkg"); then
      whole=$((whole + 1))
    else
      line="$pkg ?"
    fi
    printf '%s\n' "$line" >>"$work/fetched"
  done
  [ "$whole" -gt 0 ] || return 1
  while read -r pkg line; do
    if [ "$line" = "?" ]; then fetch_tarball "$pkg" || return 1; else printf '%s %s\n' "$pkg" "$line"; fi
  done <"$work/fetched"
}

# Unpacks source package $1, as fetch_sources fetched it into $work/versions.txt,
# to $work/src/$1, which it leaves in $src: a whole one with Debian's patches,
# an upstream tarball unpatched. What it used goes to the prefix's manifest.
unpack_source() {
  local pkg=$1 v how orig used dest=$work/src/$1 dsc
  [ ! -e "$dest" ] || die "$pkg: $dest is there already"
  read -r _ v how < <(grep "^$pkg " "$work/versions.txt") || die "$pkg: not fetched"
  mkdir -p "$work/src"
  if [ -z "$how" ]; then
    dsc=$cache/sources/${pkg}_${v#*:}.dsc
    dpkg-source -q --no-copy -x "$dsc" "$dest" >>"$work/fetch.log" 2>&1 || die "$pkg: dpkg-source -x $dsc failed"
    used="$pkg $v (Debian source package)"
  else
    orig=$(orig_tarball "$pkg" "$v") || die "$pkg: the upstream tarball of $v is gone from $cache/sources"
    mkdir -p "$dest"
    tar -xf "$orig" -C "$dest" --strip-components=1 || die "$pkg: cannot unpack $orig"
    used="$pkg $(basename "$orig") (upstream tarball only: the mirror lacks the rest)"
  fi
  printf '%s\n' "$used" >>"$prefix/share/skylance-web/sources.txt"
  src=$dest
}

# --- build helpers ------------------------------------------------------------

# Configures, builds and installs the CMake project in $1 with the options
# that follow, statically, for Emscripten.
cmake_install() {
  local src=$1; shift
  # emcmake's default emulator passes node a flag that today's node refuses,
  # which fails every check that runs a test program (libogg's type sizes).
  emcmake cmake -S "$src" -B "$src/_build" -G Ninja \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node);--no-experimental-fetch" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="$opt -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="$opt -DNDEBUG" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF \
    "$@"
  cmake --build "$src/_build" -j2
  cmake --install "$src/_build"
}

# Runs the autotools configure script in the current folder for Emscripten
# with the options that follow. Debian's patches may have touched the inputs
# of the generated files; without the autotools to remake those, make must
# see them as current.
autotools_configure() {
  find . -name config.sub -exec cp /usr/share/misc/config.sub {} \;
  find . -name config.guess -exec cp /usr/share/misc/config.guess {} \;
  find . -name aclocal.m4 -exec touch {} +
  find . \( -name configure -o -name config.h.in -o -name Makefile.in \) -exec touch {} +
  ./configure --host=wasm32-unknown-emscripten --build="$(/usr/share/misc/config.guess)" \
    --prefix="$prefix" --disable-shared --enable-static "$@"
}

# --- the libraries ------------------------------------------------------------
# Each builds in the current (temporary) folder and installs into $prefix.

build_zlib() {
  unpack_source zlib
  cd "$src"
  CFLAGS="$opt" ./configure --static --prefix="$prefix"
  make -j2 install
}

build_libpng() {
  unpack_source libpng1.6
  cmake_install "$src" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF
}

# SSE2/SSSE3 through Emscripten's SIMD headers, which lower them to WebAssembly
# SIMD; the patch tells pixman's CPU check that they are there. Emscripten has
# no MMX, only clang's x86 mmintrin.h, which pixman includes without using it:
# an empty one stands in.
build_pixman() {
  unpack_source pixman
  cd "$src"
  patch -p1 <"$patches/pixman-wasm-cpu-features.patch"
  mkdir wasm-shim
  printf '/* Empty: WebAssembly has no MMX, and pixman uses none of it here. */\n' >wasm-shim/mmintrin.h
  CFLAGS="$opt -msimd128 -I$src/wasm-shim" autotools_configure \
    --enable-sse2 --enable-ssse3 --disable-mmx --disable-vmx --disable-arm-simd --disable-arm-neon \
    --disable-arm-iwmmxt --disable-mips-dspr2 --disable-loongson-mmi --disable-openmp --disable-gtk --disable-libpng \
    --disable-timers
  make -C pixman -j2 install
  make install-pkgconfigDATA
}

# With our zlib: its bundled copy would clash with libz.a in the game's link.
# FreeType's rasteriser flattens curves one way where SSE2 is (x86-64, the
# desktop) and another elsewhere, which draws a curved glyph's edge a step
# apart: SSE2 on WebAssembly SIMD makes it draw the desktop's very pixels.
build_freetype() {
  unpack_source freetype
  cmake_install "$src" -DCMAKE_C_FLAGS="-msimd128 -msse2" \
    -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}

# No threads in the browser: without this, harfbuzz.pc asks the game's link
# for -pthread, which Emscripten refuses for objects built without atomics.
build_harfbuzz() {
  unpack_source harfbuzz
  cmake_install "$src" -DCMAKE_DISABLE_FIND_PACKAGE_Threads=ON \
    -DHB_HAVE_FREETYPE=ON -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF -DHB_HAVE_GRAPHITE2=OFF -DHB_HAVE_GOBJECT=OFF \
    -DHB_BUILD_UTILS=OFF -DHB_BUILD_SUBSET=OFF
}

# SDL's own Emscripten backends (video, audio, events); no threads, no CPU
# probing, no assembly.
build_sdl2() {
  unpack_source libsdl2
  cmake_install "$src" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_TESTS=OFF \
    -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF -DSDL_ASSEMBLY=OFF -DSDL_CPUINFO=OFF
}

build_ogg() {
  unpack_source libogg
  cmake_install "$src" -DINSTALL_DOCS=OFF
}

build_vorbis() {
  unpack_source libvorbis
  cmake_install "$src"
}

# Image surfaces and FreeType fonts only. Its configure cannot tell the float
# word order of a WebAssembly object, nor has it a mutex without threads; the
# patch mends the spline callbacks WebAssembly traps on.
build_cairo() {
  unpack_source cairo
  cd "$src"
  patch -p1 <"$patches/cairo-spline-callback-signatures.patch"
  ax_cv_c_float_words_bigendian=no CFLAGS="$opt -DCAIRO_NO_MUTEX=1" autotools_configure \
    --enable-ft --enable-png --disable-fc --disable-xlib --disable-xlib-xrender --disable-xcb --disable-xcb-shm \
    --disable-quartz --disable-win32 --disable-os2 --disable-beos --disable-drm --disable-gl --disable-glesv2 \
    --disable-glesv3 --disable-egl --disable-glx --disable-wgl --disable-script --disable-ps --disable-pdf \
    --disable-svg --disable-tee --disable-xml --disable-gobject --disable-trace --disable-interpreter \
    --disable-symbol-lookup --disable-full-testing --disable-valgrind --disable-gtk-doc --disable-pthread --without-x
  make -C src -j2 install
}

# --- main ---------------------------------------------------------------------

# The recipe: the toolchain's versions and this script with its patches.
recipe_text() {
  dpkg-query -W -f='${Package} ${Version}\n' emscripten clang-14 lld-14 llvm-14 binaryen
  (cd "$here" && sha256sum build_libs.sh patches/*)
}

# "PACKAGE VERSION" of the newest version apt's lists offer of each source
# package, in build order.
offered_versions() {
  local entry pkg
  for entry in "${libs[@]}"; do
    pkg=${entry#*:}
    printf '%s %s\n' "$pkg" "$(versions_of "$pkg" | head -n 1)"
  done
}

# The newest complete prefix in CACHE built by recipe $1; nothing when none.
newest_prefix() {
  local stamp dir
  while read -r stamp; do
    dir=${stamp%/share/skylance-web/complete}
    if [ "$(cat "$dir/share/skylance-web/recipe.txt" 2>/dev/null)" = "$1" ]; then
      printf '%s\n' "$dir"
      return
    fi
  done < <(ls -1t "$cache"/libs-*/share/skylance-web/complete 2>/dev/null)
}

# Whether prefix $1 is as new as the source versions apt offers, $2
# (offered_versions' lines): it holds them, or it was built, or last found,
# when apt offered the same (the newest whole versions may not be served).
up_to_date() {
  [ "$(cut -d' ' -f1,2 "$1/share/skylance-web/versions.txt" 2>/dev/null)" = "$2" ] ||
    [ "$(cat "$1/share/skylance-web/offered.txt" 2>/dev/null)" = "$2" ]
}

# Keeps prefix $1 and the source files it was built from; removes every other
# prefix and source file in CACHE.
keep_only() {
  local old f keep pkg v kept=()
  for old in "$cache"/libs-*; do
    [ "$old" = "$1" ] || rm -rf "$old"
  done
  while read -r pkg v _; do
    v=${v#*:}
    kept+=("${pkg}_${v%-*}")
  done <"$1/share/skylance-web/versions.txt"
  for f in "$cache"/sources/*; do
    [ -e "$f" ] || continue
    keep=no
    for pkg in "${kept[@]}"; do
      case ${f##*/} in "$pkg".* | "$pkg"-*) keep=yes ;; esac
    done
    [ "$keep" = yes ] || rm -f "$f"
  done
}

# Prints prefix $1 as the one to use; with a note $2 on stderr when given.
use() {
  [ -z "${2:-}" ] || say "$2"
  printf '%s\n' "$1"
}

# Builds every library into $prefix from the sources in $work.
build_all() {
  export CC=emcc CXX=em++ AR=emar RANLIB=emranlib
  export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig:$prefix/share/pkgconfig PKG_CONFIG_PATH=
  local entry lib rc start total_start=$SECONDS
  for entry in "${libs[@]}"; do
    lib=${entry%%:*}
    start=$SECONDS
    say "$lib: building (log $work/$lib.log)"
    # Run untested, or errexit would be off inside the build.
    set +e
    (set -e; cd "$work"; "build_$lib") >"$work/$lib.log" 2>&1
    rc=$?
    set -e
    if [ "$rc" != 0 ]; then
      tail -n 30 "$work/$lib.log" >&2
      die "$lib failed; its log is $work/$lib.log"
    fi
    say "$lib: $((SECONDS - start)) s"
    printf '%s %s\n' "$lib" "$((SECONDS - start))" >>"$prefix/share/skylance-web/timings.txt"
  done
  say "all libraries: $((SECONDS - total_start)) s"
  rm -rf "$prefix/share/man"  # zlib's and libpng's manual pages
}

main() {
  [ $# -le 1 ] || die "usage: build_libs.sh [CACHE]"
  cache=${1:-${XDG_CACHE_HOME:-$HOME/.cache}/skylance-web}
  mkdir -p "$cache"
  cache=$(cd "$cache" && pwd)
  ensure_tools
  local recipe offered="" last
  recipe=$(recipe_text)
  last=$(newest_prefix "$recipe")
  # What apt's lists say needs no network; fetching does.
  if apt_knows_sources; then
    offered=$(offered_versions)
    if [ -n "$last" ] && up_to_date "$last" "$offered"; then
      use "$last"
      return
    fi
  elif [ -n "$last" ]; then
    use "$last" "apt knows no source packages: using the libraries built before"
    return
  fi

  # One build at a time per cache; a second run waits, then finds it done.
  exec 9>"$cache/lock"
  flock 9
  [ -n "$offered" ] || { ensure_sources; offered=$(offered_versions); }
  last=$(newest_prefix "$recipe")
  if [ -n "$last" ] && up_to_date "$last" "$offered"; then
    use "$last"
    return
  fi
  # Work folders and prefixes that a stopped or failed run left unfinished.
  local old
  for old in "$cache"/libs-*; do
    [ -f "$old/share/skylance-web/complete" ] || rm -rf "$old"
  done
  rm -rf "$cache"/build.*
  work=$(mktemp -d "$cache/build.XXXXXX")
  say "fetching the source packages (log $work/fetch.log)"
  if ! fetch_sources >"$work/versions.txt"; then
    [ -n "$last" ] || die "cannot fetch the source packages"
    rm -rf "$work"
    use "$last" "cannot fetch the source packages: using the libraries built before"
    return
  fi
  prefix=$cache/libs-$(printf '%s\n' "$recipe" "$(cat "$work/versions.txt")" | sha256sum | cut -c1-16)
  local stamp=$prefix/share/skylance-web/complete
  # The newest whole versions are not served, and what is was built before.
  if [ -f "$stamp" ]; then
    rm -rf "$work"
    printf '%s\n' "$offered" >"$prefix/share/skylance-web/offered.txt"
    keep_only "$prefix"
    use "$prefix"
    return
  fi
  mkdir -p "$prefix/share/skylance-web"
  printf '%s\n' "$recipe" >"$prefix/share/skylance-web/recipe.txt"
  printf '%s\n' "$offered" >"$prefix/share/skylance-web/offered.txt"
  cp "$work/versions.txt" "$prefix/share/skylance-web/versions.txt"
  say "building into $prefix (work folder $work)"
  build_all
  rm -rf "$work"
  touch "$stamp"
  keep_only "$prefix"
  use "$prefix"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  main "$@"
fi
