#!/usr/bin/env bash
# Draws the same screens with two builds of the game and compares them pixel for pixel: a level in play
# (the game panel), the level selection, the tutorial scene and the largest board, in a landscape and a portrait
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
draw() { # GAME NAME SIZE SETUP SCRIPT_BODY OUT [options]
    local game="$1" name="$2" size="$3" setup="$4" body="$5" png="$6"
    shift 6
    local data
    data=$(mktemp -d "$work/$name.XXXXXX")
    if [ "$setup" != fresh ]; then progress "$data" "$setup"; fi
    printf '%s\nscreenshot %s\nquit\n' "$body" "$png" > "$data.txt"
    play "$game" "$size" "$data" "$data.txt" "$@" || true
}
same() { # A B: the same picture, or one a step of rounding away
    cmp -s "$1" "$2" && { said="identical"; return 0; }
    said=$(python3 "$(dirname "$0")/png-diff.py" --tolerance 1 "$1" "$2")
}
compare() { # NAME SIZE SETUP SCRIPT_BODY [options]: SETUP is "fresh" or a number of levels won
    local name="$1" size="$2" setup="$3" body="$4"
    shift 4
    local round
    for round in 1 2 3; do
        draw "$old" "$name" "$size" "$setup" "$body" "$out/$name-old-$round.png" "$@"
        draw "$new" "$name" "$size" "$setup" "$body" "$out/$name-new-$round.png" "$@"
        if [ ! -s "$out/$name-old-$round.png" ] || [ ! -s "$out/$name-new-$round.png" ]; then
            echo "compare-screens: $name: no picture drawn" >&2
            differ=1
            return
        fi
        # One build draws a moving character a few pixels differently from run to run (the software
        # rasteriser's threads round edges by a step, and an idle animation may be a frame apart): the
        # pictures are the same when the new build's matches one of the old build's runs.
        local o n
        for o in $(seq 1 "$round"); do
            for n in $(seq 1 "$round"); do
                if same "$out/$name-old-$o.png" "$out/$name-new-$n.png"; then
                    echo "same      $name ($said; old run $o, new run $n)"
                    return
                fi
            done
        done
    done
    echo "DIFFERENT $name: $said ($out/$name-old-*.png, $out/$name-new-*.png)"
    differ=1
}

moves=$'wait 4\nkey Return\nwait 1.5\nkey Left\nwait 0.8\nkey Down\nwait 0.8\nkey Down\nwait 1.5'
for size in 1280x720 720x1280; do
    middle="$(( ${size%x*} / 2 )) $(( ${size#*x} / 2 ))"
    compare "level20-$size" "$size" fresh "$moves" --level 20
    compare "level60-$size" "$size" fresh $'wait 4\nkey Return\nwait 2' --level 60
    compare "selection-$size" "$size" 12 "$(printf 'wait 1.5\ntap %s\nwait 5' "$middle")"
    compare "tutorial-$size" "$size" 12 \
        "$(printf 'wait 1.5\ntap %s\nwait 5\nclick Canvas/LevelSelection/TutorialButton\nwait 6' "$middle")"
done
exit "$differ"
