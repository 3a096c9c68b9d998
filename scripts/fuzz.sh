#!/usr/bin/env bash
# Builds the fuzzers with clang in build-fuzz/ and runs each for its share of a bounded time on
# the committed seeds: the packet path, the WAV reader and the clip reader. New inputs each finds
# stay in build-fuzz/corpus*/; crashes go to fuzz/crashes/.
#   scripts/fuzz.sh            60 seconds in all, a third each
#   scripts/fuzz.sh 600        ten minutes in all
#   scripts/fuzz.sh 600 wav    ten minutes of one of them (link, wav or clip)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
only="${2:-}"
scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz -j "$jobs"
mkdir -p build-fuzz/corpus build-fuzz/corpus-wav build-fuzz/corpus-clip fuzz/crashes

# name  binary  found-corpus  seeds  max-len
targets=(
  "link link_fuzzer build-fuzz/corpus fuzz/corpus 4096"
  "wav wav_fuzzer build-fuzz/corpus-wav fuzz/wav-seeds 4096"
  "clip clip_fuzzer build-fuzz/corpus-clip assets/Clips 16384"
)
if [[ -n "$only" ]]; then
  share="$seconds"
else
  share=$(( seconds / ${#targets[@]} ))
  (( share > 0 )) || share=1
fi
# One process per fuzzer, one after the other: the run is meant to fit a small CI machine.
for t in "${targets[@]}"; do
  read -r name binary found seeds maxlen <<<"$t"
  [[ -z "$only" || "$only" == "$name" ]] || continue
  echo "== $name: $share s"
  "build-fuzz/$binary" "$found" "$seeds" \
    -max_total_time="$share" -max_len="$maxlen" -artifact_prefix="fuzz/crashes/$name-" -print_final_stats=1
done
