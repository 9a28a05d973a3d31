#!/usr/bin/env bash
# The cluster's figures: mixed traffic through HAProxy with three, two and one server, and PostgreSQL's
# own ceiling for one-row commits on the same primary (pgbench), each printed as it is measured.
#   deploy/scale_bench.sh SERVER_BIN LOAD_BIN [RATE] [SECONDS]   (DEVICES=400 devices share the rate)
# Starts the cluster when it is not running; leaves it running with all three servers.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
base=${QUARRO_CLUSTER_DIR:-$here/../build/cluster}
server_bin=$1 load_bin=$2 rate=${3:-4000} seconds=${4:-15}
"$here/cluster.sh" start "$server_bin" >/dev/null 2>&1
as_owner() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
wait_down() { while kill -0 "$1" 2>/dev/null; do sleep 0.1; done; sleep 1.5; }
for servers in 3 2 1; do
    # Servers beyond the count are drained and stopped; HAProxy takes them out.
    for port in 15083 15082; do
        [ "$servers" -ge $((port - 15080)) ] && continue
        [ -f "$base/server-$port.pid" ] || continue
        pid=$(cat "$base/server-$port.pid"); kill -TERM "$pid" 2>/dev/null || true; wait_down "$pid"; rm -f "$base/server-$port.pid"
    done
    printf '%d server(s): ' "$servers"
    "$load_bin" --url http://127.0.0.1:15080 --devices "${DEVICES:-400}" --rate "$rate" --seconds "$seconds" --spends 0 2>&1 |
        grep '^mixed traffic' || echo "no figures"
done
"$here/cluster.sh" start "$server_bin" >/dev/null 2>&1
case "$("$here/cluster.sh" primary)" in pg1) port=15432 ;; *) port=15433 ;; esac
as_owner psql -h 127.0.0.1 -p "$port" -U postgres -d postgres -qtAc "SELECT 1 FROM pg_database WHERE datname = 'pgbench'" | grep -q 1 ||
    as_owner psql -h 127.0.0.1 -p "$port" -U postgres -d postgres -qc "CREATE DATABASE pgbench"
as_owner pgbench -h 127.0.0.1 -p "$port" -U postgres -i -q -s 10 pgbench >/dev/null 2>&1
printf 'pgbench, 64 clients, one-row update per transaction with synchronous commit to the standby: '
as_owner pgbench -h 127.0.0.1 -p "$port" -U postgres -n -N -c 64 -j 8 -T "$seconds" pgbench 2>&1 | grep -E '^tps' || echo "no figures"
