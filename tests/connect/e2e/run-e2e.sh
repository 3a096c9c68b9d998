#!/bin/sh
# The app headless over the loopback radio against zelto-dongle-sim: every expect line of the
# scenario is met on two connections, the simulator drops the link after each, and the app goes
# back to the main screen in between.
#   run-e2e.sh <zelto-face> <zelto-dongle-sim> <work dir>
set -u
app=$1 sim=$2 work=$3
here=$(dirname "$0")
rm -rf "$work" && mkdir -p "$work/dongles" && chmod 700 "$work/dongles" || exit 1
ZELTO_DONGLE_DIR="$work/dongles"
export ZELTO_DONGLE_DIR

"$sim" --scenario "$here/scenario.txt" --misbehave drop@3 --sessions 2 --timeout 50 >"$work/sim.txt" 2>&1 &
sim_pid=$!
# Wait for the dongle's socket before the app starts looking.
i=0
while [ -z "$(ls "$work/dongles")" ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done

"$app" --headless --realtime --development --radio loopback --size 1280x720 --seconds 26 \
  --input-script "$here/input.txt" --out "$work/app" >"$work/app.txt" 2>"$work/app-log.txt"
app_status=$?
wait $sim_pid
sim_status=$?

fail() {
  echo "run-e2e: $1" >&2
  echo "--- simulator" >&2; cat "$work/sim.txt" >&2
  echo "--- app (log lines about the link)" >&2
  grep -E "BLE|Connection|CENTRALSCRIPT|Device|Loopback|scene" "$work/app-log.txt" >&2
  exit 1
}
[ $app_status -eq 0 ] || fail "the app ended with status $app_status"
[ $sim_status -eq 0 ] || fail "the simulator ended with status $sim_status"
grep -q "2 session(s), 6 expectation(s) met, 0 failed" "$work/sim.txt" || fail "not every expect line was met twice"
[ "$(grep -c "Connection to .* successful." "$work/app-log.txt")" -eq 2 ] || fail "the app did not connect twice"
[ "$(grep -c "GUI change scene: ctrlGoToMenu" "$work/app-log.txt")" -eq 2 ] || fail "the app did not go back to the main screen twice"
echo "run-e2e: two connections, every expect met, back on the main screen after each"
