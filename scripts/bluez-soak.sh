#!/usr/bin/env bash
# Long run over the BlueZ radio (not in CI): the app headless in real time against
# zelto-fake-bluez on a private bus, the dongle sending 1,000 notifications a second (pings, and
# a pose written and read back each second), the session recorded. Resident memory of the face
# and of the fake is sampled as it runs; afterwards the recording is replayed by a face (its
# scenario) and by zelto-dongle-sim to a face over the loopback radio.
# Passes when neither memory grew by more than 2 MB after the first minute, every expect line of
# the session was met, and both replays met every one of theirs.
#   scripts/bluez-soak.sh [BUILD_DIR] [SECONDS]      (default build, 1800)
set -uo pipefail
# The app here reads no settings file of the user's or the machine's (a file in /etc would
# change what it does).
export XDG_CONFIG_HOME=/nonexistent/zelto-face-settings ZELTO_FACE_SYSCONFDIR=/nonexistent/zelto-face-settings
cd "$(dirname "$0")/.."

build="${1:-build}"
seconds="${2:-1800}"
app="$build/src/app/zelto-face"
fake="$build/tools/fake-bluez/zelto-fake-bluez"
sim="$build/tools/dongle-sim/zelto-dongle-sim"
for p in "$app" "$fake" "$sim"; do [[ -x "$p" ]] || { echo "bluez-soak: no $p (build first)" >&2; exit 2; }; done
work=$(mktemp -d /tmp/zelto-bluez-soak-XXXXXX)
# The user taps the first dongle listed, then Connect (on a 1280x720 screen).
input="$work/taps.txt"
printf 'at 3 tap 366 228\nat 3.5 tap 158 582\n' >"$input"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
}
trap cleanup EXIT
fail() {
  echo "bluez-soak: FAIL, $1 (everything is in $work)" >&2
  trap - EXIT
  cleanup
  exit 1
}

# A second of the dongle: 1,000 steps in its first 0.9 s, a ping each but one sync, then it starts
# over. The fake drops the link in the quiet tenth of a second near the end, so no answer is on
# its way when the session ends.
{
  echo "# 1,000 notifications a second, for as long as the session lasts."
  for ((i = 1; i <= 1000; i++)); do
    us=$((i * 900))
    printf -v t "%d.%06d" $((us / 1000000)) $((us % 1000000))
    if ((i == 500)); then
      echo "at $t sync write 48=255 read 48"
      echo "expect 04 05 01 00 FF"
    else
      echo "at $t ping"
      echo "expect 05 01 01 05 01 41"
    fi
  done
  echo "at 1 repeat"
} >"$work/dongle.txt"
drop_at="$((seconds - 30)).95"

dbus-daemon --session --nofork --print-address >"$work/bus.txt" 2>/dev/null &
pids+=($!)
for ((i = 0; i < 100; i++)); do [[ -s "$work/bus.txt" ]] && break; sleep 0.05; done
bus=$(head -n 1 "$work/bus.txt")
[[ -n "$bus" ]] || fail "dbus-daemon gave no address"

"$fake" --bus "$bus" --scenario "$work/dongle.txt" --sessions 1 --timeout $((seconds + 120)) --drop-at "$drop_at" --quiet \
  >"$work/fake.txt" 2>&1 &
fake_pid=$!
pids+=($fake_pid)
for ((i = 0; i < 100; i++)); do grep -q "serving org.bluez" "$work/fake.txt" 2>/dev/null && break; sleep 0.05; done

"$app" --headless --realtime --radio bluez --bus "$bus" --size 1280x720 --seconds "$seconds" --input-script "$input" \
  --screenshot-every 1000000000 --out "$work/face" --record "$work/session.txt" >"$work/face-out.txt" 2>"$work/face-log.txt" &
app_pid=$!
pids+=($app_pid)

rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null; }
sleep 10
app_start=$(rss "$app_pid") fake_start=$(rss "$fake_pid")
sleep 50  # warm-up: the search, the connection, the first rounds
app_first=$(rss "$app_pid") fake_first=$(rss "$fake_pid")
[[ -n "$app_first" && -n "$fake_first" ]] || fail "the face or the fake ended during the warm-up"
app_last=$app_first fake_last=$fake_first app_max=$app_first fake_max=$fake_first
echo "seconds app_rss_kB fake_rss_kB" >"$work/rss.txt"
start=$SECONDS
while kill -0 "$app_pid" 2>/dev/null; do
  now=$(rss "$app_pid"); [[ -n "$now" ]] && app_last=$now && (( now > app_max )) && app_max=$now
  now=$(rss "$fake_pid"); [[ -n "$now" ]] && fake_last=$now && (( now > fake_max )) && fake_max=$now
  echo "$((SECONDS - start + 60)) $app_last $fake_last" >>"$work/rss.txt"
  sleep 10
done
wait "$app_pid"
app_status=$?
wait "$fake_pid"
fake_status=$?
[[ $app_status -eq 0 ]] || fail "the face ended with status $app_status"
summary=$(grep "fake-bluez: " "$work/fake.txt" | tail -n 1)
echo "bluez-soak: $seconds s at 1,000 notifications/s; fake: ${summary#*fake-bluez: }"
echo "bluez-soak: RSS in kB at 10 s / after the first minute / highest since / at the end:" \
  "face $app_start / $app_first / $app_max / $app_last, fake $fake_start / $fake_first / $fake_max / $fake_last"
[[ $fake_status -eq 0 ]] || fail "the fake ended with status $fake_status (an answer missing or wrong)"
(( app_max - app_first <= 2048 )) || fail "the face's memory grew by $((app_max - app_first)) kB"
(( fake_max - fake_first <= 2048 )) || fail "the fake's memory grew by $((fake_max - fake_first)) kB"

# The recording, replayed: by a face as its scenario, then by the simulator to a face.
steps=$(grep -c "^at .* notify " "$work/session.txt")
echo "bluez-soak: the recording holds $steps steps ($(du -h "$work/session.txt" | cut -f1))"
# At 1,000 a second record.maxMiB is reached after about 20 minutes; the replays cover that much.
stopped=$(grep -m 1 "Recording stopped" "$work/face-log.txt")
[[ -z "$stopped" ]] || echo "bluez-soak: ${stopped#*Error: }"
"$app" --headless --scenario "$work/session.txt" --size 64x36 --screenshot-every 1000000000 --out "$work/replay" \
  >"$work/replay-out.txt" 2>"$work/replay-log.txt" || fail "the face replaying the recording ended with status $?"
echo "bluez-soak: a face replayed the recording: every expect line met"

duration=$(awk '/^at .* notify / { t = $2 } END { print int(t) + 1 }' "$work/session.txt")
mkdir -m 700 "$work/dongles"
ZELTO_DONGLE_DIR="$work/dongles" "$sim" --scenario "$work/session.txt" --sessions 1 --timeout $((duration + 120)) --quiet \
  >"$work/sim.txt" 2>&1 &
sim_pid=$!
pids+=($sim_pid)
for ((i = 0; i < 100; i++)); do [[ -n "$(ls "$work/dongles")" ]] && break; sleep 0.05; done
ZELTO_DONGLE_DIR="$work/dongles" "$app" --headless --realtime --radio loopback --size 1280x720 \
  --seconds $((duration + 30)) --input-script "$input" --screenshot-every 1000000000 --out "$work/third" \
  >"$work/third-out.txt" 2>"$work/third-log.txt" || fail "the face the simulator played to ended with status $?"
wait "$sim_pid"
sim_status=$?
echo "bluez-soak: the simulator replayed it: $(grep -E "session\(s\)" "$work/sim.txt" | tail -n 1)"
[[ $sim_status -eq 0 ]] || fail "the simulator replaying the recording ended with status $sim_status"
echo "bluez-soak: ok"
rm -rf "$work"
