#!/usr/bin/env bash
# Starts and stops the one-machine cluster on loopback: etcd, two PostgreSQL 15 nodes under Patroni (one
# a synchronous standby), three quarro-servers and HAProxy in front of both, all state in build/cluster.
#   deploy/cluster.sh start SERVER_BIN   start whatever is not running; the last line printed is the
#                                        load balancer's address
#   deploy/cluster.sh stop               stop everything it started (the data stays)
#   deploy/cluster.sh primary            print the name of the current primary node (pg1 or pg2)
#   deploy/cluster.sh settings           print the path of the servers' settings file (made by start)
# As root every process runs as the "postgres" user, which then owns build/cluster; as any other user
# everything runs as that user. The store's receipt key of the cluster is made at the first start, in
# build/cluster/receipt.key, and the servers' settings (deploy/server.json with that key) are written to
# build/cluster/server.json.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
base=${QUARRO_CLUSTER_DIR:-$repo/build/cluster}
deploy=$repo/deploy
API_URL=http://127.0.0.1:15080
DB_CONNINFO="host=127.0.0.1 port=15500 user=postgres dbname=quarro connect_timeout=2"
SERVER_PORTS=(15081 15082 15083)
# name, PostgreSQL port, Patroni REST port
NODES=("pg1 15432 15801" "pg2 15433 15802")

say() { echo "cluster: $*" >&2; }

# Runs a command as the cluster's user; `run_logged NAME CMD...` runs it in the background, in a session
# of its own, with its pid in base/NAME.pid and its output in base/NAME.log.
as_owner() {
    if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
alive() { [ -f "$base/$1.pid" ] && kill -0 "$(cat "$base/$1.pid")" 2>/dev/null; }
run_logged() {
    local name=$1; shift
    if alive "$name"; then return 0; fi
    rm -f "$base/$name.pid"
    as_owner setsid sh -c 'echo $$ > "$0"; log=$1; shift; exec "$@" >>"$log" 2>&1' \
        "$base/$name.pid" "$base/$name.log" "$@" >/dev/null 2>&1 </dev/null &
    for _ in $(seq 50); do [ -s "$base/$name.pid" ] && return 0; sleep 0.1; done
    say "$name did not start"; exit 1
}
http_status() { curl -s -o /dev/null -m 2 -w '%{http_code}' "$1" 2>/dev/null || true; }
wait_for() {
    local what=$1 seconds=$2; shift 2
    for _ in $(seq $((seconds * 5))); do "$@" && return 0; sleep 0.2; done
    say "gave up waiting for $what after $seconds s (logs in $base)"; exit 1
}
is_200() { [ "$(http_status "$1")" = 200 ]; }
etcd_up() { is_200 http://127.0.0.1:15379/health; }
has_primary() { for n in "${NODES[@]}"; do set -- $n; is_200 "http://127.0.0.1:$3/primary" && return 0; done; return 1; }
has_sync() { for n in "${NODES[@]}"; do set -- $n; is_200 "http://127.0.0.1:$3/sync" && [ "$(http_status "http://127.0.0.1:$3/primary")" != 200 ] && return 0; done; return 1; }

# HAProxy counts a node up until its first check: the primary's port is trusted once several
# connections in a row (taken in turn over both nodes) reach a primary.
proxy_on_primary() {
    for _ in 1 2 3 4; do
        [ "$(as_owner psql "$DB_CONNINFO" -tAc 'SELECT pg_is_in_recovery()' 2>/dev/null)" = f ] || return 1
    done
}

primary() {
    for n in "${NODES[@]}"; do set -- $n; if is_200 "http://127.0.0.1:$3/primary"; then echo "$1"; return 0; fi; done
    return 1
}

start() {
    local server_bin=$1
    [ -x "$server_bin" ] || { say "no quarro-server at $server_bin"; exit 1; }
    for p in etcd patroni haproxy; do command -v "$p" >/dev/null || { say "$p is not installed"; exit 1; }; done
    mkdir -p "$base"
    chmod 755 "$base"
    if [ "$(id -u)" -eq 0 ]; then chown postgres:postgres "$base"; fi
    as_owner mkdir -p "$base/etcd"

    run_logged etcd etcd --name quarro-etcd --data-dir "$base/etcd/data" \
        --listen-client-urls http://127.0.0.1:15379 --advertise-client-urls http://127.0.0.1:15379 \
        --listen-peer-urls http://127.0.0.1:15380 --initial-advertise-peer-urls http://127.0.0.1:15380 \
        --initial-cluster quarro-etcd=http://127.0.0.1:15380 --initial-cluster-state new
    wait_for etcd 30 etcd_up

    for n in "${NODES[@]}"; do
        set -- $n
        local dir=$base/$1
        [ ${#dir} -le 90 ] || { say "folder path too long for PostgreSQL's socket: $dir"; exit 1; }
        as_owner mkdir -p "$dir/log"
        as_owner chmod 700 "$dir"
        sed -e "s|@NAME@|$1|g" -e "s|@PGPORT@|$2|g" -e "s|@APIPORT@|$3|g" -e "s|@DIR@|$dir|g" \
            "$deploy/patroni.yml.in" | as_owner tee "$dir/patroni.yml" >/dev/null
        run_logged "patroni-$1" patroni "$dir/patroni.yml"
    done
    # On the first start one node makes the cluster and the other copies it; later, the node that was the
    # synchronous standby may be the only one allowed to become primary, so both are started first.
    wait_for "a PostgreSQL primary" 60 has_primary
    wait_for "the synchronous standby" 60 has_sync

    run_logged haproxy env QUARRO_DEPLOY="$deploy" haproxy -db -f "$deploy/haproxy.cfg"
    wait_for "HAProxy" 20 is_200 http://127.0.0.1:15090/

    local primary_port
    case "$(primary)" in pg1) primary_port=15432 ;; *) primary_port=15433 ;; esac
    if ! as_owner psql -h 127.0.0.1 -p "$primary_port" -U postgres -d postgres -tAc \
            "SELECT 1 FROM pg_database WHERE datname = 'quarro'" | grep -q 1; then
        as_owner psql -h 127.0.0.1 -p "$primary_port" -U postgres -d postgres -qc "CREATE DATABASE quarro" >/dev/null
    fi

    wait_for "HAProxy's way to the primary" 30 proxy_on_primary
    # The cluster's own signing key for purchase receipts, never the development key of assets/.
    if [ ! -s "$base/receipt.key" ]; then
        as_owner sh -c 'umask 077; openssl rand -hex 32 > "$1.tmp" && mv "$1.tmp" "$1"' sh "$base/receipt.key"
    fi
    python3 -c 'import json, sys; s = json.load(open(sys.argv[1])); s["receiptKeyFile"] = sys.argv[2]; print(json.dumps(s, indent=4))' \
        "$deploy/server.json" "$base/receipt.key" | as_owner tee "$base/server.json.tmp" >/dev/null
    as_owner mv "$base/server.json.tmp" "$base/server.json"
    for port in "${SERVER_PORTS[@]}"; do
        run_logged "server-$port" env QUARRO_ASSETS="$repo/assets" "$server_bin" --port "$port" \
            --database "$DB_CONNINFO" --config "$base/server.json"
    done
    for port in "${SERVER_PORTS[@]}"; do wait_for "quarro-server on $port" 30 is_200 "http://127.0.0.1:$port/v1/health"; done
    wait_for "the load balancer" 20 is_200 "$API_URL/v1/health"
    say "etcd 127.0.0.1:15379, PostgreSQL primary $(primary) (through HAProxy at 127.0.0.1:15500), servers on ports ${SERVER_PORTS[*]}, HAProxy statistics at http://127.0.0.1:15090/"
    say "./run.sh cluster-stop stops it; logs and data in $base"
    echo "$API_URL"
}

stop_one() {
    local name=$1
    [ -f "$base/$name.pid" ] || return 0
    local pid
    pid=$(cat "$base/$name.pid")
    if kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid" 2>/dev/null || true
        for _ in $(seq 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
        kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null || true
    fi
    rm -f "$base/$name.pid"
}

stop() {
    [ -d "$base" ] || return 0
    for port in "${SERVER_PORTS[@]}"; do stop_one "server-$port" & done
    wait
    stop_one haproxy
    for n in "${NODES[@]}"; do set -- $n; stop_one "patroni-$1" & done
    wait
    # A PostgreSQL left behind by a Patroni that was killed.
    for n in "${NODES[@]}"; do
        set -- $n
        local data=$base/$1/data
        if [ -f "$data/postmaster.pid" ] && kill -0 "$(head -1 "$data/postmaster.pid")" 2>/dev/null; then
            as_owner /usr/lib/postgresql/15/bin/pg_ctl -D "$data" -m fast -w -t 30 stop >/dev/null || true
        fi
    done
    stop_one etcd
}

case "${1:-}" in
start) start "${2:?usage: deploy/cluster.sh start SERVER_BIN}" ;;
stop) stop ;;
primary) primary ;;
settings) echo "$base/server.json" ;;
*) echo "usage: deploy/cluster.sh start SERVER_BIN | stop | primary | settings" >&2; exit 2 ;;
esac
