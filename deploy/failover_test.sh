#!/usr/bin/env bash
# Kills the cluster's PostgreSQL primary, then one server, then restarts all three servers in turn, under a
# steady load of spends and purchases through HAProxy, and checks every answer 200 against the ledger;
# then the game buys a hint through HAProxy, and the server suite runs against HAProxy.
#   deploy/failover_test.sh SERVER_BIN [--short] [--game GAME_BIN] [--suite TEST_SERVER_BIN]
# Starts the cluster when it is not running and stops it afterwards (also on failure) if it started it.
# --short leaves the rolling restart out; --game plays the game binary headless against the load
# balancer; --suite runs the server tests (test_server) against the load balancer and the cluster's
# database.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
base=${QUARRO_CLUSTER_DIR:-$here/../build/cluster}
server_bin=$1
shift
short="" game_bin="" suite_bin=""
while [ $# -gt 0 ]; do
    case "$1" in
    --short) short=--short ;;
    --game) game_bin=${2:?--game needs the game binary}; shift ;;
    --suite) suite_bin=${2:?--suite needs the test_server binary}; shift ;;
    *) echo "failover test: unknown option $1 (usage: deploy/failover_test.sh SERVER_BIN [--short] [--game GAME_BIN] [--suite TEST_SERVER_BIN])" >&2; exit 2 ;;
    esac
    shift
done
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

# A cluster already running is used as it is (whatever of it is not running is started); it is stopped
# afterwards only when this test started it.
if [ "$(curl -s -o /dev/null -m 2 -w '%{http_code}' "$url/v1/health" || true)" != 200 ]; then started=yes; fi
"$here/cluster.sh" start "$server_bin" >/dev/null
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

python3 "$here/spend_load.py" run "$url" "$work/answers" "$work/stop" --run "$run_id" --devices 8 --rate 25 \
    --key "$base/receipt.key" &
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

psql_value() { psql "$conninfo" -tAc "$1"; }

# The game itself through the load balancer: it logs in as a new device, opens a level, buys a hint
# for one coin; the ledger holds that spend once, and the balance is one coin less.
if [ -n "$game_bin" ]; then
    mkdir -p "$work/game"
    cat >"$work/hint.txt" <<'SCRIPT'
wait 4
key Return
wait 3
click Canvas/GamePanel/HintButton
wait 1.5
click Canvas/HintPanels/BuyHintQuestionPanel/Card/YesButton
wait 4
quit
SCRIPT
    since=$(psql_value "SELECT now()")
    SDL_AUDIODRIVER=dummy "$game_bin" --headless --max-fps 60 --data-dir "$work/game" --backend "$url" --level 4 \
        --store-account "$work/store.sqlite3" --input-script "$work/hint.txt" --quit-after 30 >"$work/game.log" 2>&1 ||
        { say "the game failed (exit $?):"; tail -20 "$work/game.log" >&2; exit 1; }
    accounts=$(psql_value "SELECT id FROM account WHERE created_at >= '$since'")
    [ "$(echo "$accounts" | grep -c .)" = 1 ] ||
        { say "FAILED: the game made $(echo "$accounts" | grep -c .) accounts, not one"; exit 1; }
    figures=$(psql_value "SELECT (SELECT count(*) FROM ledger WHERE account_id = a.id AND reason = 'spend'), \
        (SELECT coalesce(sum(amount), 0) FROM ledger WHERE account_id = a.id AND reason = 'spend'), \
        a.hintcoin - (SELECT amount FROM ledger WHERE account_id = a.id AND reason = 'start') FROM account a WHERE id = $accounts")
    [ "$figures" = "1|-1|-1" ] ||
        { say "FAILED: the game's hint: spends, their sum and the balance's change are $figures, not 1|-1|-1"; tail -20 "$work/game.log" >&2; exit 1; }
    say "the game bought a hint through the load balancer: one spend of one coin in the ledger"
fi

# The server suite against the load balancer; tests that start or stop servers of their own skip,
# each saying why.
if [ -n "$suite_bin" ]; then
    QUARRO_ASSETS="$here/../assets" QUARRO_TEST_SERVER_URL=$url QUARRO_TEST_DATABASE=$conninfo \
        QUARRO_TEST_SERVER_SETTINGS=$("$here/cluster.sh" settings) "$suite_bin" >"$work/suite.log" 2>&1 ||
        { cat "$work/suite.log" >&2; say "FAILED: the server suite against the load balancer"; exit 1; }
    passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\.$/\1/p' "$work/suite.log")
    skipped=$(grep -c '^\[  SKIPPED \].*ms)$' "$work/suite.log" || true)
    say "the server suite against the load balancer: $passed tests passed, $skipped skipped:"
    grep -A1 ': Skipped$' "$work/suite.log" | grep '^needs' | sed 's/, not the shared one.*//' | sort | uniq -c >&2 || true
fi
