#!/usr/bin/env bash
# Fails when an include points against the rooms' one-way order, store/ <- window/ <- app/,
# naming the file and the line: store/ is plain C++ and POSIX (no Qt at all, nothing of
# window/ or app/), and window/ includes nothing of app/. Within store/ too the includes go one
# way: no two of its files need each other, through any number of others.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

status=0
# Prints the lines of the tracked C++ files in folder $1 that match the include pattern $2,
# with the reason $3; remembers that the check failed.
forbid() {
    local folder=$1 pattern=$2 reason=$3 found
    found=$(git ls-files -- "$folder/*.cpp" "$folder/*.h" |
        xargs -r grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]($pattern)" || true)
    if [ -n "$found" ]; then
        sed "s|\$|   <- $reason|" <<<"$found" >&2
        status=1
    fi
}

forbid store '(\.\./)*(window|app)/' 'store/ must not include window/ or app/'
forbid store 'Q' 'store/ must not include Qt'
forbid window '(\.\./)*app/' 'window/ must not include app/'

# Each .h/.cpp pair of store/ is one unit; "a b" for every store/ header b that a's files
# include. tsort names the units of any circle among them.
units=$(git ls-files -- 'store/*.cpp' 'store/*.h' |
    xargs -r grep -HoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"store/[^"]+\.h"' |
    sed -E 's|^store/([^:]+)\.[a-z]+:.*"store/([^"]+)\.h"$|\1 \2|' | awk '$1 != $2' || true)
if ! circle=$(tsort <<<"$units" 2>&1 >/dev/null) || [ -n "$circle" ]; then
    echo "store/ files that include each other, through any others:" >&2
    grep -v 'input contains a loop' <<<"$circle" | sed 's|^tsort: |  store/|' >&2 || true
    status=1
fi
exit $status
