#!/usr/bin/env bash
# Long-run check: the app headless with the demo dongle for a million seconds of face time
# (about a minute of real time at the default 10 frames per second of face time), its resident
# memory sampled as it runs. Passes when the last sample is within 1 MB of the first one taken
# after the warm-up.
#   scripts/soak.sh [BUILD_DIR] [SECONDS_OF_FACE_TIME] [FPS]
set -euo pipefail
# The app here reads no settings file of the user's or the machine's (CI runs as root, and a
# file in /etc would change what it shows).
export XDG_CONFIG_HOME=/nonexistent/zelto-face-settings ZELTO_FACE_SYSCONFDIR=/nonexistent/zelto-face-settings
cd "$(dirname "$0")/.."

build="${1:-build}"
seconds="${2:-1000000}"
fps="${3:-10}"
app="$build/src/app/zelto-face"
[[ -x "$app" ]] || { echo "soak: no $app (build first)" >&2; exit 2; }

out=$(mktemp -d /tmp/zelto-soak-XXXXXX)
trap 'rm -rf "$out"' EXIT
"$app" --demo --headless --fps "$fps" --seconds "$seconds" --size 64x36 --screenshot-every 1000000000 \
  --out "$out/frames" 2>"$out/stderr" &
pid=$!

rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true; }
sleep 2  # warm-up: assets, font, first clips
first=$(rss)
last="$first"
while kill -0 "$pid" 2>/dev/null; do
  now=$(rss)
  [[ -n "$now" ]] && last="$now"
  sleep 0.5
done
wait "$pid" || { echo "soak: the app failed; its stderr:" >&2; tail -5 "$out/stderr" >&2; exit 1; }
[[ -n "$first" ]] || { echo "soak: the run ended before the warm-up did; give it more face time" >&2; exit 2; }

growth=$(( last - first ))
echo "soak: ${seconds} s of face time at ${fps} fps; RSS after warm-up ${first} kB, at the end ${last} kB, growth ${growth} kB"
if (( growth > 1024 )); then
  echo "soak: FAIL, resident memory grew by more than 1 MB" >&2
  exit 1
fi
echo "soak: ok"
