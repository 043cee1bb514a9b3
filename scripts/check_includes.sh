#!/usr/bin/env bash
# Fails when an include points against the rooms' one-way order, store/ <- window/ <- app/,
# naming the file and the line: store/ is plain C++ and POSIX (no Qt at all, nothing of
# window/ or app/), and window/ includes nothing of app/.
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
exit $status
