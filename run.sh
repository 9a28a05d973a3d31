#!/usr/bin/env bash
# Sets up a Debian 12 machine for Quarro, builds it, and plays or tests it.
#   ./run.sh play [game options]   install what is missing, build, start the game
#   ./run.sh test                  install what is missing, build the checked build, run every test
#   ./run.sh server [options]      install what is missing, build quarro-server, start its PostgreSQL
#                                  cluster (made on first use in build/server) and the server on it
#   ./run.sh server-stop           stop that PostgreSQL cluster
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake ninja-build g++ pkg-config
          libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libgles-dev libegl-dev libgl1-mesa-dri
          libsqlite3-dev sqlite3 libpng-dev libssl-dev libdbus-1-dev libgtest-dev libgmock-dev libbenchmark-dev
          xvfb xauth
          postgresql libpq-dev libcpp-httplib-dev openssl)

install_missing() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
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
    cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARRO_TEST_BUILD=ON -DQUARRO_BUILD_BENCH=ON
    cmake --build build/test -j "$jobs"
    export SDL_AUDIODRIVER=dummy
    ctest --test-dir build/test --output-on-failure -j "$jobs"
    # Every shipped level must be won by each of its hints and be found solvable by the search (not
    # much shorter than its hints, not won by one direction held), the tutorial won by its script,
    # and every language file must be complete; a failure fails the test command.
    build/test/quarro-levelcheck --assets assets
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
*)
    echo "usage: ./run.sh play [game options] | ./run.sh test | ./run.sh server [server options] | ./run.sh server-stop" >&2
    exit 2
    ;;
esac
