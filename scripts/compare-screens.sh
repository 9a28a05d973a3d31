#!/usr/bin/env bash
# Draws the same screens with two builds of the game and compares them pixel for pixel: a level in play
# (the game panel), the level selection, the tutorial and the largest board, in a landscape and a portrait
# window. A change that should not be seen (a refactoring) must leave every picture the same.
#   scripts/compare-screens.sh OLD_GAME NEW_GAME [OUT_DIR]
set -euo pipefail
if [ $# -lt 2 ]; then
    echo "usage: compare-screens.sh OLD_GAME NEW_GAME [OUT_DIR]" >&2
    exit 2
fi
old="$1" new="$2"
out="${3:-$(mktemp -d)}"
for game in "$old" "$new"; do
    [ -x "$game" ] || { echo "compare-screens: $game is not a program" >&2; exit 2; }
done
command -v sqlite3 >/dev/null || { echo "compare-screens: sqlite3 is needed to set up the progress" >&2; exit 2; }
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Fixed frames and a fixed seed draw the same pictures on every run; no sound, no ads, no links.
play() { # GAME SIZE DATA SCRIPT [options]
    local game="$1" size="$2" data="$3" script="$4"
    shift 4
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$game" --size "$size" --fixed-dt 0.0166667 --seed 1 \
        --lang English --ads off --links record --data-dir "$data" --input-script "$script" "$@" >/dev/null 2>&1
}
progress() { # DATA LAST_WON: a fresh store with the first LAST_WON levels won and the consent read
    "$old" --headless --quit-after 0.2 --data-dir "$1" >/dev/null 2>&1
    sqlite3 "$1/quarro-settings.sqlite3" <<SQL
INSERT OR REPLACE INTO settings(key, kind, value) VALUES ('player.last.level', 'int', $2);
INSERT OR REPLACE INTO settings(key, kind, value) VALUES ('gdpr.read', 'int', 1);
INSERT OR REPLACE INTO settings(key, kind, value) VALUES ('daynight.time.day', 'real', 0.05);
SQL
}

differ=0
compare() { # NAME SIZE SETUP SCRIPT_BODY [options]: SETUP is "fresh" or a number of levels won
    local name="$1" size="$2" setup="$3" body="$4"
    shift 4
    for side in old new; do
        local game data="$work/$name-$side"
        [ "$side" = old ] && game="$old" || game="$new"
        if [ "$setup" != fresh ]; then progress "$data" "$setup"; fi
        printf '%s\nscreenshot %s\nquit\n' "$body" "$out/$name-$side.png" > "$work/$name.txt"
        play "$game" "$size" "$data" "$work/$name.txt" "$@" || true
    done
    if [ ! -s "$out/$name-old.png" ] || [ ! -s "$out/$name-new.png" ]; then
        echo "compare-screens: $name: no picture drawn" >&2
        differ=1
    elif cmp -s "$out/$name-old.png" "$out/$name-new.png"; then
        echo "same      $name"
    elif said=$(python3 "$(dirname "$0")/png-diff.py" --tolerance 1 "$out/$name-old.png" "$out/$name-new.png"); then
        # The software rasteriser's threads round a few edge pixels of a moving character by one step
        # differently from run to run, with one and the same build: that is the same picture.
        echo "same      $name ($said)"
    else
        echo "DIFFERENT $name: $said ($out/$name-old.png, $out/$name-new.png)"
        differ=1
    fi
}

moves=$'wait 4\nkey Return\nwait 1.5\nkey Left\nwait 0.8\nkey Down\nwait 0.8\nkey Down\nwait 1.5'
for size in 1280x720 720x1280; do
    middle="$(( ${size%x*} / 2 )) $(( ${size#*x} / 2 ))"
    compare "level20-$size" "$size" fresh "$moves" --level 20
    compare "level60-$size" "$size" fresh $'wait 4\nkey Return\nwait 2' --level 60
    compare "selection-$size" "$size" 12 "$(printf 'wait 1.5\ntap %s\nwait 5' "$middle")"
    compare "tutorial-$size" "$size" fresh "$(printf 'wait 1.5\ntap %s\nwait 6\ntap %s\nwait 3' "$middle" "$middle")"
done
exit "$differ"
