#!/usr/bin/env bash
# Fails when an include points against the rooms' one-way order, store/ <- window/ <- app/,
# naming the file and the line: store/ is plain C++ and POSIX (no Qt at all, nothing of
# window/ or app/), and window/ includes nothing of app/. The tests follow the same order:
# tests/store/ and the kit's store part (tests/support/store/) include nothing of window/ or
# app/ nor Qt's widgets, tests/window/ and tests/support/window/ nothing of app/. Within store/
# too the includes go one way: no two of its files need each other, through any number of
# others.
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

# Qt's widget headers, by the names Qt installs for them; where its headers are not found,
# the folder's own name alone.
widgets=$(find /usr/include -maxdepth 4 -type d -name QtWidgets -path '*qt6*' 2>/dev/null |
    head -n 1 | xargs -r ls | grep -E '^Q[A-Za-z]+$' | paste -sd '|' || true)
widgets="QtWidgets/${widgets:+|($widgets)>}"
rooms_above_store='(\.\./)*(window|app|tests/(window|app|support/(window|app)))/'
for folder in tests/store tests/support/store; do
    forbid $folder "$rooms_above_store" "$folder/ must not include window/ or app/ nor their tests"
    forbid $folder "$widgets" "$folder/ must not include Qt widgets"
done
for folder in tests/window tests/support/window; do
    forbid $folder '(\.\./)*(app|tests/(app|support/app))/' "$folder/ must not include app/ nor its tests"
done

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
