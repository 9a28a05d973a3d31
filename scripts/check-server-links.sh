#!/usr/bin/env bash
# Checks that a server program loads none of the game's own libraries: no SDL, no GL, no SQLite, no
# Theora or Ogg. The server sits on the engine and the wire format only.
#   scripts/check-server-links.sh PROGRAM
set -euo pipefail
if [ $# -ne 1 ]; then
    echo "usage: check-server-links.sh PROGRAM" >&2
    exit 2
fi
program="$1"
if [ ! -x "$program" ]; then
    echo "check-server-links: $program: not a program" >&2
    exit 2
fi
if ! libraries=$(ldd "$program" 2>&1); then
    echo "check-server-links: ldd $program failed: $libraries" >&2
    exit 2
fi
forbidden=$(printf '%s\n' "$libraries" | awk '{print $1}' |
    grep -E '^lib(SDL2[^ ]*|GL|GLESv2|GLX|EGL|OpenGL|sqlite3|theora[a-z]*|ogg)\.so' || true)
if [ -n "$forbidden" ]; then
    echo "check-server-links: $program loads libraries the server must not need:" >&2
    printf '  %s\n' $forbidden >&2
    exit 1
fi
echo "check-server-links: $program loads no SDL, GL, SQLite, Theora or Ogg"
