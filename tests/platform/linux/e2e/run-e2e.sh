#!/bin/sh
# The app headless with --sensors linux against a fake IIO tree and the stand-ins of
# iio-sensor-proxy and GeoClue2 on a private dbus-daemon: the scenario's SYNC read instructions
# get the fake devices' values through the real link, byte for byte. Then the same with a proxy
# answering the wrong type and GeoClue refusing: unknown and the defaults, one log line each.
#   run-e2e.sh <zelto-face> <zelto-fake-sensors> <work dir>
set -u
app=$1 fake=$2 work=$3
here=$(dirname "$0")
rm -rf "$work" && mkdir -p "$work" || exit 1

daemon_pid= fake_pid=
cleanup() {
  [ -n "$fake_pid" ] && kill "$fake_pid" 2>/dev/null && wait "$fake_pid" 2>/dev/null
  [ -n "$daemon_pid" ] && kill "$daemon_pid" 2>/dev/null && wait "$daemon_pid" 2>/dev/null
  fake_pid= daemon_pid=
}
trap cleanup EXIT
fail() {
  echo "run-e2e: $1" >&2
  for f in "$work"/*.txt; do echo "--- $f" >&2; cat "$f" >&2; done
  exit 1
}
wait_for() {  # file text
  i=0
  while ! grep -q "$2" "$1" 2>/dev/null; do
    i=$((i + 1)); [ $i -gt 200 ] && return 1; sleep 0.05
  done
}

# A phone lying flat, screen up: 100 counts a g; a magnetometer with north on its right.
dev="$work/iio/iio:device0"
mkdir -p "$dev" "$work/iio/iio:device1"
printf 'fake-accel\n' > "$dev/name"
printf '0\n' > "$dev/in_accel_x_raw"; printf '0\n' > "$dev/in_accel_y_raw"; printf -- '-100\n' > "$dev/in_accel_z_raw"
printf '0.0980665\n' > "$dev/in_accel_scale"
printf '1, 0, 0; 0, 1, 0; 0, 0, 1\n' > "$dev/in_accel_mount_matrix"
mag="$work/iio/iio:device1"
printf 'fake-magn\n' > "$mag/name"
printf '200\n' > "$mag/in_magn_x_raw"; printf '0\n' > "$mag/in_magn_y_raw"; printf -- '-400\n' > "$mag/in_magn_z_raw"
printf '0.001\n' > "$mag/in_magn_scale"

run() {  # name scenario fake-options...
  name=$1 scenario=$2; shift 2
  dbus-daemon --session --nofork --print-address > "$work/$name-bus.txt" 2>/dev/null &
  daemon_pid=$!
  wait_for "$work/$name-bus.txt" "unix:" || fail "dbus-daemon did not start"
  bus=$(head -n 1 "$work/$name-bus.txt")
  "$fake" --bus "$bus" "$@" > "$work/$name-fake.txt" 2>&1 &
  fake_pid=$!
  wait_for "$work/$name-fake.txt" "^ready" || fail "zelto-fake-sensors did not start"
  "$app" --headless --realtime --sensors linux --bus "$bus" --iio-root "$work/iio" --scenario "$scenario" \
    --seconds 4.5 --size 320x180 --screenshot-every 1000 --out "$work/$name-app" \
    > "$work/$name-app.txt" 2> "$work/$name-log.txt"
  status=$?
  cleanup
  [ $status -eq 0 ] || fail "$name: the app ended with status $status"
}

run readings "$here/scenario.txt" --orientation left-up
grep -q "Start DesktopId=zelto-face RequestedAccuracyLevel=8" "$work/readings-fake.txt" || fail "GeoClue was not started as the app"
if grep -q "Warning" "$work/readings-log.txt"; then fail "warnings with every sensor in order"; fi

run denied "$here/scenario-denied.txt" --orientation-wrong-type --location denied
[ "$(grep -c "Warning: sensor proxy: AccelerometerOrientation is of type" "$work/denied-log.txt")" -eq 1 ] || fail "not one line about the orientation"
[ "$(grep -c "Warning: location not allowed" "$work/denied-log.txt")" -eq 1 ] || fail "not one line about the location"
echo "run-e2e: readings byte for byte; unknown orientation and location defaults with one line each"
