#!/usr/bin/env bash
# Runs a Windows test program under Wine with a file's permissions binding
# it as they bind an ordinary account: Wine run by root writes over a
# read-only file and replaces it, which Windows refuses. Run by root, Wine
# and its server go without root's rights over files (setpriv drops them);
# they stay root, so the build folder is in reach wherever the checkout lies.
# The Wine prefix is one of its own (a server that kept those rights must not
# serve it), made on the first run.
# Usage: wine_without_root_rights.sh BUILD_DIR PROGRAM [ARGS...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$1
shift
if [ "$(id -u)" = 0 ] && [ -z "${RALLOX_ROOT_RIGHTS_DROPPED:-}" ]; then
  exec setpriv --bounding-set=-dac_override,-dac_read_search,-fowner \
    env RALLOX_ROOT_RIGHTS_DROPPED=1 "${BASH_SOURCE[0]}" "$build" "$@"
fi

folder="$build/without-root-rights"
mkdir -p "$folder"
source "$root/scripts/wine.sh"
# One run makes the prefix while the others wait. The server ends 10 s after
# the last run, as nothing else ends it, and holds none of CTest's pipes.
exec 9>"$folder/lock"
flock 9
wine_setup "$folder" 10 </dev/null >/dev/null 2>&1
exec 9>&-
exec wine "$@"
