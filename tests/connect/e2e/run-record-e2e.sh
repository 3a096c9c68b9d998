#!/bin/sh
# A session recorded and played back: a virtual dongle plays the demo show to a face that
# records it; a second face replays the recording as its scenario and meets every expect line; a
# simulator plays the recording to a third face over the loopback radio with the same result;
# and a recording cut short by kill -9 is still a scenario up to its last complete step.
#   run-record-e2e.sh <zelto-face> <zelto-dongle-sim> <zelto-link-replay> <work dir>
set -u
app=$1 sim=$2 replay=$3 work=$4
here=$(dirname "$0")
rm -rf "$work" && mkdir -p "$work/dongles" && chmod 700 "$work/dongles" || exit 1
ZELTO_DONGLE_DIR="$work/dongles"
export ZELTO_DONGLE_DIR

fail() {
  echo "run-record-e2e: $1" >&2
  for f in "$work"/*.txt; do echo "--- $f" >&2; tail -n 30 "$f" >&2; done
  exit 1
}
wait_for_dongle() {
  i=0
  while [ -z "$(ls "$work/dongles")" ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
}
# The user taps the dongle and Connect (input.txt) and the session runs until the face stops.
face_over_loopback() {
  "$app" --headless --realtime --radio loopback --size 1280x720 --seconds "$1" --input-script "$here/input.txt" \
    --out "$work/$2" "$3" "$4" >"$work/$2-out.txt" 2>"$work/$2-log.txt"
}

# 1. The demo show, recorded.
"$sim" --sessions 1 --timeout 40 >"$work/sim-demo.txt" 2>&1 &
sim_pid=$!
wait_for_dongle
face_over_loopback 12 recording --record "$work/session.scenario" || fail "the recording face ended with status $?"
kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null
steps=$(grep -c "^at .* notify " "$work/session.scenario")
[ "$steps" -ge 5 ] || fail "the recording holds $steps steps"
grep -q "^name ZeltoDongleSIM$" "$work/session.scenario" || fail "the recording does not name the dongle"

# 2. A face replays it as its scenario: every expect line holds (status 1 otherwise).
"$app" --headless --scenario "$work/session.scenario" --out "$work/replay" >"$work/replay-out.txt" 2>"$work/replay-log.txt" ||
  fail "the replaying face ended with status $?"

# 3. The simulator plays it to a third face over the loopback radio.
rm -f "$work"/dongles/*
"$sim" --scenario "$work/session.scenario" --sessions 1 --timeout 40 >"$work/sim-replay.txt" 2>&1 &
sim_pid=$!
wait_for_dongle
face_over_loopback 16 third --seed 1 || fail "the third face ended with status $?"
wait "$sim_pid"
sim_status=$?
[ $sim_status -eq 0 ] || fail "the simulator replaying the recording ended with status $sim_status"
grep -q " 0 failed" "$work/sim-replay.txt" || fail "the simulator saw an expect line fail"

# 4. The link alone reads the recording too.
"$replay" <"$work/session.scenario" >"$work/link-replay.txt" 2>&1 || fail "zelto-link-replay refused the recording"
# ... and says so when an answer is not the one recorded.
sed 's/^expect 05 01 01 05 01 41$/expect 05 01 01 05 01 42/' "$work/session.scenario" >"$work/altered.scenario"
if "$replay" <"$work/altered.scenario" >/dev/null 2>"$work/link-replay-altered.txt"; then fail "an altered answer went unnoticed"; fi
grep -q "the link wrote 05-01-01-05-01-41" "$work/link-replay-altered.txt" || fail "the altered answer is not named"

# 5. A recording face killed mid-session leaves every complete step on disk.
rm -f "$work"/dongles/*
"$sim" --sessions 1 --timeout 40 >"$work/sim-kill.txt" 2>&1 &
sim_pid=$!
wait_for_dongle
"$app" --headless --realtime --radio loopback --size 1280x720 --seconds 30 --input-script "$here/input.txt" \
  --out "$work/killed" --record "$work/cut.scenario" >/dev/null 2>"$work/killed-log.txt" &
app_pid=$!
# Killed once the recording holds three steps, the third perhaps half written; at most 30 s.
recorded_steps() {
  n=$(grep -c "^at .* notify " "$work/cut.scenario" 2>/dev/null)
  echo "${n:-0}"
}
i=0
while [ "$(recorded_steps)" -lt 3 ]; do
  kill -0 "$app_pid" 2>/dev/null || fail "the recording face ended before its third step"
  [ $i -lt 300 ] || { kill -9 "$app_pid"; fail "the recording face wrote fewer than three steps in 30 s"; }
  sleep 0.1; i=$((i + 1))
done
kill -9 "$app_pid"
wait "$app_pid" 2>/dev/null
kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null
[ "$(tail -c 1 "$work/cut.scenario" | od -An -c | tr -d ' ')" = '\n' ] || fail "the cut recording ends in half a line"
[ "$(grep -c "^at .* notify " "$work/cut.scenario")" -ge 2 ] || fail "the cut recording holds too few steps"
"$app" --headless --scenario "$work/cut.scenario" --out "$work/cut-replay" >/dev/null 2>"$work/cut-replay-log.txt" ||
  fail "the cut recording did not replay (status $?)"
echo "run-record-e2e: recorded $steps steps; replayed by a face and by the simulator; a killed recording still replays"
