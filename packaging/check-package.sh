#!/usr/bin/env bash
# Checks a built Debian package of Quarro: it unpacks into a scratch root, its menu entry and metainfo
# validate, and the menu entry's command plays a level headless from there, with no source tree in reach.
#   packaging/check-package.sh build/package/quarro_1.0.0_amd64.deb
set -euo pipefail
deb=$(realpath "$1")
scratch=$(mktemp -d /tmp/quarro-package.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
root="$scratch/root"
dpkg-deb -x "$deb" "$root"

desktop="$root/usr/share/applications/net.halvedge.quarrovessa.desktop"
desktop-file-validate "$desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/net.halvedge.quarrovessa.metainfo.xml"
for icon in scalable/apps/quarro.svg 256x256/apps/quarro.png; do
    [ -s "$root/usr/share/icons/hicolor/$icon" ] || { echo "package: no icon $icon" >&2; exit 1; }
done

# The menu entry's command, run as a fresh player would: an empty home, only the package's programs on
# the PATH besides the system's, from a folder outside the source tree, and no QUARRO_ASSETS.
command=$(sed -n 's/^Exec=//p' "$desktop")
play() {
    (cd "$scratch" && env -i PATH="$root/usr/games:$root/usr/bin:/usr/bin:/bin" HOME="$scratch/home" SDL_AUDIODRIVER=dummy \
        $command --headless --quit-after 5 --level 1 "$@")
}
out=$(play 2>&1) || { echo "$out" >&2; echo "package: the installed game failed" >&2; exit 1; }
if grep -q "Cannot load" <<<"$out"; then
    echo "$out" >&2
    echo "package: the installed game is missing some of its files" >&2
    exit 1
fi
[ -f "$scratch/home/.local/share/quarro/quarro-settings.sqlite3" ] || {
    echo "package: the game kept no settings in ~/.local/share/quarro" >&2
    exit 1
}
# Without the package's assets it must fail (it has nothing else to read), naming where it looked.
mv "$root/usr/share/quarro" "$root/usr/share/quarro-hidden"
if out=$(play --data-dir "$scratch/other" 2>&1); then
    echo "package: the game started without its assets; it read them from elsewhere" >&2
    exit 1
fi
grep -q "$root/usr/share/quarro" <<<"$out" || { echo "package: unexpected failure: $out" >&2; exit 1; }
echo "package: $(basename "$deb") installs and plays from $root"
