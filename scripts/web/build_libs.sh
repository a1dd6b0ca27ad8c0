#!/usr/bin/env bash
# Builds the libraries of the browser build (WebAssembly, Debian's emscripten)
# from Debian's source packages, once, into a prefix under a cache folder:
#
#   scripts/web/build_libs.sh [CACHE]
#
# CACHE defaults to ${XDG_CACHE_HOME:-$HOME/.cache}/skylance-web. The prefix is
# CACHE/libs-HASH, HASH covering the emscripten toolchain's versions, the
# Debian versions of the source packages and this recipe (this script and its
# patches/), so any change to one of them builds a new prefix. A prefix is
# complete only once its stamp file is written, last; a run that finds it
# complete prints its path and exits at once.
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

# Installs what is missing of the tools, and makes Debian's source packages
# known to apt when they are not.
ensure_tools() {
  local missing=() t
  for t in "${tools[@]}"; do
    dpkg-query -W -f='${Status}\n' "$t" 2>/dev/null | grep -q 'install ok installed' || missing+=("$t")
  done
  local have_src=yes
  [ -n "$(apt-cache showsrc --only-source zlib 2>/dev/null)" ] || have_src=no
  if [ "$have_src" = no ] && [ ! -e "$src_list" ]; then
    say "adding Debian's source packages to apt ($src_list)"
    # The twin of each "Types: deb" stanza that apt already uses for Debian.
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /Types: deb\n/ && /debian/ { sub(/Types: deb\n/, "Types: deb-src\n"); print }' \
      /etc/apt/sources.list.d/debian.sources | as_root tee "$src_list" >/dev/null
    [ -s "$src_list" ] || die "no Debian entry in /etc/apt/sources.list.d/debian.sources to make a deb-src twin of"
  fi
  if [ "$have_src" = no ] || [ ${#missing[@]} -gt 0 ]; then
    say "apt-get update"
    as_root apt-get update -q >&2 || die "apt-get update failed"
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    say "installing ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >&2 \
      || die "could not install ${missing[*]}"
  fi
  [ -n "$(apt-cache showsrc --only-source zlib 2>/dev/null)" ] || die "apt knows no source packages (deb-src)"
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

# Fetches source package $1 into CACHE/sources and unpacks it to $work/src/$1,
# which it leaves in $src. It takes the newest version the mirror serves whole
# (unpacked with Debian's patches); when none is whole (a mirror may lack a
# Debian diff or a security update's files), the newest upstream tarball it
# serves, unpatched. What it used goes to the prefix's manifest.
unpack_source() {
  local pkg=$1 v f upstream dsc orig="" used="" dest=$work/src/$1
  [ ! -e "$dest" ] || die "$pkg: $dest is there already"
  mkdir -p "$cache/sources" "$work/src"
  for v in $(versions_of "$pkg"); do
    if (cd "$cache/sources" && apt-get source --download-only -q "$pkg=$v") >>"$work/fetch.log" 2>&1; then
      dsc=$cache/sources/${pkg}_${v#*:}.dsc
      dpkg-source -q --no-copy -x "$dsc" "$dest" >>"$work/fetch.log" 2>&1 || die "$pkg: dpkg-source -x $dsc failed"
      used="$pkg $v (Debian source package)"
      break
    fi
  done
  if [ -z "$used" ]; then
    for v in $(versions_of "$pkg"); do
      upstream=${v#*:}; upstream=${upstream%-*}
      for f in "$cache/sources/${pkg}_${upstream}".orig.tar.*; do
        if [ -f "$f" ] && [ "${f%.asc}" = "$f" ]; then orig=$f; break; fi
      done
      if [ -n "$orig" ]; then break; fi
    done
    if [ -z "$orig" ]; then
      die "$pkg: the mirror serves neither a whole source package nor an upstream tarball (see $work/fetch.log)"
    fi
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

# The text the prefix's name hashes: toolchain, source versions, recipe.
build_key() {
  dpkg-query -W -f='${Package} ${Version}\n' emscripten clang-14 lld-14 llvm-14 binaryen
  local entry versions
  for entry in "${libs[@]}"; do
    versions=$(versions_of "${entry#*:}")
    printf '%s %s\n' "${entry#*:}" "$(printf '%s' "$versions" | tr '\n' ' ')"
  done
  (cd "$here" && sha256sum build_libs.sh patches/*)
}

main() {
  [ $# -le 1 ] || die "usage: build_libs.sh [CACHE]"
  cache=${1:-${XDG_CACHE_HOME:-$HOME/.cache}/skylance-web}
  mkdir -p "$cache"
  cache=$(cd "$cache" && pwd)
  ensure_tools
  local key
  key=$(build_key)
  prefix=$cache/libs-$(printf '%s\n' "$key" | sha256sum | cut -c1-16)
  local stamp=$prefix/share/skylance-web/complete
  if [ -f "$stamp" ]; then
    printf '%s\n' "$prefix"
    return
  fi

  # One build at a time per cache; a second run waits, then finds it done.
  exec 9>"$cache/lock"
  flock 9
  if [ -f "$stamp" ]; then
    printf '%s\n' "$prefix"
    return
  fi
  # Work folders and prefixes that a stopped or failed run left unfinished.
  local old
  for old in "$cache"/libs-*; do
    [ -f "$old/share/skylance-web/complete" ] || rm -rf "$old"
  done
  rm -rf "$cache"/build.*
  mkdir -p "$prefix/share/skylance-web"
  printf '%s\n' "$key" >"$prefix/share/skylance-web/key.txt"
  work=$(mktemp -d "$cache/build.XXXXXX")
  say "building into $prefix (work folder $work)"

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
  rm -rf "$work"
  touch "$stamp"
  printf '%s\n' "$prefix"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  main "$@"
fi
