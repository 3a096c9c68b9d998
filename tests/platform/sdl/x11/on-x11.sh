#!/bin/sh
# The app in a window on a bare X server (Xvfb): its frames are drawn straight into the image it
# shares with the server, and what the server shows, read back by another client, is the frame
# the app wrote of the same moment, colour for colour and filling the window.
#   on-x11.sh <zelto-face> <window_grab> <screenshot_check> <work dir>
# Exit status 77 (skipped) when Xvfb is not installed (scripts/setup.sh installs it).
set -u
app=$1 grab=$2 check=$3 work=$4
command -v Xvfb >/dev/null || { echo "on-x11: no Xvfb here; skipped" >&2; exit 77; }
rm -rf "$work" && mkdir -p "$work" || exit 1

xvfb_pid= app_pid=
stop() {
  for pid in $app_pid $xvfb_pid; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
}
fail() {
  echo "on-x11: $1" >&2
  [ -f "$work/app-log.txt" ] && { echo "--- app-log.txt" >&2; grep -v "^Debug:\|^Log:" "$work/app-log.txt" | tail -15 >&2; }
  stop
  exit 1
}
wait_for() {  # wait_for TEST-ARGS...: up to 30 s (an emulated build is slow)
  i=0
  while ! test "$@"; do
    [ $i -lt 600 ] || return 1
    sleep 0.05; i=$((i + 1))
  done
}

# Xvfb picks a free display itself and names it; larger than the window, which opens at most
# nine tenths of it.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.txt" &
xvfb_pid=$!
wait_for -s "$work/display" || fail "Xvfb did not start"
DISPLAY=":$(cat "$work/display")"
export DISPLAY

# Without a radio the main screen's search ends within seconds and the screen stands still.
env -u WAYLAND_DISPLAY ZELTO_FACE_DATA_DIR="$work/data" ASAN_OPTIONS=detect_leaks=0 \
  "$app" --radio host --sensors headless --size 320x240 --seconds 8 \
  --screenshot-every 150 --out "$work/app" >/dev/null 2>"$work/app-log.txt" &
app_pid=$!
wait_for -f "$work/app/frame_000150.png" || fail "the app wrote no frames in a window"
sleep 0.5
"$grab" "Zelto Face" "$work/shown.png" || fail "the window could not be read back"
wait "$app_pid"
status=$?
app_pid=
[ $status -eq 0 ] || fail "the app ended with $status"
grep -q "running headless" "$work/app-log.txt" && fail "the app ran headless"
"$check" "$work/shown.png" "$work/app/frame_000150.png" || fail "the window does not show the app's frame"
stop
exit 0
