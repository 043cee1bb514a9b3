#!/usr/bin/env bash
# Fails when a tracked C++ file is not formatted as .clang-format says, naming each such
# file. Fix one with: clang-format -i FILE
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# One clang-format for all files; it reports each place it would change as FILE:LINE:COLUMN.
if report=$(git ls-files -z -- '*.cpp' '*.h' | xargs -0 -r clang-format --dry-run -Werror 2>&1); then
    exit 0
fi
files=$(grep -oE '^[^:[:space:]]+:[0-9]+:[0-9]+: error' <<<"$report" | cut -d: -f1 | sort -u)
if [ -z "$files" ]; then
    echo "$report" >&2 # clang-format failed for another reason: say which
else
    sed 's/^/not formatted: /' <<<"$files" >&2
fi
exit 1
