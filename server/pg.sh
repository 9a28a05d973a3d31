#!/usr/bin/env bash
# Makes, starts and stops a PostgreSQL cluster of quarro-server's own, reached on a unix socket only.
#   server/pg.sh start DATA_DIR SOCKET_DIR [--fast]   make the cluster when DATA_DIR has none, start it,
#                                                     make the database "quarro"; prints the connection text
#   server/pg.sh stop DATA_DIR                        stop it (fast shutdown)
#   server/pg.sh restart DATA_DIR                     stop and start it again on the same socket
# PostgreSQL refuses to run as root: as root the cluster runs as the "postgres" user, which then owns
# DATA_DIR and SOCKET_DIR. --fast turns off fsync, for throw-away test clusters.
set -euo pipefail

PG_BIN=${QUARRO_PG_BIN:-/usr/lib/postgresql/15/bin}
[ -x "$PG_BIN/pg_ctl" ] || { echo "pg.sh: no PostgreSQL 15 in $PG_BIN (apt-get install postgresql)" >&2; exit 1; }

as_owner() {
    if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

own() {
    mkdir -p "$@"
    chmod 700 "$@"
    if [ "$(id -u)" -eq 0 ]; then chown postgres:postgres "$@"; fi
}

start() {
    local data=$1 socket=$2 fast=${3:-}
    [ ${#socket} -le 90 ] || { echo "pg.sh: socket folder path too long for a unix socket: $socket" >&2; exit 1; }
    own "$socket"
    if [ ! -f "$data/PG_VERSION" ]; then
        own "$data"
        as_owner "$PG_BIN/initdb" -D "$data" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 \
            ${fast:+--no-sync} >"$data.initdb.log" 2>&1 ||
            { cat "$data.initdb.log" >&2; exit 1; }
    fi
    # The socket folder is remembered for restarts.
    echo "$socket" | as_owner tee "$data/quarro-socket-dir" >/dev/null
    local options="-k $socket -c listen_addresses='' -c max_connections=500"
    [ -n "$fast" ] && options+=" -c fsync=off -c synchronous_commit=off -c full_page_writes=off"
    echo "$options" | as_owner tee "$data/quarro-options" >/dev/null
    as_owner "$PG_BIN/pg_ctl" -D "$data" -o "$options" -l "$data/server.log" -w -t 60 start >/dev/null ||
        { cat "$data/server.log" >&2; exit 1; }
    if ! as_owner "$PG_BIN/psql" -h "$socket" -U postgres -d postgres -tAc \
            "SELECT 1 FROM pg_database WHERE datname = 'quarro'" | grep -q 1; then
        as_owner "$PG_BIN/createdb" -h "$socket" -U postgres quarro
    fi
    echo "host=$socket user=postgres dbname=quarro"
}

stop() {
    local data=$1
    [ -f "$data/postmaster.pid" ] || return 0
    as_owner "$PG_BIN/pg_ctl" -D "$data" -m fast -w -t 60 stop >/dev/null
}

restart() {
    local data=$1
    stop "$data"
    as_owner "$PG_BIN/pg_ctl" -D "$data" -o "$(cat "$data/quarro-options")" -l "$data/server.log" -w -t 60 \
        start >/dev/null
}

case "${1:-}" in
start) shift; start "$@" ;;
stop) stop "$2" ;;
restart) restart "$2" ;;
*) echo "usage: server/pg.sh start DATA_DIR SOCKET_DIR [--fast] | stop DATA_DIR | restart DATA_DIR" >&2; exit 2 ;;
esac
