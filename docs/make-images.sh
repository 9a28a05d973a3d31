#!/usr/bin/env bash
# Draws the README's pictures with the game itself, offscreen: a level in play and the level selection.
#   docs/make-images.sh              build build/release (as ./run.sh play does) and draw with it
#   docs/make-images.sh BUILD_DIR    draw with BUILD_DIR/quarro
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -ge 1 ]; then
    build="$1"
else
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARRO_BUILD_TESTS=OFF -DQUARRO_BUILD_BENCH=OFF >/dev/null
    cmake --build build/release --target quarro -j "${QUARRO_JOBS:-$(nproc 2>/dev/null || echo 2)}"
    build=build/release
fi
game="$build/quarro"
if [ ! -x "$game" ]; then
    echo "make-images.sh: $game is not a program; build the game first or name its build folder" >&2
    exit 2
fi
command -v sqlite3 >/dev/null || { echo "make-images.sh: sqlite3 is needed to set up the progress" >&2; exit 2; }

out="$(pwd)/docs/images"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Fixed frames and a fixed seed draw the same pictures on every run; no sound, no ads, no links.
play() {
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$game" --size 1280x720 --fixed-dt 0.0166667 --seed 1 \
        --lang English --ads off --links record "$@"
}

# Level 39, which holds twelve piece kinds, three moves into its first hint path (UUR...): its
# introduction is pressed away once its text has faded in.
cat > "$work/level.txt" <<EOF
wait 4
key Return
wait 1.5
key Up
wait 0.8
key Up
wait 0.8
key Right
wait 1.5
screenshot $out/level.png
quit
EOF
play --data-dir "$work/level-data" --level 39 --input-script "$work/level.txt"

# The level selection with the first twelve levels won, its consent notice closed before, in the
# full day of the day/night cycle: the stored progress is written into a fresh store, then the lobby
# is tapped away.
play --headless --quit-after 0.2 --data-dir "$work/selection-data"
sqlite3 "$work/selection-data/quarro-settings.sqlite3" <<'EOF'
INSERT OR REPLACE INTO settings(key, kind, value) VALUES ('player.last.level', 'int', 12);
INSERT OR REPLACE INTO settings(key, kind, value) VALUES ('gdpr.read', 'int', 1);
INSERT OR REPLACE INTO settings(key, kind, value) VALUES ('daynight.time.day', 'real', 0.05);
EOF
cat > "$work/selection.txt" <<EOF
wait 1.5
tap 960 540
wait 5
screenshot $out/level-selection.png
quit
EOF
play --data-dir "$work/selection-data" --input-script "$work/selection.txt"

echo "make-images.sh: wrote $out/level.png and $out/level-selection.png"
