#!/usr/bin/env bash
# Builds the packet-path fuzzer with clang in build-fuzz/ and runs it for a bounded time on the
# committed seeds. New inputs it finds stay in build-fuzz/corpus; crashes go to fuzz/crashes/.
#   scripts/fuzz.sh            60 seconds
#   scripts/fuzz.sh 600        ten minutes
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz -j "$jobs"
mkdir -p build-fuzz/corpus fuzz/crashes
# One process: the run is meant to fit a small CI machine.
build-fuzz/link_fuzzer build-fuzz/corpus fuzz/corpus \
  -max_total_time="$seconds" -max_len=4096 -artifact_prefix=fuzz/crashes/ -print_final_stats=1
