#!/usr/bin/env bash
# The server's speed figures on loopback: a throw-away PostgreSQL cluster (with fsync on, as in
# production), one quarro-server on it, then
# quarro-server-load (single spends one after another, then mixed traffic of 50 devices at 1,000
# requests per second for 30 s). Extra arguments go to quarro-server-load.
#   server/bench.sh [BUILD_DIR] [load options]     (BUILD_DIR defaults to build/release)
# QUARRO_BENCH_FSYNC=off runs the cluster without fsync, to see the figures of the server and database
# work alone, apart from the disk's flush time.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
shift || true
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARRO_BUILD_TESTS=OFF -DQUARRO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target quarro-server quarro-server-load -j "${QUARRO_JOBS:-4}" >/dev/null
work=$(mktemp -d /tmp/quarro-bench.XXXXXX)
server_pid=
finish() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    grep -v "listening on" "$work/server.log" 2>/dev/null | tail -5 >&2 || true
    server/pg.sh stop "$work/data" || true
    rm -rf "$work"
}
trap finish EXIT
chmod 755 "$work"
fast=
[ "${QUARRO_BENCH_FSYNC:-on}" = off ] && fast=--fast
conninfo=$(server/pg.sh start "$work/data" "$work/socket" $fast)
# PostgreSQL's own count and time of its WAL flushes, which the load generator reads around the single spends.
psql_as_owner() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
psql_as_owner /usr/lib/postgresql/15/bin/psql "$conninfo" -qtAc "ALTER SYSTEM SET track_wal_io_timing = on" \
    -c "SELECT pg_reload_conf()" >/dev/null
echo '{"startingCoins":1000000,"threads":64,"requestsPerSecond":1000000,"requestBurst":1000000,"timingHeader":true}' \
    >"$work/settings.json"
"$build/server/quarro-server" --port 0 --port-file "$work/port" --database "$conninfo" \
    --config "$work/settings.json" >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do [ -f "$work/port" ] && break; sleep 0.1; done
[ -f "$work/port" ] || { cat "$work/server.log" >&2; exit 1; }
"$build/server/quarro-server-load" --url "http://127.0.0.1:$(cat "$work/port")" --database "$conninfo" "$@"
