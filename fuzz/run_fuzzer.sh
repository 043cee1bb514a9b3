#!/usr/bin/env bash
# Builds the fuzz target of the loader's line splitter with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in MERNOT_FUZZ_BUILD (default build/fuzzing/), replays the seed
# corpus in fuzz/corpus/, then fuzzes for SECONDS (default 30; 0: no time limit). Further
# arguments go to libFuzzer. New inputs are kept in build/fuzzing/fuzz/corpus/, and an input
# that fails in build/fuzzing/fuzz/artifacts/. Nothing is written outside that folder.
#
#   fuzz/run_fuzzer.sh 3600                  an hour
#   fuzz/run_fuzzer.sh 0 -runs=10000000      ten million executions
#   fuzz/run_fuzzer.sh 0 -jobs=2 -workers=2  until stopped, on both cores
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MERNOT_FUZZ_BUILD:-$root/build/fuzzing}"
seconds="${1:-30}"
shift $(($# > 0 ? 1 : 0))

# Configured every time, which is quick, so that a target added since is known.
# fuzzer-no-link gives the store coverage feedback; only the target links libFuzzer. Debian's
# _FORTIFY_SOURCE would hide memory errors from AddressSanitizer.
cmake -S "$root" -B "$build" -DMERNOT_FUZZER=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMERNOT_DEBIAN_BUILD_FLAGS=OFF -DBUILD_TESTING=OFF \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
    >/dev/null
cmake --build "$build" --target mernot_line_splitter_fuzzer --parallel "$(nproc)"
fuzzer="$build/fuzz/mernot_line_splitter_fuzzer"
# libFuzzer leaves its logs (-jobs) and the inputs of a failed replay in the working folder.
cd "$build/fuzz"

echo "Replaying the seed corpus"
"$fuzzer" "$root"/fuzz/corpus/*

echo "Fuzzing for ${seconds} s"
mkdir -p "$build/fuzz/corpus" "$build/fuzz/artifacts"
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -max_len=4096 -print_final_stats=1 \
    -dict="$root/fuzz/notes.dict" -artifact_prefix="$build/fuzz/artifacts/" \
    "$@" "$build/fuzz/corpus" "$root/fuzz/corpus"
