#!/usr/bin/env bash
# Builds the C libraries the web build links (SDL2, FreeType, HarfBuzz, SDL2_ttf, SQLite,
# FriBidi, libmpg123)
# for wasm from Debian's source packages, once: tools/web/build-libs.sh OUT_DIR
# The sources come from `apt-get source` (tools/web/enable-sources.sh gives apt the entry);
# each library is configured with emcmake and installed into OUT_DIR/prefix. A library is
# built again only when its Debian version or this script changed.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mkdir -p "$1" && cd "$1" && pwd)
prefix=$out/prefix
src=$out/src
jobs=${KELDRIM_WEB_JOBS:-$(nproc)}
mkdir -p "$prefix" "$src"
# emcc's optimiser loads Debian's node modules (acorn and friends) from there.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
# Raised whenever a recipe below changes, so that a cached build is made again.
recipe=1
# Single-threaded wasm with exceptions off for C; -O2 everywhere (the app links with -O2).
cflags="-O2"

log() { echo "web libs: $*"; }

# Prints the version apt would fetch for a source package.
source_version() {
  apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -1
}

# Fetches and unpacks source package $1 into $src/$1 (once per version); prints the folder.
fetch() {
  local name=$1 version dir
  version=$(source_version "$name")
  if [ -z "$version" ]; then
    echo "web libs: apt has no source package $name (run tools/web/enable-sources.sh)" >&2
    return 1
  fi
  dir=$src/$name-$version
  if [ ! -f "$dir/.unpacked" ]; then
    rm -rf "$dir" "$src/$name.tmp"
    mkdir -p "$src/$name.tmp"
    # A mirror may lack a file the .dsc lists but no build needs (an upstream signature):
    # apt then fails after fetching the rest, and dpkg-source unpacks what it has.
    (cd "$src/$name.tmp" && { apt-get source -qq "$name=$version" >/dev/null 2>&1 ||
      { ls ./*.dsc >/dev/null 2>&1 && dpkg-source --no-check -x ./*.dsc >/dev/null; } ||
      apt-get source -qq "$name=$version"; })
    local unpacked
    unpacked=$(find "$src/$name.tmp" -mindepth 1 -maxdepth 1 -type d | head -1)
    [ -n "$unpacked" ] || { echo "web libs: apt-get source $name unpacked nothing" >&2; return 1; }
    mv "$unpacked" "$dir"
    rm -rf "$src/$name.tmp"
    touch "$dir/.unpacked"
  fi
  echo "$dir"
}

# True when library $1 was built from version $2 by this script.
built() { [ -f "$out/$1.stamp" ] && [ "$(cat "$out/$1.stamp")" = "$2 $recipe" ]; }
mark() { echo "$2 $recipe" >"$out/$1.stamp"; }

cmake_lib() {
  local name=$1 dir=$2
  shift 2
  rm -rf "$out/build-$name"
  emcmake cmake -S "$dir" -B "$out/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cflags" "$@" >"$out/build-$name.log" 2>&1 ||
    { tail -40 "$out/build-$name.log" >&2; return 1; }
  cmake --build "$out/build-$name" -j "$jobs" >>"$out/build-$name.log" 2>&1 &&
    cmake --install "$out/build-$name" >>"$out/build-$name.log" 2>&1 ||
    { tail -40 "$out/build-$name.log" >&2; return 1; }
  rm -rf "$out/build-$name"
}

build_sdl2() {
  local dir version
  version=$(source_version libsdl2)
  built sdl2 "$version" && return 0
  dir=$(fetch libsdl2)
  log "SDL2 $version"
  cmake_lib sdl2 "$dir" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF \
    -DSDL_THREADS=OFF
  mark sdl2 "$version"
}

build_freetype() {
  local dir version
  version=$(source_version freetype)
  built freetype "$version" && return 0
  dir=$(fetch freetype)
  log "FreeType $version"
  cmake_lib freetype "$dir" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_HARFBUZZ=ON
  mark freetype "$version"
}

build_harfbuzz() {
  local dir version
  version=$(source_version harfbuzz)
  built harfbuzz "$version" && return 0
  dir=$(fetch harfbuzz)
  log "HarfBuzz $version"
  cmake_lib harfbuzz "$dir" -DHB_HAVE_FREETYPE=ON -DHB_BUILD_SUBSET=OFF -DHB_HAVE_GLIB=OFF \
    -DHB_HAVE_ICU=OFF -DHB_HAVE_GOBJECT=OFF -DHB_BUILD_UTILS=OFF -DHB_BUILD_TESTS=OFF
  mark harfbuzz "$version"
}

build_sdl2_ttf() {
  local dir version
  version=$(source_version libsdl2-ttf)
  built sdl2_ttf "$version" && return 0
  dir=$(fetch libsdl2-ttf)
  log "SDL2_ttf $version"
  cmake_lib sdl2_ttf "$dir" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON -DSDL2TTF_SAMPLES=OFF \
    -DCMAKE_POSITION_INDEPENDENT_CODE=OFF
  mark sdl2_ttf "$version"
}

# SQLite's source tree makes its one-file amalgamation with host tools (tclsh, lemon);
# that file is compiled for wasm on its own, without threads.
build_sqlite() {
  local dir version work
  version=$(source_version sqlite3)
  built sqlite "$version" && return 0
  dir=$(fetch sqlite3)
  log "SQLite $version"
  work=$out/build-sqlite
  rm -rf "$work"
  mkdir -p "$work"
  (cd "$work" && "$dir/configure" --disable-tcl >"$work.log" 2>&1 &&
    make -j "$jobs" sqlite3.c >>"$work.log" 2>&1) || { tail -40 "$work.log" >&2; return 1; }
  emcc $cflags -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0 \
    -c "$work/sqlite3.c" -o "$work/sqlite3.o"
  mkdir -p "$prefix/lib" "$prefix/include"
  rm -f "$prefix/lib/libsqlite3.a"
  emar rcs "$prefix/lib/libsqlite3.a" "$work/sqlite3.o"
  cp "$work/sqlite3.h" "$work/sqlite3ext.h" "$prefix/include/"
  rm -rf "$work"
  mark sqlite "$version"
}

# FriBidi with its own configure (autotools): the generated tables ship in the source, and
# Debian's patches leave the autotools files newer than their outputs, so those tools are
# not run again.
build_fribidi() {
  local dir version work
  version=$(source_version fribidi)
  built fribidi "$version" && return 0
  dir=$(fetch fribidi)
  log "FriBidi $version"
  work=$out/build-fribidi
  rm -rf "$work"
  cp -a "$dir" "$work"
  (cd "$work" && emconfigure ./configure --host=wasm32 --prefix="$prefix" --disable-shared \
    --enable-static --disable-debug CFLAGS="$cflags" >"$work.log" 2>&1 &&
    emmake make -C lib -j "$jobs" install ACLOCAL=true AUTOCONF=true AUTOMAKE=true \
      AUTOHEADER=true >>"$work.log" 2>&1) || { tail -40 "$work.log" >&2; return 1; }
  rm -rf "$work"
  mark fribidi "$version"
}

# libmpg123 alone (no libout123, no programs) through its CMake port, with the portable
# C decoder: the port picks "generic" for a processor it does not know, as wasm32 is.
build_mpg123() {
  local dir version
  version=$(source_version mpg123)
  built mpg123 "$version" && return 0
  dir=$(fetch mpg123)
  log "libmpg123 $version"
  # The port calls check_type_size without including its module, and that check reads
  # wrong widths from a wasm object: wasm32 has a 32-bit long and a 64-bit off_t.
  echo "include(CheckTypeSize)" >"$out/mpg123-include.cmake"
  cmake_lib mpg123 "$dir/ports/cmake" -DCMAKE_PROJECT_INCLUDE="$out/mpg123-include.cmake" \
    -DHAVE_SIZEOF_LONG=TRUE -DSIZEOF_LONG=4 -DHAVE_SIZEOF_OFF_T=TRUE -DSIZEOF_OFF_T=8 \
    -DBUILD_LIBOUT123=OFF -DBUILD_PROGRAMS=OFF -DNETWORK=OFF -DUSE_MODULES=OFF -DNO_MESSAGES=ON -DBUILD_TESTING=OFF
  mark mpg123 "$version"
}

# Configuring is slow (every check runs emcc) and mostly on one core: SQLite, SDL2 and
# FreeType -> HarfBuzz go side by side, SDL2_ttf after them.
build_sqlite &
sqlite_pid=$!
build_fribidi &
fribidi_pid=$!
build_mpg123 &
mpg123_pid=$!
build_sdl2 &
sdl_pid=$!
build_freetype
build_harfbuzz
wait "$sdl_pid"
build_sdl2_ttf
wait "$sqlite_pid"
wait "$fribidi_pid"
wait "$mpg123_pid"
log "ready in $prefix"
