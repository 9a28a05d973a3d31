#!/usr/bin/env bash
# Checks the two guards of the layers: the include check passes the real tree and fails on a planted
# climbing include (with its file and line), on a server include of the game, and on a folder with no
# place in the table; the link check passes quarro-server and fails on the game, which loads SDL.
#   layer_checks_test.sh SERVER_PROGRAM GAME_PROGRAM
set -euo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
check="$repo/scripts/check-layers.py"
links="$repo/scripts/check-server-links.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# expect CODE PATTERN -- command...: the command exits with CODE and its output holds PATTERN.
expect() {
    local code="$1" pattern="$2"
    shift 3
    local out rc=0
    out=$("$@" 2>&1) || rc=$?
    if [ "$rc" -ne "$code" ]; then fail "$* exited $rc, not $code: $out"; return; fi
    if [ -n "$pattern" ] && ! grep -qF -- "$pattern" <<<"$out"; then fail "$* did not say '$pattern': $out"; fi
}

expect 0 "" -- python3 "$check" --root "$repo"

# A small tree that keeps to the order...
tree="$scratch/tree"
mkdir -p "$tree/src"/{engine,platform,store,level,video,protocol,board,rules,play,services,presentation,flow,tutorial,content,netclient,app} "$tree/server"
printf '#include "engine/object.h"\n' > "$tree/src/play/player.cpp"
printf '#include "play/player.h"\n#include "board/board.h"\n' > "$tree/src/rules/rules.cpp"
printf '#include "flow/menu.h"\n#include "services/user.h"\n' > "$tree/src/tutorial/tutorial.cpp"
printf '#include "protocol/wire.h"\n#include "engine/json.h"\n#include "<vector>"\n' > "$tree/server/main.cpp"
mkdir -p "$tree/src/content/scenes"
printf '#include "tutorial/tutorial.h"\n' > "$tree/src/content/scenes/scene.cpp"
expect 0 "" -- python3 "$check" --root "$tree" --stamp "$scratch/stamp"
[ -f "$scratch/stamp" ] || fail "a clean tree leaves no stamp"

# ...then each violation planted on its own.
plant() { # FILE LINE: a copy of the tree with LINE appended to FILE
    rm -rf "$scratch/planted"
    cp -r "$tree" "$scratch/planted"
    mkdir -p "$(dirname "$scratch/planted/$1")"
    printf '%s\n' "$2" >> "$scratch/planted/$1"
}
while IFS='|' read -r file line said; do
    plant "$file" "$line"
    rm -f "$scratch/stamp"
    expect 1 "$said" -- python3 "$check" --root "$scratch/planted" --stamp "$scratch/stamp"
    [ ! -f "$scratch/stamp" ] || fail "a climbing include in $file still leaves a stamp"
done <<'EOF_CASES'
src/play/player.cpp|#include "flow/menu.h"|src/play/player.cpp:2: board core may not include flow
src/services/ads.cpp|#include "presentation/clip_player.h"|src/services/ads.cpp:1: services may not include presentation
src/engine/json.cpp|  #  include "store/settings.h"|src/engine/json.cpp:1: engine may not include store
src/store/front.h|#include "level/level_data.h"|src/store/front.h:1: store may not include level
src/content/scenes/scene.cpp|#include "app/options.h"|src/content/scenes/scene.cpp:2: content may not include app
server/main.cpp|#include "services/user_service.h"|server/main.cpp:4: server may not include services
EOF_CASES

plant src/editor/editor.cpp '#include "engine/object.h"'
expect 2 "src/editor/ is in no layer" -- python3 "$check" --root "$scratch/planted"

if [ $# -ge 2 ]; then
    expect 0 "loads no SDL" -- bash "$links" "$1"
    expect 1 "libSDL2" -- bash "$links" "$2"
    expect 2 "not a program" -- bash "$links" "$scratch/none"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "layer checks: all cases passed"
