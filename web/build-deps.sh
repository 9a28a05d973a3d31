#!/usr/bin/env bash
# Builds the libraries the browser build links (SDL2, SDL2_ttf with FreeType, SDL2_mixer, zlib,
# libpng, SQLite, libogg and libtheora) from Debian's source packages with emscripten into a cache
# folder outside the repository.
#   web/build-deps.sh [CACHE]     (default: $QUARRO_WEB_CACHE or ~/.cache/quarro-web)
#
# The libraries go into CACHE/sysroot-KEY, where KEY is a digest of the recipe: this script, the
# environment script beside it, the compiler's version and the Debian source versions it fetched.
# CACHE/sysroot links to the finished one, so a later run with the same recipe does nothing and a changed
# recipe builds again; older sysroots are removed once the new one is finished. The source versions are
# looked up once per recipe and kept (offline runs keep working); QUARRO_WEB_REFRESH=1 looks them up
# again. Each library is built in a fresh folder and staged there; only a library whose every step
# succeeded is copied into the sysroot and marked as built, so a failure leaves nothing a later run
# trusts. Logs: CACHE/logs/LIBRARY.log. QUARRO_JOBS sets the parallel jobs (default: all cores).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cache="${1:-${QUARRO_WEB_CACHE:-$HOME/.cache/quarro-web}}"
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
jobs=${QUARRO_JOBS:-$(nproc 2>/dev/null || echo 2)}

# One run at a time on a cache.
exec 9>"$cache/.lock"
flock 9

# The build depends on nothing the caller set: emscripten's own set-up, and no flags from outside.
unset CC CXX CFLAGS CXXFLAGS CPPFLAGS LDFLAGS EMCC_CFLAGS
# shellcheck source=web/emscripten-env.sh
. "$here/emscripten-env.sh"
emscripten_env

src="$cache/src"
logs="$cache/logs"
mkdir -p "$src" "$logs"
recipe=$({ cat "$here/$(basename "${BASH_SOURCE[0]}")" "$here/emscripten-env.sh"; emcc --version | sed -n 1p; } |
         sha256sum | cut -c1-16)
versions="$cache/versions-$recipe"
packages=(zlib libpng1.6 freetype libsdl2 libsdl2-ttf libsdl2-mixer sqlite3 libogg libtheora)

# The folder of one fetched source package: NAME and VERSION (the epoch's colon, which make cannot
# take in a path, becomes an underscore).
source_dir() { local v="$2"; echo "$src/$1_${v//:/_}"; }

# Every source folder the kept versions name is there.
sources_present() {
    [ -f "$versions" ] || return 1
    local name version
    while read -r name version; do
        [ -d "$(source_dir "$name" "$version")" ] || return 1
    done < "$versions"
}

# A private apt set-up for the source packages, so the system's own lists stay as they are.
apt_opts=(-o "Dir::Etc::SourceList=$cache/apt/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
          -o "Dir::State::Lists=$cache/apt/lists" -o "Dir::Cache=$cache/apt/cache")
apt_update() {
    mkdir -p "$cache/apt/lists/partial" "$cache/apt/cache/archives/partial"
    cat > "$cache/apt/sources.list" <<'LIST'
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security bookworm-security main
LIST
    apt-get "${apt_opts[@]}" update >"$logs/apt.log" 2>&1 || {
        cat "$logs/apt.log" >&2
        echo "web/build-deps.sh: Debian's source index could not be read (see $logs/apt.log)" >&2
        exit 1
    }
}

# Unpacks the newest downloadable version of one source package (a version listed in the index may be
# missing from the mirror, so the listed versions are tried newest first) and adds it to the list.
fetch_source() {
    local name="$1" list="$2" work="$src/.get-$1" v vs
    vs=$(apt-cache "${apt_opts[@]}" showsrc "$name" | sed -n 's/^Version: //p' | sort -Vr | uniq)
    for v in $vs; do
        local dir
        dir=$(source_dir "$name" "$v")
        if [ ! -d "$dir" ]; then
            rm -rf "$work" && mkdir -p "$work"
            if ! (cd "$work" && apt-get "${apt_opts[@]}" source -qq "$name=$v" >/dev/null 2>&1); then
                rm -rf "$work"
                continue
            fi
            mv "$(find "$work" -mindepth 1 -maxdepth 1 -type d | sed -n 1p)" "$dir"
            rm -rf "$work"
            echo "source: $name $v"
        fi
        echo "$name $v" >> "$list"
        return 0
    done
    echo "web/build-deps.sh: no version of the source package $name could be downloaded" >&2
    exit 1
}

if [ "${QUARRO_WEB_REFRESH:-0}" = 1 ] || ! sources_present; then
    apt_update
    rm -f "$versions.new"
    for p in "${packages[@]}"; do fetch_source "$p" "$versions.new"; done
    mv "$versions.new" "$versions"
fi
declare -A srcdir
while read -r name version; do srcdir[$name]=$(source_dir "$name" "$version"); done < "$versions"

key=$({ echo "$recipe"; cat "$versions"; } | sha256sum | cut -c1-16)
sysroot="$cache/sysroot-$key"

# Points CACHE/sysroot at the finished sysroot and removes what no recipe uses any more: other
# sysroots, their build folders, other recipes' version lists, unused sources, and the unkeyed
# folders of earlier versions of this script.
finish() {
    if [ -d "$cache/sysroot" ] && [ ! -L "$cache/sysroot" ]; then
        rm -rf "$cache/sysroot" "$cache/build" "$cache/obj" "$cache"/build-*.log
    fi
    ln -sfn "sysroot-$key" "$cache/sysroot.new"
    mv -Tf "$cache/sysroot.new" "$cache/sysroot"
    local d name keep
    for d in "$cache"/sysroot-* "$cache"/work-*; do
        if [ -e "$d" ] && [ "$d" != "$sysroot" ]; then rm -rf "$d"; fi
    done
    for d in "$cache"/versions-*; do
        if [ -e "$d" ] && [ "$d" != "$versions" ]; then rm -f "$d"; fi
    done
    for d in "$src"/* "$src"/.get-*; do
        [ -e "$d" ] || continue
        keep=0
        for name in "${!srcdir[@]}"; do
            if [ "$d" = "${srcdir[$name]}" ]; then keep=1; fi
        done
        if [ "$keep" = 0 ]; then rm -rf "$d"; fi
    done
}

if [ -f "$sysroot/.complete" ]; then
    finish
    echo "web libraries: using $cache/sysroot (recipe $key)"
    exit 0
fi
start=$(date +%s)
workroot="$cache/work-$key"
mkdir -p "$sysroot/include" "$sysroot/lib" "$sysroot/.built" "$workroot"

# An optimised link runs emscripten's JavaScript tools, as every configure check does: if that cannot
# work here, say so now rather than through a library's failed checks.
probe="$workroot/probe"
rm -rf "$probe" && mkdir -p "$probe"
printf 'int main(void) { return 0; }\n' > "$probe/main.c"
emcc -O2 "$probe/main.c" -o "$probe/main.js" >"$logs/probe.log" 2>&1 || {
    cat "$logs/probe.log" >&2
    echo "web/build-deps.sh: emscripten cannot link a program here (see $logs/probe.log)" >&2
    exit 1
}
rm -rf "$probe"

# Builds one library unless the sysroot has it: build_library NAME "OUTPUTS" STEP [ARGS]. STEP runs in
# the fresh folder $work and installs into $dest, a staging copy of the sysroot's layout; when it
# succeeded and made every one of OUTPUTS (paths in the sysroot), the staged files are copied into the
# sysroot and the library is marked as built.
build_library() {
    local name="$1" outputs="$2"; shift 2
    [ -f "$sysroot/.built/$name" ] && return 0
    work="$workroot/$name"
    dest="$work/stage$sysroot"
    local log="$logs/$name.log" status out
    rm -rf "$work"
    mkdir -p "$dest/include" "$dest/lib"
    set +e
    (set -e; "$@") >"$log" 2>&1
    status=$?
    set -e
    if [ "$status" -eq 0 ]; then
        for out in $outputs; do
            [ -f "$dest/$out" ] || { echo "$name: the build made no $out" >>"$log"; status=1; }
        done
    fi
    if [ "$status" -ne 0 ]; then
        tail -n 30 "$log" >&2
        echo "web/build-deps.sh: $name failed to build; its log is $log" >&2
        exit 1
    fi
    cp -a "$dest/." "$sysroot/"
    touch "$sysroot/.built/$name"
    rm -rf "$work"
    echo "built: $name"
}

cflags="-O2"
cmake_common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$sysroot"
              -DCMAKE_PREFIX_PATH="$sysroot" -DCMAKE_FIND_ROOT_PATH="$sysroot"
              -DBUILD_SHARED_LIBS=OFF -DCMAKE_C_FLAGS="$cflags")

# Configures SOURCE in $work/build; the options follow it.
cmake_configure() {
    local dir="$1"; shift
    emcmake cmake -S "$dir" -B "$work/build" "${cmake_common[@]}" "$@"
}
cmake_install() {
    cmake --build "$work/build" -j "$jobs"
    DESTDIR="$work/stage" cmake --install "$work/build"
}
# Configure checks that a library cannot do without: a check that failed (one whose link could not
# run, say) would build a library missing what it needs.
require_checks() {
    local name="$1" check; shift
    for check in "$@"; do
        grep -q "^$check:INTERNAL=1\$" "$work/build/CMakeCache.txt" || {
            echo "$name: the configure check $check failed (see $work/build/CMakeFiles/CMakeError.log)"
            return 1
        }
    done
}

# zlib's own CMake stumbles over the trimmed source tree, so its files are compiled directly.
zlib_step() {
    local c
    mkdir -p "$work/obj"
    for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do
        emcc $cflags -DZ_HAVE_UNISTD_H -c "${srcdir[zlib]}/$c.c" -o "$work/obj/$c.o"
    done
    emar rcs "$dest/lib/libz.a" "$work/obj"/*.o
    cp "${srcdir[zlib]}/zlib.h" "${srcdir[zlib]}/zconf.h" "$dest/include/"
}
build_library zlib "lib/libz.a" zlib_step

libpng_step() {
    cmake_configure "${srcdir[libpng1.6]}" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DZLIB_LIBRARY="$sysroot/lib/libz.a" -DZLIB_INCLUDE_DIR="$sysroot/include" -DM_LIBRARY=
    cmake_install
}
build_library libpng "lib/libpng16.a" libpng_step

# FreeType takes the zlib above instead of its own copy, which would clash with it at link time. Its
# file access needs unistd.h and fcntl.h, which it only uses when its checks found them.
freetype_step() {
    cmake_configure "${srcdir[freetype]}" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_HARFBUZZ=ON \
        -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_PNG=ON \
        -DZLIB_LIBRARY="$sysroot/lib/libz.a" -DZLIB_INCLUDE_DIR="$sysroot/include"
    require_checks freetype HAVE_UNISTD_H HAVE_FCNTL_H
    cmake_install
}
build_library freetype "lib/libfreetype.a" freetype_step

sdl2_step() {
    cmake_configure "${srcdir[libsdl2]}" -DSDL_THREADS=OFF -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
    cmake_install
}
build_library sdl2 "lib/libSDL2.a" sdl2_step

sdl2_ttf_step() {
    cmake_configure "${srcdir[libsdl2-ttf]}" -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_VENDORED=OFF \
        -DSDL2TTF_SAMPLES=OFF -DSDL2_DIR="$sysroot/lib/cmake/SDL2" -Dfreetype_DIR="$sysroot/lib/cmake/freetype"
    cmake_install
}
build_library sdl2_ttf "lib/libSDL2_ttf.a" sdl2_ttf_step

# The game makes its own clips, so the mixer needs no decoder beyond WAV.
sdl2_mixer_step() {
    cmake_configure "${srcdir[libsdl2-mixer]}" -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF \
        -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF \
        -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_WAVE=ON \
        -DSDL2_DIR="$sysroot/lib/cmake/SDL2"
    cmake_install
}
build_library sdl2_mixer "lib/libSDL2_mixer.a" sdl2_mixer_step

# SQLite: the one-file amalgamation, made from the source tree (by the machine's own compiler, in a
# folder of its own), without the WAL journal that the browser's file system cannot keep.
sqlite_step() {
    mkdir -p "$work/amalgamation" "$work/obj"
    (cd "$work/amalgamation" && "${srcdir[sqlite3]}/configure" && make -j "$jobs" sqlite3.c)
    emcc -O2 -DSQLITE_OMIT_WAL -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION \
        -c "$work/amalgamation/sqlite3.c" -o "$work/obj/sqlite3.o"
    emar rcs "$dest/lib/libsqlite3.a" "$work/obj/sqlite3.o"
    cp "$work/amalgamation/sqlite3.h" "$dest/include/"
}
build_library sqlite "lib/libsqlite3.a include/sqlite3.h" sqlite_step

# The intro clips' decoder: Ogg and Theora, in plain C.
# libogg's size checks cannot run under the compiler's emulator; its two files need only the
# fixed-width types.
ogg_step() {
    local c
    mkdir -p "$work/obj" "$dest/include/ogg"
    cp "${srcdir[libogg]}/include/ogg/ogg.h" "${srcdir[libogg]}/include/ogg/os_types.h" "$dest/include/ogg/"
    cat > "$dest/include/ogg/config_types.h" <<'TYPES'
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
        emcc $cflags -I"$dest/include" -c "${srcdir[libogg]}/src/$c.c" -o "$work/obj/$c.o"
    done
    emar rcs "$dest/lib/libogg.a" "$work/obj"/*.o
}
build_library libogg "lib/libogg.a" ogg_step

# libtheora's configure predates the compiler's target name, so its C files are compiled directly,
# without the x86 assembly.
theora_objects() {
    local lib="$1" c; shift
    mkdir -p "$work/obj/$lib"
    for c in "$@"; do
        emcc $cflags -w -I"$sysroot/include" -I"${srcdir[libtheora]}/include" \
            -c "${srcdir[libtheora]}/lib/$c.c" -o "$work/obj/$lib/$c.o"
    done
    emar rcs "$dest/lib/lib$lib.a" "$work/obj/$lib"/*.o
}
theora_step() {
    theora_objects theoradec apiwrapper bitpack decapiwrapper decinfo decode dequant fragment huffdec idct info \
        internal quant state
    theora_objects theoraenc apiwrapper fragment idct internal state quant analyze fdct encfrag encapiwrapper \
        encinfo encode enquant huffenc mathops mcenc rate tokenize
    mkdir -p "$dest/include/theora"
    cp "${srcdir[libtheora]}/include/theora/"*.h "$dest/include/theora/"
}
build_library libtheora "lib/libtheoradec.a lib/libtheoraenc.a" theora_step

touch "$sysroot/.complete"
finish
echo "web libraries: built into $cache/sysroot (recipe $key) in $(( $(date +%s) - start )) s"
