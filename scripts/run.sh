#!/usr/bin/env bash
# Sets up, builds and runs the face. Arguments go to the app (see build/src/app/zelto-face --help).
# With a display the face opens in a window; without one it runs headless and names the folder
# its frames went to.
#
# When the run's radio is the loopback one (the default on a desktop), one virtual dongle plays
# the built-in demo show while the app runs: the main screen lists it, and tapping it and Connect
# brings the face up under its packets.
#
# Only the app writes to standard output (so `scripts/run.sh --print-settings > face.txt` holds
# the settings alone): the set-up and the build talk on standard error. The app runs in the
# caller's working directory, so relative paths (--out frames, --settings face.txt) are the
# caller's. ZELTO_BUILD_DIR names another build folder than build/ in the checkout. The app reads
# your settings files as an installed one does (--print-settings lists them); set XDG_CONFIG_HOME
# and ZELTO_FACE_SYSCONFDIR to empty folders for a run that reads none.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZELTO_BUILD_DIR:-$root/build}

"$root/scripts/setup.sh" >&2
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
cmake --build "$build" -j "$jobs" >&2

app=$build/src/app/zelto-face
sim=$build/tools/dongle-sim/zelto-dongle-sim
for tool in "$app" "$sim"; do
  if [ ! -x "$tool" ]; then
    echo "run.sh: the build made no $tool" >&2
    exit 1
  fi
done

# Asking the app something (its settings, its radio, its help) needs no dongle.
for arg in "$@"; do
  case $arg in
    --print-settings | --print-radio | --help | -h | --version) exec "$app" "$@" ;;
  esac
done

# The app says which radio its options pick; only the loopback radio lists virtual dongles. Bad
# options print nothing here, and the app then names them itself.
if [ "$("$app" --print-radio "$@" 2>/dev/null || true)" != loopback ]; then
  exec "$app" "$@"
fi

tmp=${TMPDIR:-/tmp}
case $tmp in /*) ;; *) tmp=$PWD/$tmp ;; esac
transcript=$(mktemp "$tmp/zelto-dongle-sim-XXXXXX")
"$sim" >"$transcript" 2>&1 &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true' EXIT
echo "run.sh: a virtual dongle plays the demo show; what it sends and receives goes to $transcript" >&2
# The dongle keeps real time, so a headless run does too (a window does anyway).
status=0
"$app" --realtime "$@" || status=$?
exit "$status"
