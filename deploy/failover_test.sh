#!/usr/bin/env bash
# Kills the cluster's PostgreSQL primary, then one server, then restarts all three servers in turn, under a
# steady load of spends through HAProxy, and checks every spend answered 200 against the ledger.
#   deploy/failover_test.sh SERVER_BIN [--short]
# Starts the cluster when it is not running and stops it afterwards (also on failure) if it started it.
# --short leaves the rolling restart out.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
base=${QUARRO_CLUSTER_DIR:-$here/../build/cluster}
server_bin=$1
short=${2:-}
work=$(mktemp -d /tmp/quarro-failover.XXXXXX)
chmod 755 "$work"
run_id="ft$(date +%s)"
conninfo="host=127.0.0.1 port=15500 user=postgres dbname=quarro connect_timeout=2"
url=http://127.0.0.1:15080
started=""
load=""

say() { echo "failover test: $*" >&2; }
cleanup() {
    touch "$work/stop"
    [ -n "$load" ] && wait "$load" 2>/dev/null || true
    [ -n "$started" ] && "$here/cluster.sh" stop || true
    rm -rf "$work"
}
trap cleanup EXIT
trap "exit 130" INT TERM

if [ "$(curl -s -o /dev/null -m 2 -w '%{http_code}' "$url/v1/health" || true)" != 200 ]; then
    started=yes
    "$here/cluster.sh" start "$server_bin" >/dev/null
fi
event() { echo "$(date +%s.%N) $*" >>"$work/events"; say "$*"; }
is_200() { [ "$(curl -s -o /dev/null -m 2 -w '%{http_code}' "$1" || true)" = 200 ]; }
wait_for() {
    local what=$1 seconds=$2; shift 2
    for _ in $(seq $((seconds * 5))); do "$@" && return 0; sleep 0.2; done
    say "gave up waiting for $what after $seconds s"; exit 1
}
node_api() { case "$1" in pg1) echo 15801 ;; pg2) echo 15802 ;; esac; }
sync_standby_ready() {
    local p; p=$("$here/cluster.sh" primary) || return 1
    for n in pg1 pg2; do
        [ "$n" = "$p" ] && continue
        is_200 "http://127.0.0.1:$(node_api "$n")/sync" && return 0
    done
    return 1
}
wait_for "the synchronous standby" 60 sync_standby_ready

python3 "$here/spend_load.py" run "$url" "$work/answers" "$work/stop" --run "$run_id" --devices 8 --rate 25 &
load=$!
event steady
sleep 5

primary=$("$here/cluster.sh" primary)
pid=$(head -1 "$base/$primary/data/postmaster.pid")
event kill-primary "(SIGKILL to PostgreSQL $primary, pid $pid)"
kill -KILL "$pid"
# Patroni promotes the standby; the old primary comes back as the new synchronous standby.
wait_for "a new primary" 60 bash -c "p=\$('$here/cluster.sh' primary) && [ \"\$p\" != $primary ]"
wait_for "the old primary back as the synchronous standby" 90 sync_standby_ready
sleep 3

event kill-server "(SIGKILL to the server on port 15082)"
kill -KILL "$(cat "$base/server-15082.pid")"
sleep 3
"$here/cluster.sh" start "$server_bin" >/dev/null
sleep 2

if [ "$short" != --short ]; then
    event rolling-restart "(SIGTERM to each server in turn, started again once it has exited)"
    for port in 15081 15082 15083; do
        pid=$(cat "$base/server-$port.pid")
        kill -TERM "$pid"
        while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
        "$here/cluster.sh" start "$server_bin" >/dev/null
        # Back in HAProxy after its next health check.
        sleep 1.5
    done
    sleep 2
fi
event end
sleep 1
touch "$work/stop"
wait "$load"
load=""
python3 "$here/spend_load.py" check "$work/answers" "$work/events" "$conninfo" "$run_id"
