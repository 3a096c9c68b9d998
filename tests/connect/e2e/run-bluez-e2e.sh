#!/bin/sh
# The app headless over the BlueZ radio against zelto-fake-bluez on a private bus of its own.
#   run-bluez-e2e.sh <zelto-face> <zelto-fake-bluez> <work dir> <case>
# Cases:
#   link       two dongles; the app connects to one, every expect line is met, the dongle drops
#              the link, the app is back on the main screen, and a second connection works
#   tour       the app's own headless tour lists the dongles and connects to the first
#   off        Bluetooth off at start: the app asks, the answer Yes turns it on through Powered
#   fails      every Connect fails: no connection, the app keeps running
#   restart    bluetoothd restarts during a session: a disconnection, then a new connection
#   nobluez    a bus without org.bluez: a clear message, and the app keeps running
#   sim        zelto-dongle-sim --radio bluez advertises through the fake; the app connects to it
#              and every expect line is met (pass the simulator as a fifth argument)
#   badinput   properties and values of the wrong shape, and a flood: dropped, every ping answered
#   auto       no --radio, the private bus as the system bus: bluez while the fake serves it, and
#              the app lists its dongles; loopback once it has gone; the log says why each time
#   owner      a release build's log at info, as a robot owner reads it: connected, the dongle
#              lost, found again, Bluetooth switched off and on from outside, each one line
set -u
app=$1 fake=$2 work=$3 case=$4 sim=${5:-}
here=$(dirname "$0")
rm -rf "$work" && mkdir -p "$work" || exit 1

# Our own bus: never the system bus.
dbus-daemon --session --nofork --print-address >"$work/bus.txt" 2>"$work/bus-log.txt" &
bus_pid=$!
i=0
while [ ! -s "$work/bus.txt" ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
bus=$(head -n 1 "$work/bus.txt")
fake_pid=
cleanup() {
  [ -n "$fake_pid" ] && kill "$fake_pid" 2>/dev/null
  kill "$bus_pid" 2>/dev/null
}
trap cleanup EXIT
[ -n "$bus" ] || { echo "run-bluez-e2e: dbus-daemon gave no address" >&2; exit 1; }

fail() {
  echo "run-bluez-e2e ($case): $1" >&2
  echo "--- fake bluetoothd" >&2; cat "$work/fake.txt" >&2 2>/dev/null
  echo "--- app (log lines about the link)" >&2
  grep -E "BLE|BlueZ|Connection|CENTRALSCRIPT|Device|scene|Bluetooth" "$work/app-log.txt" >&2
  exit 1
}
start_fake() {
  "$fake" --bus "$bus" --scenario "$here/scenario.txt" "$@" >"$work/fake.txt" 2>&1 &
  fake_pid=$!
  i=0
  while ! grep -q "serving org.bluez" "$work/fake.txt" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
}
wait_fake() {
  wait "$fake_pid"
  fake_status=$?
  fake_pid=
  [ $fake_status -eq 0 ] || fail "the fake bluetoothd ended with status $fake_status"
}
flavour=--development
run_app() {
  "$app" --headless --realtime "$flavour" --radio bluez --bus "$bus" --size 1280x720 --out "$work/app" "$@" \
    >"$work/app.txt" 2>"$work/app-log.txt"
  app_status=$?
  [ $app_status -eq 0 ] || fail "the app ended with status $app_status"
}
count() { grep -c "$1" "$work/app-log.txt"; }

case $case in
link)
  # Room for a slow machine (a sanitizer build): the second session starts after 13 s.
  start_fake --drop-at 3 --sessions 2 --timeout 50
  run_app --seconds 26 --input-script "$here/input.txt"
  wait_fake
  grep -q "2 session(s), 6 expectation(s) met, 0 failed" "$work/fake.txt" || fail "not every expect line was met twice"
  grep -q "Device found. Name: ZeltoDongleB02" "$work/app-log.txt" || fail "the second dongle was not listed"
  [ "$(count "Connection to .* successful.")" -eq 2 ] || fail "the app did not connect twice"
  # One line a connection for the owner, not the radio's and the face's both.
  [ "$(count "onnected to .*D2:24:70:90:C3:04")" -eq 2 ] || fail "a connection was not one line"
  # "Device disconnected." is shown, then the main screen.
  [ "$(count "BLE Disconnected from")" -eq 2 ] || fail "the app did not hear both drops"
  [ "$(count "GUI change scene: ctrlGoToMenu")" -eq 2 ] || fail "the app did not go back to the main screen twice"
  ;;
tour)
  start_fake --sessions 1 --timeout 60
  run_app --seconds 50
  wait_fake
  [ "$(count "Connection to .* successful.")" -eq 1 ] || fail "the tour did not connect to a dongle"
  grep -q "1 session(s), 3 expectation(s) met, 0 failed" "$work/fake.txt" || fail "the tour's session did not meet every expect line"
  ;;
off)
  start_fake --powered-off --sessions 1 --timeout 40
  run_app --seconds 14 --answer-dialogs Yes --input-script "$here/input.txt"
  wait_fake
  grep -q "Bluetooth turned on" "$work/fake.txt" || fail "Bluetooth was not turned on"
  [ "$(count "Bluetooth LE Not Enabled")" -eq 1 ] || fail "Bluetooth off was not one line"
  [ "$(count "Bluetooth is on")" -eq 1 ] || fail "Bluetooth on was not one line"
  [ "$(count "Connection to .* successful.")" -ge 1 ] || fail "the app did not connect once Bluetooth was on"
  ;;
fails)
  start_fake --connect-fails --timeout 12
  run_app --seconds 8 --input-script "$here/input.txt"
  wait_fake
  grep -q "Connect to ZeltoDongle.* fails" "$work/fake.txt" || fail "the app did not try to connect"
  grep -q "Connect failed: org.bluez.Error.Failed" "$work/app-log.txt" || fail "the failure was not reported"
  [ "$(count "Connection to .* successful.")" -eq 0 ] || fail "the app says it connected"
  ;;
restart)
  start_fake --restart-at 2.2 --sessions 2 --timeout 50
  run_app --seconds 26 --input-script "$here/input.txt"
  wait_fake
  [ "$(grep -c "bluetoothd restarts" "$work/fake.txt")" -eq 2 ] || fail "bluetoothd did not restart in each session"
  grep -q "bluetoothd left the bus" "$work/app-log.txt" || fail "the app did not notice bluetoothd leaving"
  [ "$(count "BLE Disconnected from")" -eq 2 ] || fail "the app did not report both disconnections"
  [ "$(count "Connection to .* successful.")" -eq 2 ] || fail "the app did not connect again after the restart"
  ;;
nobluez)
  run_app --seconds 4
  grep -q "Bluetooth is not available: bluetoothd is not running" "$work/app-log.txt" || fail "no clear message"
  grep -q "frames" "$work/app.txt" || fail "the app did not run to its end"
  ;;
sim)
  start_fake --no-dongles --timeout 40
  "$sim" --radio bluez --bus "$bus" --scenario "$here/scenario.txt" --sessions 1 --timeout 30 >"$work/sim.txt" 2>&1 &
  sim_pid=$!
  i=0
  while ! grep -q "advertising" "$work/sim.txt" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
  run_app --seconds 14 --input-script "$here/input.txt"
  wait $sim_pid
  sim_status=$?
  cat "$work/sim.txt" >>"$work/fake.txt"
  [ $sim_status -eq 0 ] || fail "the simulator ended with status $sim_status"
  grep -q "1 session(s), 3 expectation(s) met, 0 failed" "$work/sim.txt" || fail "not every expect line was met"
  [ "$(count "Connection to .* successful.")" -eq 1 ] || fail "the app did not connect to the simulator"
  ;;
badinput)
  start_fake --wrong-types --flood-at 2.5:2000 --drop-at 5 --sessions 1 --timeout 40
  run_app --seconds 16 --input-script "$here/input.txt"
  wait_fake
  grep -q "flood: 2000 pings answered in order" "$work/fake.txt" || fail "the flood was not answered in full and in order"
  grep -q "1 session(s), 3 expectation(s) met, 0 failed" "$work/fake.txt" || fail "not every expect line was met"
  grep -q "dropped from the bus" "$work/app-log.txt" || fail "the bad input was not logged"
  [ "$(count "dropped from the bus")" -le 8 ] || fail "bad input was logged more than once a second"
  ;;
auto)
  start_fake --timeout 40
  radio=$(DBUS_SYSTEM_BUS_ADDRESS="$bus" "$app" --print-radio 2>"$work/app-log.txt")
  [ "$radio" = bluez ] || fail "with bluetoothd on the bus the radio is '$radio', not bluez"
  grep -q "^Log: Radio: bluez (auto: bluetoothd answers on the bus $bus with the adapter hci0)$" "$work/app-log.txt" \
    || fail "the log did not say why bluez"
  DBUS_SYSTEM_BUS_ADDRESS="$bus" "$app" --headless --realtime --seconds 3 --size 320x180 --out "$work/app" \
    >"$work/app.txt" 2>"$work/app-log.txt" || fail "the app ended with status $?"
  grep -q "Device found. Name: ZeltoDongleA01" "$work/app-log.txt" || fail "the auto radio did not list the fake's dongles"
  kill "$fake_pid"; wait "$fake_pid" 2>/dev/null; fake_pid=
  radio=$(DBUS_SYSTEM_BUS_ADDRESS="$bus" "$app" --print-radio 2>"$work/app-log.txt")
  [ "$radio" = loopback ] || fail "without bluetoothd the radio is '$radio', not loopback"
  grep -q "^Log: Radio: loopback (auto: bluetoothd is not on the bus $bus)$" "$work/app-log.txt" \
    || fail "the log did not say why loopback"
  ;;
owner)
  start_fake --drop-at 3 --timeout 40
  # Bluetooth switched off and on as the system's settings do it: the adapter's Powered.
  power() {
    dbus-send --bus="$bus" --print-reply --dest=org.bluez /org/bluez/hci0 org.freedesktop.DBus.Properties.Set \
      string:org.bluez.Adapter1 string:Powered "variant:boolean:$1" >/dev/null
  }
  (sleep 12 && power false && sleep 3 && power true) &
  power_pid=$!
  printf 'at 3 tap 366 228\nat 3.5 tap 158 582\n' >"$work/taps.txt"
  flavour=--release
  run_app --seconds 20 --input-script "$work/taps.txt"
  wait "$power_pid" || fail "Bluetooth could not be switched off and on"
  grep -v '^Debug: ' "$work/app-log.txt" >"$work/owner.txt"
  a="ZeltoDongleA01 (D2:24:70:90:C3:04)" found_a="### Device found. Name: ZeltoDongleA01 MAC: D2:24:70:90:C3:04 ###"
  found_b="### Device found. Name: ZeltoDongleB02 MAC: CA:26:14:82:C3:16 ###"
  printf 'Log: %s\n' "BlueZ radio: using the adapter /org/bluez/hci0" "Starting scan." "$found_a" "$found_b" \
    "Connected to $a" "Disconnected from $a" "Starting scan." "$found_a" "$found_b" \
    "BlueZ radio: Bluetooth is off" "BlueZ radio: Bluetooth is on" "Successfully de-initialized bluetooth plugin" \
    >"$work/owner-expected.txt"
  diff "$work/owner-expected.txt" "$work/owner.txt" >"$work/owner-diff.txt" \
    || fail "the owner's log is not one line an event: $(cat "$work/owner-diff.txt")"
  ;;
*)
  echo "run-bluez-e2e: no case '$case'" >&2
  exit 2
  ;;
esac
echo "run-bluez-e2e ($case): ok"
