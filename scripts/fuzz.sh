#!/usr/bin/env bash
# Builds the fuzzers with clang in build-fuzz/ and runs each for its share of a bounded time on
# the committed seeds: the packet path, the --control commands, the WAV and clip readers, the
# readers of the settings file, scenarios (recordings too), input scripts and preferences, and
# what the BlueZ radio and the Linux sensors read off D-Bus and sysfs. New inputs each finds stay in build-fuzz/corpus*/;
# crashes go to fuzz/crashes/.
#   scripts/fuzz.sh            60 seconds in all, an equal share each
#   scripts/fuzz.sh 600        ten minutes in all
#   scripts/fuzz.sh 600 wav    ten minutes of one of them (by the first word of its row below)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
only="${2:-}"
scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz -j "$jobs"
# name  binary  found-corpus  seeds  max-len
targets=(
  "link link_fuzzer build-fuzz/corpus fuzz/corpus 4096"
  "control control_fuzzer build-fuzz/corpus-control fuzz/seeds/control 4096"
  "wav wav_fuzzer build-fuzz/corpus-wav fuzz/wav-seeds 4096"
  "clip clip_fuzzer build-fuzz/corpus-clip assets/Clips 16384"
  "settings settings_fuzzer build-fuzz/corpus-settings fuzz/seeds/settings 16384"
  "scenario scenario_fuzzer build-fuzz/corpus-scenario fuzz/seeds/scenario 8192"
  "input input_fuzzer build-fuzz/corpus-input fuzz/seeds/input 8192"
  "preferences preferences_fuzzer build-fuzz/corpus-preferences fuzz/seeds/preferences 4096"
  "bluez bluez_fuzzer build-fuzz/corpus-bluez fuzz/seeds/bluez 4096"
  "sensors sensors_fuzzer build-fuzz/corpus-sensors fuzz/seeds/sensors 1024"
)
mkdir -p fuzz/crashes
for t in "${targets[@]}"; do
  read -r _ _ found _ _ <<<"$t"
  mkdir -p "$found"
done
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
