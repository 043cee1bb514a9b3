#!/usr/bin/env bash
# Builds one fuzz target with clang, AddressSanitizer and UndefinedBehaviorSanitizer in
# MERNOT_FUZZ_BUILD (default build/fuzzing/), replays its seed corpus in fuzz/corpus/TARGET/,
# then fuzzes for SECONDS (default 30; 0: no time limit). Further arguments go to libFuzzer.
# New inputs are kept in build/fuzzing/fuzz/corpus/TARGET/, and an input that fails in
# build/fuzzing/fuzz/artifacts/TARGET/. Nothing is written outside that folder.
#
# Targets: line_splitter (the loader), entry_round_trip (entered text through save and load).
#
#   fuzz/run_fuzzer.sh line_splitter 3600                  an hour
#   fuzz/run_fuzzer.sh entry_round_trip 0 -runs=10000000   ten million executions
#   fuzz/run_fuzzer.sh line_splitter 0 -jobs=2 -workers=2  until stopped, on both cores
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MERNOT_FUZZ_BUILD:-$root/build/fuzzing}"
if [[ $# -lt 1 || ! -d "$root/fuzz/corpus/${1}" ]]; then
    echo "usage: $0 TARGET [SECONDS] [libFuzzer arguments]; targets:" \
        $(ls "$root/fuzz/corpus") >&2
    exit 2
fi
target="$1"
seconds="${2:-30}"
shift $(($# > 1 ? 2 : 1))

# Configured every time, which is quick, so that a target added since is known.
# fuzzer-no-link gives the code under test coverage feedback; only the target links libFuzzer.
# Debian's _FORTIFY_SOURCE would hide memory errors from AddressSanitizer.
cmake -S "$root" -B "$build" -DMERNOT_FUZZER=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMERNOT_DEBIAN_BUILD_FLAGS=OFF -DBUILD_TESTING=OFF \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
    >/dev/null
cmake --build "$build" --target "mernot_${target}_fuzzer" --parallel "$(nproc)"
fuzzer="$build/fuzz/mernot_${target}_fuzzer"
seeds="$root/fuzz/corpus/$target"
# libFuzzer leaves its logs (-jobs) and the inputs of a failed replay in the working folder.
cd "$build/fuzz"

echo "Replaying the seed corpus of $target"
"$fuzzer" "$seeds"/*

echo "Fuzzing $target for ${seconds} s"
corpus="$build/fuzz/corpus/$target"
artifacts="$build/fuzz/artifacts/$target"
mkdir -p "$corpus" "$artifacts"
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -max_len=4096 -print_final_stats=1 \
    -dict="$root/fuzz/$target.dict" -artifact_prefix="$artifacts/" \
    "$@" "$corpus" "$seeds"
