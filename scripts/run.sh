#!/usr/bin/env bash
# Sets up, builds and runs the face. Arguments go to the app (see build/src/app/zelto-face --help).
# With a display the face opens in a window; without one it runs headless and names the folder
# its frames went to.
#
# When the run's radio is the loopback one (the default on a desktop), one virtual dongle plays
# the built-in demo show while the app runs: the main screen lists it, and tapping it and Connect
# brings the face up under its packets.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"

app=build/src/app/zelto-face
sim=build/tools/dongle-sim/zelto-dongle-sim
for tool in "$app" "$sim"; do
  if [ ! -x "$tool" ]; then
    echo "run.sh: the build made no $tool" >&2
    exit 1
  fi
done

# The app says which radio its options pick; only the loopback radio lists virtual dongles. Bad
# options print nothing here, and the app then names them itself.
if [ "$("$app" --print-radio "$@" 2>/dev/null || true)" != loopback ]; then
  exec "$app" "$@"
fi

transcript=$(mktemp "${TMPDIR:-/tmp}/zelto-dongle-sim-XXXXXX")
"$sim" >"$transcript" 2>&1 &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true' EXIT
echo "run.sh: a virtual dongle plays the demo show; what it sends and receives goes to $transcript"
# The dongle keeps real time, so a headless run does too (a window does anyway).
status=0
"$app" --realtime "$@" || status=$?
exit "$status"
