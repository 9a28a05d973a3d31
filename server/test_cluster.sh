#!/usr/bin/env bash
# The test command's PostgreSQL: `setup STATE` makes a throw-away cluster under /tmp and writes its
# connection text to STATE; `cleanup STATE` stops it and removes its folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
state=$2
case "$1" in
setup)
    if [ -f "$state" ]; then "$0" cleanup "$state" || true; fi
    dir=$(mktemp -d /tmp/quarro-pg.XXXXXX)
    chmod 755 "$dir"
    conninfo=$("$here/pg.sh" start "$dir/data" "$dir/socket" --fast)
    printf '%s\n%s\n' "$conninfo" "$dir" >"$state"
    ;;
cleanup)
    [ -f "$state" ] || exit 0
    dir=$(sed -n 2p "$state")
    "$here/pg.sh" stop "$dir/data" || true
    rm -rf "$dir" "$state"
    ;;
*) echo "usage: test_cluster.sh setup|cleanup STATE_FILE" >&2; exit 2 ;;
esac
