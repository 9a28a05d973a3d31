#!/usr/bin/env bash
# Sets up a Debian 12 machine for Quarro, builds it, and plays or tests it.
#   ./run.sh play [game options]   install what is missing, build, start the game
#   ./run.sh test                  install what is missing, build the checked build, run every test,
#                                  the level checker, the fuzzers (20 s each), the kill loops (100 cycles
#                                  each), the cluster's short failover test and the Debian package
#   ./run.sh fuzz [SECONDS]        build the fuzzers (clang) and run each for SECONDS (default 60)
#   ./run.sh killloop [CYCLES]     start and kill the game on one data folder CYCLES times (default 500)
#   ./run.sh web [PORT]            install what is missing, build the browser version, serve it
#   ./run.sh server [options]      install what is missing, build quarro-server, start its PostgreSQL
#                                  cluster (made on first use in build/server) and the server on it
#   ./run.sh server-stop           stop that PostgreSQL cluster
#   ./run.sh cluster               install what is missing, build quarro-server, start the cluster on loopback
#                                  (etcd, two PostgreSQL nodes under Patroni, three servers, HAProxy; see
#                                  docs/cluster.md); the last line is the load balancer's address
#   ./run.sh cluster-stop          stop that cluster (its data in build/cluster stays)
#   ./run.sh cluster-test          start the cluster if needed, kill its primary and a server and restart
#                                  all three servers under spends and purchases, check every answer against
#                                  the ledger, buy a hint with the game and run the server suite through it
#   ./run.sh package               install what is missing, build build/package and make the Debian package
#                                  build/package/quarro_VERSION_ARCH.deb, checked by lintian
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake ninja-build g++ pkg-config
          libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libgles-dev libegl-dev libgl1-mesa-dri
          python3 libsqlite3-dev sqlite3 libpng-dev libtheora-dev libogg-dev libssl-dev libdbus-1-dev dbus-daemon libgtest-dev libgmock-dev libbenchmark-dev
          xvfb xauth
          postgresql libpq-dev libcpp-httplib-dev openssl libcli11-dev
          clang libclang-rt-14-dev libfuzzer-14-dev)

# The browser build: Debian's emscripten and the tools that make the libraries from their sources;
# fonttools cuts down the page's fonts; rsvg-convert draws the page's icons from the game's SVG icon;
# brotli and gzip make the precompressed copies the server sends; Chromium runs the browser test.
WEB_PACKAGES=(emscripten binaryen python3 python3-fonttools tcl dpkg-dev xz-utils librsvg2-bin brotli gzip chromium)

# The Debian package: the 256 px icon drawn from the SVG, the library dependencies (dpkg-shlibdeps),
# and its checks.
PACKAGE_PACKAGES=(librsvg2-bin dpkg-dev file lintian desktop-file-utils appstream)

# The cluster on one machine: the coordination store, the PostgreSQL failover manager, the load
# balancer, and the connection pooler for when many servers share one primary.
CLUSTER_PACKAGES=(etcd-server etcd-client patroni haproxy pgbouncer curl)

install_missing() {
    local missing=()
    for p in "${PACKAGES[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

jobs=${QUARRO_JOBS:-$(nproc 2>/dev/null || echo 2)}

build_tests() {
    cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARRO_TEST_BUILD=ON -DQUARRO_BUILD_BENCH=ON
    cmake --build build/test -j "$jobs"
}

# The libFuzzer targets need clang; they live in a build folder of their own.
build_fuzzers() {
    CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQUARRO_BUILD_FUZZ=ON -DQUARRO_BUILD_TESTS=OFF -DQUARRO_BUILD_BENCH=OFF
    cmake --build build/fuzz -j "$jobs" --target fuzz_json fuzz_content_files fuzz_board fuzz_input_script fuzz_clip
}

# Builds the libraries once into the cache, then the game and the level checker as pages, and
# gathers the page in build/web.
build_web() {
    install_missing "${WEB_PACKAGES[@]}"
    command -v npm >/dev/null 2>&1 || install_missing npm
    local cache="${QUARRO_WEB_CACHE:-$HOME/.cache/quarro-web}"
    web/build-deps.sh "$cache"
    # The game's own link runs emscripten's tools too, with the same set-up as the libraries'.
    . web/emscripten-env.sh
    emscripten_env
    emcmake cmake -S . -B build/web-build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARRO_WEB_SYSROOT="$cache/sysroot" \
        -DQUARRO_BUILD_TESTS=OFF -DQUARRO_BUILD_BENCH=OFF >/dev/null
    cmake --build build/web-build -j "$jobs"
    mkdir -p build/web
    cp web/index.html web/levelcheck.html web/page-text.json web/manifest.webmanifest build/web/
    for f in quarro quarro-levelcheck; do
        cp "build/web-build/$f.js" "build/web-build/$f.wasm" "build/web-build/$f.data" build/web/
    done
    # The icons of the installed page and its tab, from the game's own icon.
    cp packaging/quarro.svg build/web/icon.svg
    for size in 192 512; do
        rsvg-convert -w "$size" -h "$size" packaging/quarro.svg -o "build/web/icon-$size.png"
    done
    # The intro clips, fetched by the game when a level first plays one.
    rm -rf build/web/clips
    cp -r build/web-build/web-clips build/web/clips
    # The service worker names this version after every file of the page (the clips it keeps as they
    # are fetched); then the precompressed copies, of the stamped worker too.
    python3 web/stamp_page.py build/web
    # Precompressed copies beside each file that compresses (not the clips), for servers that pick one
    # by the browser's Accept-Encoding (web/serve.py; see docs/web.md).
    find build/web -type f \( -name '*.html' -o -name '*.js' -o -name '*.wasm' -o -name '*.data' -o -name '*.json' \
        -o -name '*.webmanifest' -o -name '*.css' -o -name '*.svg' \) -print0 |
        while IFS= read -r -d '' f; do
            brotli --force --quality=11 --output="$f.br" "$f"
            gzip -9 --no-name --keep --force "$f"
        done
}

case "${1:-}" in
play)
    shift
    install_missing
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARRO_BUILD_TESTS=OFF -DQUARRO_BUILD_BENCH=OFF
    cmake --build build/release --target quarro -j "$jobs"
    exec build/release/quarro "$@"
    ;;
test)
    install_missing
    # No include climbs the layers (the build runs the same check; this says so first, and alone).
    python3 scripts/check-layers.py
    build_tests
    build_fuzzers
    export SDL_AUDIODRIVER=dummy
    ctest --test-dir build/test --output-on-failure -j "$jobs"
    # Every shipped level must be won by each of its hints and be found solvable by the search (not
    # much shorter than its hints, not won by one direction held), the tutorial won by its script,
    # and every language file must be complete; a failure fails the test command.
    build/test/quarro-levelcheck --assets assets
    # The browser version: built from the same sources, played in headless Chromium.
    build_web
    (cd web/test && npm ci --no-audit --no-fund --loglevel=error)
    node web/test/browser_test.mjs --site build/web --native-levelcheck build/test/quarro-levelcheck --assets assets
    node web/test/download_test.mjs --site build/web
    # The fuzzers (a short run each, all at once) and the kill loop run side by side; either failing
    # fails the test command.
    fuzz/run_fuzzers.sh 20 &
    fuzzing=$!
    killloop=0
    build/test/quarro-killloop --cycles 100 || killloop=$?
    # The same loop while the game buys coin packages: every sale is granted exactly once.
    build/test/quarro-killloop --purchases --cycles 100 || killloop=$?
    fuzzed=0
    wait "$fuzzing" || fuzzed=$?
    if [ "$killloop" -ne 0 ] || [ "$fuzzed" -ne 0 ]; then
        echo "run.sh test: the kill loop (exit $killloop) or the fuzzers (exit $fuzzed) failed" >&2
        exit 1
    fi
    # The cluster on loopback: its PostgreSQL primary and then a server killed under spends and purchases
    # through HAProxy, every answer checked against the ledger; the game buying a hint through HAProxy;
    # the server suite against HAProxy (docs/cluster.md).
    install_missing "${CLUSTER_PACKAGES[@]}"
    deploy/failover_test.sh build/test/server/quarro-server --short --game build/test/quarro --suite build/test/server/test_server
    # The Debian package: lintian finds no error in it, and it plays a level from a scratch root.
    bash ./run.sh package
    packaging/check-package.sh build/package/quarro_*.deb
    ;;
fuzz)
    install_missing
    build_fuzzers
    fuzz/run_fuzzers.sh "${2:-60}"
    ;;
killloop)
    install_missing
    build_tests
    SDL_AUDIODRIVER=dummy build/test/quarro-killloop --cycles "${2:-500}"
    ;;
web)
    build_web
    # Sends the precompressed copies to browsers that take them (web/serve.py prints the address).
    exec python3 web/serve.py --port "${2:-8080}" --bind 127.0.0.1 --directory build/web
    ;;
server)
    shift
    install_missing
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARRO_BUILD_TESTS=OFF -DQUARRO_BUILD_BENCH=OFF
    cmake --build build/release --target quarro-server -j "$jobs"
    data="$(pwd)/build/server/pgdata"
    socket="/tmp/quarro-server-$(echo "$data" | sha256sum | cut -c1-12)"
    conninfo=$(server/pg.sh start "$data" "$socket")
    echo "PostgreSQL: $conninfo (data in $data; ./run.sh server-stop stops it)"
    exec build/release/server/quarro-server --database "$conninfo" "$@"
    ;;
server-stop)
    server/pg.sh stop "$(pwd)/build/server/pgdata"
    ;;
cluster)
    install_missing "${CLUSTER_PACKAGES[@]}"
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARRO_BUILD_TESTS=OFF -DQUARRO_BUILD_BENCH=OFF >&2
    cmake --build build/release --target quarro-server -j "$jobs" >&2
    exec deploy/cluster.sh start build/release/server/quarro-server
    ;;
cluster-stop)
    deploy/cluster.sh stop
    ;;
cluster-test)
    install_missing "${CLUSTER_PACKAGES[@]}"
    # The checked build's server, game and server suite (the suite is built in that build only).
    cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARRO_TEST_BUILD=ON -DQUARRO_BUILD_BENCH=ON
    cmake --build build/test --target quarro-server quarro test_server -j "$jobs"
    exec deploy/failover_test.sh build/test/server/quarro-server --game build/test/quarro \
        --suite build/test/server/test_server "${@:2}"
    ;;
package)
    install_missing "${PACKAGE_PACKAGES[@]}"
    # Built with Debian's own hardening flags, the programs in /usr/games as Debian's games are.
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
    CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
    LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
        cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARRO_BUILD_TESTS=OFF \
        -DQUARRO_BUILD_BENCH=OFF -DQUARRO_INSTALL_BINDIR=games
    cmake --build build/package -j "$jobs"
    rm -f build/package/quarro_*.deb
    (cd build/package && cpack -G DEB)
    # Errors fail the command; warnings and notes are shown.
    lintian --fail-on error build/package/quarro_*.deb
    ls -l build/package/quarro_*.deb
    ;;
*)
    echo "usage: ./run.sh play [game options] | ./run.sh test | ./run.sh web [PORT] | ./run.sh fuzz [SECONDS] | ./run.sh killloop [CYCLES] | ./run.sh server [server options] | ./run.sh server-stop | ./run.sh cluster | ./run.sh cluster-stop | ./run.sh cluster-test | ./run.sh package" >&2
    exit 2
    ;;
esac
