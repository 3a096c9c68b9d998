#!/bin/sh
# connect.auto across runs of the app, over the loopback radio and two virtual dongles (KIT is
# listed before SIM): off (the default) connects to neither; a name connects to that dongle and
# the app remembers it; last, in the next run with the same preferences, connects to it again;
# a dongle whose link drops is connected to again as soon as it is found.
#   run-autoconnect-e2e.sh <zelto-face> <zelto-dongle-sim> <work dir>
set -u
app=$1 sim=$2 work=$3
rm -rf "$work" && mkdir -p "$work/dongles" && chmod 700 "$work/dongles" || exit 1
ZELTO_DONGLE_DIR="$work/dongles"
export ZELTO_DONGLE_DIR

"$sim" --quiet --suffix KIT >"$work/kit.txt" 2>&1 &
kit=$!
"$sim" --quiet --suffix SIM >"$work/sim.txt" 2>&1 &
sim_pid=$!
trap 'kill $kit $sim_pid 2>/dev/null' EXIT
i=0
while [ "$(ls "$work/dongles" | wc -l)" -lt 2 ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
echo "at 3 quit" >"$work/input.txt"  # an input script: no headless tour tapping for the user

failures=0
# run SETTING: one run of the app with connect.auto = SETTING (none: not set), its preferences
# kept in $work/app/data from one run to the next.
run() {
  : >"$work/settings.txt"
  [ "$1" = none ] || echo "connect.auto = $1" >"$work/settings.txt"
  "$app" --headless --realtime --radio loopback --settings "$work/settings.txt" --input-script "$work/input.txt" \
    --size 640x360 --screenshot-every 1000 --out "$work/app" >"$work/app.txt" 2>"$work/app-$1.txt" \
    || { echo "FAIL: connect.auto = $1: the app ended with status $?"; failures=$((failures + 1)); }
}
# sessions NAME: how many times a face connected to that dongle so far.
sessions() { grep -c "a face connected" "$work/$1.txt"; }

run none
[ "$(sessions kit)$(sessions sim)" = 00 ] || { echo "FAIL: off connected by itself"; failures=$((failures + 1)); }
run last
[ "$(sessions kit)$(sessions sim)" = 00 ] || { echo "FAIL: last connected with nothing remembered"; failures=$((failures + 1)); }
run SIM
[ "$(sessions kit)$(sessions sim)" = 01 ] || { echo "FAIL: SIM was not connected to, or KIT was"; failures=$((failures + 1)); }
grep -q "Connecting to SIM by itself (connect.auto = SIM)" "$work/app-SIM.txt" \
  || { echo "FAIL: the log does not say it connected by itself"; failures=$((failures + 1)); }
run last
[ "$(sessions kit)$(sessions sim)" = 02 ] || { echo "FAIL: last did not connect to SIM again"; failures=$((failures + 1)); }

# A link that drops brings the main screen back, and the dongle is connected to again.
"$sim" --quiet --suffix DROP --misbehave drop@1 >"$work/drop.txt" 2>&1 &
drop=$!
trap 'kill $kit $sim_pid $drop 2>/dev/null' EXIT
i=0
while [ "$(ls "$work/dongles" | wc -l)" -lt 3 ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
run DROP
[ "$(sessions drop)" -ge 2 ] || { echo "FAIL: DROP was not connected to again after its link dropped"; failures=$((failures + 1)); }

if [ $failures -ne 0 ]; then
  for f in kit sim drop; do echo "--- $f"; cat "$work/$f.txt"; done
  exit 1
fi
echo "run-autoconnect-e2e: off and an empty memory leave it to the user; a name and then last connect to SIM; a drop reconnects"
