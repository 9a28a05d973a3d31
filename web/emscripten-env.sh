# Sourced by web/build-deps.sh and run.sh: emscripten_env sets up what Debian's emscripten needs to run
# here, whichever node and python come first on the PATH.
# shellcheck shell=bash
#
# emscripten runs its JavaScript tools (the optimiser, which an optimised link uses) with the node its
# configuration names. They need the parser acorn, which Debian installs among its own node modules
# (package node-acorn); a node not built by Debian does not look there, so that folder is put on
# NODE_PATH. Without it every optimised link fails, and with it every configure check that links.
emscripten_env() {
    # The compiler's scripts are Debian's and run with Debian's python when there is one.
    if [ -z "${EMSDK_PYTHON:-}" ] && [ -x /usr/bin/python3 ]; then
        export EMSDK_PYTHON=/usr/bin/python3
    fi
    local emcc node tools
    emcc=$(command -v emcc) || { echo "emscripten_env: no emcc on the PATH (Debian package emscripten)" >&2; return 1; }
    # em-config prints the setting as a list, e.g. ['/usr/bin/node']; its first word is the program.
    node=${EM_NODE_JS:-$(em-config NODE_JS)}
    node=$(printf '%s\n' "$node" | tr -d "[]',\"" | awk 'NR == 1 { print $1 }')
    if [ -z "$node" ] || ! command -v "$node" >/dev/null 2>&1; then
        echo "emscripten_env: emscripten's node ($node, from em-config NODE_JS) is not there" >&2
        return 1
    fi
    # The lookup starts where the optimiser lives, as its own require does.
    tools="$(dirname "$(readlink -f "$emcc")")/tools"
    local probe="require.resolve('acorn', { paths: [process.argv[1]] })"
    "$node" -e "$probe" "$tools" >/dev/null 2>&1 && return 0
    local dir
    for dir in $(dpkg -L node-acorn 2>/dev/null | sed -n 's#/acorn/package\.json$##p') \
               /usr/share/nodejs /usr/lib/nodejs /usr/lib/node_modules; do
        if [ -f "$dir/acorn/package.json" ] &&
           NODE_PATH="$dir${NODE_PATH:+:$NODE_PATH}" "$node" -e "$probe" "$tools" >/dev/null 2>&1; then
            export NODE_PATH="$dir${NODE_PATH:+:$NODE_PATH}"
            return 0
        fi
    done
    echo "emscripten_env: emscripten's tools need the JavaScript parser acorn (Debian package node-acorn)," \
         "and $node finds it in none of Debian's node module folders" >&2
    return 1
}
