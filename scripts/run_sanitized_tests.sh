#!/usr/bin/env bash
# Builds the unit tests again with AddressSanitizer and UndefinedBehaviorSanitizer in
# BUILD_FOLDER (default build/asan/; configured once, then built incrementally; nothing is
# written outside it) and runs them there: the store, window and application tests. Left
# out: tests labelled e2e, bench, fault, fuzz or sanitizer (real X servers, long runs, this
# test itself) and tests whose command is not a program of the build, such as scripts.
# Usage: run_sanitized_tests.sh [BUILD_FOLDER]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/asan}"
excluded_labels='^(e2e|bench|fault|fuzz|sanitizer)$'

if [ ! -f "$build/CMakeCache.txt" ]; then
    # Debian's _FORTIFY_SOURCE would hide memory errors from AddressSanitizer.
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DMERNOT_DEBIAN_BUILD_FLAGS=OFF \
        -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
        >/dev/null
fi

cmake --build "$build" --parallel "$(nproc)"

# The names of the tests that run a program of the build: in ctest's verbose listing,
# "N: Test command: PROGRAM ARGS" comes before "  Test #N: NAME".
mapfile -t names < <(ctest --test-dir "$build" -N -V -LE "$excluded_labels" | awk -v build="$build/" '
    / Test command: / { split($0, words, " "); command[$1 + 0] = words[4] }
    /^ *Test +#[0-9]+: / {
        number = $2; sub(/#/, "", number); sub(/:/, "", number)
        if (index(command[number + 0], build) == 1) print $3
    }')
if [ ${#names[@]} -eq 0 ]; then
    echo "no unit tests found in $build" >&2
    exit 1
fi

# Any report fails the test: memory errors, undefined behaviour and leaks alike. Qt on the
# offscreen platform leaks nothing at exit, so no leak needs suppressing.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
pattern="^($(IFS='|'; echo "${names[*]}"))\$"
exec ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 600 -R "$pattern"
