#!/usr/bin/env bash
# Checks web/build-deps.sh with stand-in compiler, CMake and apt tools (no network, no emscripten): a
# library that fails leaves nothing a later run trusts, and a changed recipe builds a sysroot of its own.
set -euo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
bin="$scratch/bin"
web="$scratch/web"
acorn="$scratch/node-modules"
calls="$scratch/calls.log"
mkdir -p "$bin" "$web" "$acorn/acorn"
touch "$acorn/acorn/package.json"
cp "$repo/web/build-deps.sh" "$repo/web/emscripten-env.sh" "$web/"

# The stand-ins. Like Debian's emscripten under a node from elsewhere, a link works only when NODE_PATH
# holds the folder with acorn, so a configure check that links fails without it.
stand_in() { cat > "$bin/$1"; chmod +x "$bin/$1"; }
stand_in node <<EOF
#!/bin/sh
case ":\${NODE_PATH:-}:" in *":$acorn:"*) exit 0 ;; esac
exit 1
EOF
stand_in em-config <<EOF
#!/bin/sh
echo "['$bin/node']"
EOF
stand_in dpkg <<EOF
#!/bin/sh
[ "\$*" = "-L node-acorn" ] && [ -z "\${FAKE_NO_ACORN:-}" ] && echo "$acorn/acorn/package.json"
exit 0
EOF
stand_in emcc <<EOF
#!/bin/sh
out= compile=
while [ \$# -gt 0 ]; do
    case "\$1" in
    --version) echo "emcc (stand-in) 3.1.6"; exit 0 ;;
    -c) compile=1 ;;
    -o) out="\$2"; shift ;;
    esac
    shift
done
if [ -z "\$compile" ] && ! "$bin/node" -e "require('acorn')"; then
    echo "Error: Cannot find module 'acorn'" >&2
    exit 1
fi
touch "\$out"
EOF
stand_in emar <<'EOF'
#!/bin/sh
touch "$2"
EOF
stand_in emcmake <<'EOF'
#!/bin/sh
exec "$@"
EOF
# cmake: a configure records the library (named by its source folder) and whether it found a build
# folder already configured; FAKE_FAIL=NAME makes that library's build fail, FAKE_BROKEN_CHECKS=1 its
# header checks.
stand_in cmake <<EOF
#!/bin/bash
set -e
case "\$1" in
--build)
    name=\$(cat "\$2/name")
    echo "build \$name" >> "$calls"
    if [ "\${FAKE_FAIL:-}" = "\$name" ]; then echo "ftsystem.c: error: use of undeclared identifier 'O_RDONLY'" >&2; exit 1; fi
    touch "\$2/built"
    ;;
--install)
    name=\$(cat "\$2/name")
    [ -f "\$2/built" ]
    case "\$name" in
    libpng1.6) lib=libpng16.a ;; freetype) lib=libfreetype.a ;; libsdl2) lib=libSDL2.a ;;
    libsdl2-ttf) lib=libSDL2_ttf.a ;; libsdl2-mixer) lib=libSDL2_mixer.a ;;
    esac
    mkdir -p "\$DESTDIR\$(cat "\$2/prefix")/lib"
    touch "\$DESTDIR\$(cat "\$2/prefix")/lib/\$lib"
    ;;
*)
    while [ \$# -gt 0 ]; do
        case "\$1" in
        -S) source="\$2"; shift ;;
        -B) build="\$2"; shift ;;
        -DCMAKE_INSTALL_PREFIX=*) prefix="\${1#*=}" ;;
        esac
        shift
    done
    name=\$(basename "\$source"); name=\${name%%_*}
    [ -f "\$build/CMakeCache.txt" ] && echo "reused \$name" >> "$calls"
    mkdir -p "\$build"
    echo "\$name" > "\$build/name"
    echo "\$prefix" > "\$build/prefix"
    found=1
    if [ -n "\${FAKE_BROKEN_CHECKS:-}" ] || ! emcc -O2 check.c -o "\$build/check.js" 2>/dev/null; then found=; fi
    printf 'HAVE_UNISTD_H:INTERNAL=%s\nHAVE_FCNTL_H:INTERNAL=%s\n' "\$found" "\$found" > "\$build/CMakeCache.txt"
    ;;
esac
EOF
# apt: every package has version 1.0-1 (zlib with an epoch, as Debian's); FAKE_NEWER=NAME lists a 1.1-1
# of that one too.
stand_in apt-cache <<'EOF'
#!/bin/sh
while [ "$1" = -o ]; do shift 2; done
[ "$1" = showsrc ] || exit 1
epoch=; [ "$2" = zlib ] && epoch=1:
echo "Package: $2"; echo "Version: ${epoch}1.0-1"
[ "${FAKE_NEWER:-}" = "$2" ] && echo "Version: ${epoch}1.1-1"
exit 0
EOF
stand_in apt-get <<EOF
#!/bin/bash
while [ "\$1" = -o ]; do shift 2; done
case "\$1" in
update) echo "update" >> "$calls" ;;
source)
    spec="\$3"; name="\${spec%%=*}"; version="\${spec#*=}"
    echo "fetch \$name \$version" >> "$calls"
    dir="\$name-\${version%%-*}"; dir="\${dir//:/}"
    mkdir -p "\$dir/include/ogg" "\$dir/include/theora"
    touch "\$dir/zlib.h" "\$dir/zconf.h" "\$dir/include/ogg/ogg.h" "\$dir/include/ogg/os_types.h" \
        "\$dir/include/theora/theora.h"
    printf '#!/bin/sh\nprintf "sqlite3.c:\\\\n\\\\ttouch sqlite3.c sqlite3.h\\\\n" > Makefile\n' > "\$dir/configure"
    chmod +x "\$dir/configure"
    ;;
*) exit 1 ;;
esac
EOF

failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
# Runs the script on CACHE with the given environment, from a plain environment without NODE_PATH;
# its output is in $out, its exit status in $status, the stand-ins' calls in $calls.
run_deps() {
    local cache="$1"; shift
    : > "$calls"
    set +e
    env -u NODE_PATH PATH="$bin:/usr/bin:/bin" QUARRO_JOBS=2 "$@" bash "$web/build-deps.sh" "$cache" \
        > "$scratch/out" 2>&1
    status=$?
    set -e
    out=$(cat "$scratch/out")
}
expect_output() { grep -qF -- "$2" <<<"$out" || fail "$1: the output has no \"$2\":"$'\n'"$out"; }
expect_no_output() { if grep -qF -- "$2" <<<"$out"; then fail "$1: the output has \"$2\":"$'\n'"$out"; fi; }
built_count() { grep -c '^built: ' <<<"$out" || true; }
all_libraries=9

# A library that fails, at its build or at a configure check it needs: the run fails naming it and its
# log; neither its library nor a mark of it is in any sysroot, no finished sysroot is linked; the next
# run configures it in a fresh folder and builds it, and keeps the libraries that were built before.
while IFS='|' read -r case_name setting message; do
    cache="$scratch/cache-$case_name"
    # A cache left by the script's unkeyed first version, whose libraries are not to be trusted.
    mkdir -p "$cache/sysroot/lib" "$cache/build/freetype"
    touch "$cache/sysroot/lib/libfreetype.a" "$cache/build/freetype/CMakeCache.txt"

    run_deps "$cache" $setting
    [ "$status" -ne 0 ] || fail "$case_name: a failing freetype passed"
    expect_output "$case_name" "$message"
    expect_output "$case_name" "freetype failed to build; its log is $cache/logs/freetype.log"
    [ -f "$cache/logs/freetype.log" ] || fail "$case_name: no freetype log"
    for left in "$cache"/sysroot-*/lib/libfreetype.a "$cache"/sysroot-*/.built/freetype "$cache"/sysroot-*/.complete; do
        [ -e "$left" ] && fail "$case_name: the failed run left $left"
    done
    [ -L "$cache/sysroot" ] && fail "$case_name: the failed run linked a sysroot"

    run_deps "$cache"
    [ "$status" -eq 0 ] || fail "$case_name: the run after the failure failed:"$'\n'"$out"
    expect_output "$case_name" "built: freetype"
    expect_no_output "$case_name" "built: libpng"
    grep -q '^reused' "$calls" && fail "$case_name: a build folder was reused: $(grep '^reused' "$calls")"
    [ -L "$cache/sysroot" ] && [ -f "$cache/sysroot/lib/libfreetype.a" ] && [ -f "$cache/sysroot/.complete" ] ||
        fail "$case_name: no finished sysroot is linked"
    [ -e "$cache/build" ] && fail "$case_name: the old unkeyed build folder is still there"
done <<'CASES'
build|FAKE_FAIL=freetype|use of undeclared identifier 'O_RDONLY'
checks|FAKE_BROKEN_CHECKS=1|freetype: the configure check HAVE_UNISTD_H failed
CASES

# Without Debian's acorn the script stops before any library, saying what is missing.
run_deps "$scratch/cache-no-acorn" FAKE_NO_ACORN=1
[ "$status" -ne 0 ] || fail "no acorn: the run passed"
expect_output "no acorn" "(Debian package node-acorn)"
expect_no_output "no acorn" "built:"

# The same recipe again uses the finished sysroot, without the network or a build.
cache="$scratch/cache-build"
first=$(readlink "$cache/sysroot")
run_deps "$cache"
[ "$status" -eq 0 ] || fail "warm: the run failed:"$'\n'"$out"
expect_output "warm" "web libraries: using $cache/sysroot"
[ -s "$calls" ] && fail "warm: the run called $(tr '\n' ' ' < "$calls")"
[ "$(readlink "$cache/sysroot")" = "$first" ] || fail "warm: the sysroot link changed"

# A changed recipe, by the script or by a newer source package, builds every library into a sysroot of
# its own, which replaces the old one.
while IFS='|' read -r case_name setting; do
    if [ "$case_name" = script ]; then echo "# A change to the recipe." >> "$web/build-deps.sh"; fi
    before=$(readlink "$cache/sysroot")
    run_deps "$cache" $setting
    [ "$status" -eq 0 ] || fail "$case_name: the run failed:"$'\n'"$out"
    [ "$(built_count)" -eq "$all_libraries" ] || fail "$case_name: $(built_count) of $all_libraries libraries built:"$'\n'"$out"
    after=$(readlink "$cache/sysroot")
    [ "$after" != "$before" ] || fail "$case_name: the old sysroot $before is still the one used"
    [ -e "$cache/$before" ] && fail "$case_name: the old sysroot $before was kept"
    [ -f "$cache/sysroot/.complete" ] || fail "$case_name: the new sysroot is not finished"
done <<'CASES'
script|QUARRO_WEB_REFRESH=0
source|FAKE_NEWER=libogg QUARRO_WEB_REFRESH=1
CASES
grep -q '^fetch libogg 1.1-1$' "$calls" || fail "source: the newer libogg was not fetched"
[ -e "$cache/src/libogg_1.0-1" ] && fail "source: the older libogg source was kept"

[ "$failures" -eq 0 ] && echo "web/build-deps.sh: all checks passed"
[ "$failures" -eq 0 ]
