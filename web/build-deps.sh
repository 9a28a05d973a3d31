#!/usr/bin/env bash
# Builds the libraries the browser build links (SDL2, SDL2_ttf with FreeType, SDL2_mixer, zlib,
# libpng, SQLite, libogg and libtheora) from Debian's source packages with emscripten, once, into a cache folder outside
# the repository. A later run finds the finished sysroot and does nothing.
#   web/build-deps.sh [CACHE]     (default: $QUARRO_WEB_CACHE or ~/.cache/quarro-web)
set -euo pipefail

cache="${1:-${QUARRO_WEB_CACHE:-$HOME/.cache/quarro-web}}"
sysroot="$cache/sysroot"
stamp="$sysroot/.complete-v1"
if [ -f "$stamp" ]; then
    echo "web libraries: using $sysroot"
    exit 0
fi

jobs=$(nproc 2>/dev/null || echo 2)
src="$cache/src"
mkdir -p "$src" "$sysroot/include" "$sysroot/lib" "$cache/apt/lists/partial" "$cache/apt/cache/archives/partial"
start=$(date +%s)

# A private apt set-up for the source packages, so the system's own lists stay as they are.
cat > "$cache/apt/sources.list" <<'LIST'
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security bookworm-security main
LIST
apt_opts=(-o "Dir::Etc::SourceList=$cache/apt/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
          -o "Dir::State::Lists=$cache/apt/lists" -o "Dir::Cache=$cache/apt/cache")
apt-get "${apt_opts[@]}" update >/dev/null

# Unpacks one source package into $src/NAME; a version listed in the index may be missing from the
# mirror, so the listed versions are tried newest first.
fetch_source() {
    local name="$1" dir="$src/$1"
    [ -d "$dir" ] && return 0
    local work="$src/.get-$name"
    rm -rf "$work" && mkdir -p "$work"
    local versions
    versions=$(apt-cache "${apt_opts[@]}" showsrc "$name" | sed -n 's/^Version: //p' | sort -Vr | uniq)
    for v in $versions; do
        if (cd "$work" && apt-get "${apt_opts[@]}" source -qq "$name=$v" >/dev/null 2>&1); then
            local unpacked
            unpacked=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
            mv "$unpacked" "$dir"
            rm -rf "$work"
            echo "source: $name $v"
            return 0
        fi
        rm -rf "${work:?}"/*
    done
    echo "web/build-deps.sh: no version of the source package $name could be downloaded" >&2
    exit 1
}

for p in zlib libpng1.6 freetype libsdl2 libsdl2-ttf libsdl2-mixer sqlite3 libogg libtheora; do fetch_source "$p"; done

cflags="-O2"
cmake_common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$sysroot"
              -DCMAKE_PREFIX_PATH="$sysroot" -DCMAKE_FIND_ROOT_PATH="$sysroot"
              -DBUILD_SHARED_LIBS=OFF -DCMAKE_C_FLAGS="$cflags")

# zlib's own CMake stumbles over the trimmed source tree, so its files are compiled directly.
if [ ! -f "$sysroot/lib/libz.a" ]; then
    mkdir -p "$cache/obj/zlib"
    for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do
        emcc $cflags -DZ_HAVE_UNISTD_H -c "$src/zlib/$c.c" -o "$cache/obj/zlib/$c.o"
    done
    emar rcs "$sysroot/lib/libz.a" "$cache/obj/zlib"/*.o
    cp "$src/zlib/zlib.h" "$src/zlib/zconf.h" "$sysroot/include/"
fi

cmake_build() {
    local name="$1" dir="$2"; shift 2
    emcmake cmake -S "$dir" -B "$cache/build/$name" "${cmake_common[@]}" "$@" >"$cache/build-$name.log" 2>&1 \
        || { tail -n 30 "$cache/build-$name.log" >&2; exit 1; }
    cmake --build "$cache/build/$name" -j "$jobs" >>"$cache/build-$name.log" 2>&1 \
        && cmake --install "$cache/build/$name" >>"$cache/build-$name.log" 2>&1 \
        || { tail -n 30 "$cache/build-$name.log" >&2; exit 1; }
    echo "built: $name"
}

[ -f "$sysroot/lib/libpng16.a" ] || cmake_build libpng "$src/libpng1.6" -DPNG_SHARED=OFF -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DZLIB_LIBRARY="$sysroot/lib/libz.a" -DZLIB_INCLUDE_DIR="$sysroot/include" -DM_LIBRARY=
# FreeType takes the zlib above instead of its own copy, which would clash with it at link time.
[ -f "$sysroot/lib/libfreetype.a" ] || cmake_build freetype "$src/freetype" -DFT_REQUIRE_ZLIB=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_PNG=ON \
    -DZLIB_LIBRARY="$sysroot/lib/libz.a" -DZLIB_INCLUDE_DIR="$sysroot/include"
[ -f "$sysroot/lib/libSDL2.a" ] || cmake_build sdl2 "$src/libsdl2" -DSDL_THREADS=OFF -DSDL_SHARED=OFF \
    -DSDL_STATIC=ON -DSDL_TEST=OFF
[ -f "$sysroot/lib/libSDL2_ttf.a" ] || cmake_build sdl2_ttf "$src/libsdl2-ttf" -DSDL2TTF_HARFBUZZ=OFF \
    -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF -DSDL2_DIR="$sysroot/lib/cmake/SDL2" \
    -Dfreetype_DIR="$sysroot/lib/cmake/freetype"
# The game makes its own clips, so the mixer needs no decoder beyond WAV.
[ -f "$sysroot/lib/libSDL2_mixer.a" ] || cmake_build sdl2_mixer "$src/libsdl2-mixer" -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF \
    -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_WAVE=ON \
    -DSDL2_DIR="$sysroot/lib/cmake/SDL2"

# SQLite: the one-file amalgamation, made from the source tree, without the WAL journal that the
# browser's file system cannot keep.
if [ ! -f "$sysroot/lib/libsqlite3.a" ]; then
    if [ ! -f "$src/sqlite3/sqlite3.c" ]; then
        (cd "$src/sqlite3" && ./configure >/dev/null && make -j "$jobs" sqlite3.c >/dev/null)
    fi
    mkdir -p "$cache/obj/sqlite"
    emcc -O2 -DSQLITE_OMIT_WAL -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION \
        -c "$src/sqlite3/sqlite3.c" -o "$cache/obj/sqlite/sqlite3.o"
    emar rcs "$sysroot/lib/libsqlite3.a" "$cache/obj/sqlite/sqlite3.o"
    cp "$src/sqlite3/sqlite3.h" "$sysroot/include/"
fi

# The intro clips' decoder: Ogg and Theora, in plain C.
# libogg's size checks cannot run under the compiler's emulator; its two files need only the
# fixed-width types.
if [ ! -f "$sysroot/lib/libogg.a" ]; then
    mkdir -p "$cache/obj/ogg" "$sysroot/include/ogg"
    cp "$src/libogg/include/ogg/ogg.h" "$src/libogg/include/ogg/os_types.h" "$sysroot/include/ogg/"
    cat > "$sysroot/include/ogg/config_types.h" <<'TYPES'
#ifndef __CONFIG_TYPES_H__
#define __CONFIG_TYPES_H__
#include <stdint.h>
typedef int16_t ogg_int16_t;
typedef uint16_t ogg_uint16_t;
typedef int32_t ogg_int32_t;
typedef uint32_t ogg_uint32_t;
typedef int64_t ogg_int64_t;
typedef uint64_t ogg_uint64_t;
#endif
TYPES
    for c in bitwise framing; do
        emcc $cflags -I"$sysroot/include" -c "$src/libogg/src/$c.c" -o "$cache/obj/ogg/$c.o"
    done
    emar rcs "$sysroot/lib/libogg.a" "$cache/obj/ogg"/*.o
    echo "built: libogg"
fi
# libtheora's configure predates the compiler's target name, so its C files are compiled directly,
# without the x86 assembly.
theora_objects() {
    local lib="$1"; shift
    mkdir -p "$cache/obj/$lib"
    for c in "$@"; do
        emcc $cflags -w -I"$sysroot/include" -I"$src/libtheora/include" -c "$src/libtheora/lib/$c.c" -o "$cache/obj/$lib/$c.o"
    done
    emar rcs "$sysroot/lib/lib$lib.a" "$cache/obj/$lib"/*.o
}
if [ ! -f "$sysroot/lib/libtheoraenc.a" ]; then
    theora_objects theoradec apiwrapper bitpack decapiwrapper decinfo decode dequant fragment huffdec idct info \
        internal quant state
    theora_objects theoraenc apiwrapper fragment idct internal state quant analyze fdct encfrag encapiwrapper \
        encinfo encode enquant huffenc mathops mcenc rate tokenize
    mkdir -p "$sysroot/include/theora"
    cp "$src/libtheora/include/theora/"*.h "$sysroot/include/theora/"
    echo "built: libtheora"
fi

touch "$stamp"
echo "web libraries: built into $sysroot in $(( $(date +%s) - start )) s"
