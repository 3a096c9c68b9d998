#!/bin/sh
# The app on Wayland compositors without a GPU.
#   window: weston in Xvfb, software rendering: the window opens instead of the run going
#           headless, and the compositor's screenshot shows the frame the app wrote, filling the
#           kiosk's output.
#   noseat: weston's headless backend, which offers no input seat (SDL's Wayland video crashes
#           there): one line says so and the run goes on headless.
#   on-wayland.sh <zelto-face> <screenshot_check> <work dir> <case>
# Exit status 77 (skipped) when weston or Xvfb is not installed (scripts/setup.sh installs them).
set -u
app=$1 check=$2 work=$3 case=$4
for tool in Xvfb weston weston-screenshooter; do
  command -v "$tool" >/dev/null || { echo "on-wayland: no $tool here; skipped" >&2; exit 77; }
done
rm -rf "$work" && mkdir -p "$work/run" && chmod 700 "$work/run" || exit 1

xvfb_pid= weston_pid= app_pid=
stop() {
  for pid in $app_pid $weston_pid $xvfb_pid; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
}
fail() {
  echo "on-wayland: $1" >&2
  for log in weston.txt app-log.txt; do
    [ -f "$work/$log" ] && { echo "--- $log" >&2; grep -v "^Debug:\|^Log:" "$work/$log" | tail -15 >&2; }
  done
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

XDG_RUNTIME_DIR="$work/run"
export XDG_RUNTIME_DIR
if [ "$case" = noseat ]; then
  weston --backend=headless-backend.so --use-pixman --socket=zelto-test --width=320 --height=180 \
    --idle-time=0 >"$work/weston.txt" 2>&1 &
  weston_pid=$!
  wait_for -S "$work/run/zelto-test" || fail "weston did not start"
  env -u DISPLAY WAYLAND_DISPLAY=zelto-test ASAN_OPTIONS=detect_leaks=0 \
    "$app" --radio host --sensors headless --frames 3 --size 64x36 --out "$work/app" >/dev/null 2>"$work/app-log.txt" \
    || fail "the app ended with $?"
  grep -q "^zelto-face: the Wayland compositor zelto-test offers no input seat.*; running headless$" "$work/app-log.txt" \
    || fail "no line said why the run went headless"
  [ -f "$work/app/frame_000003.png" ] || fail "the headless run wrote no frames"
  stop
  exit 0
fi

# Xvfb picks a free display itself and names it.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.txt" &
xvfb_pid=$!
wait_for -s "$work/display" || fail "Xvfb did not start"
# --debug lets weston-screenshooter in.
DISPLAY=":$(cat "$work/display")" weston --backend=x11-backend.so --use-pixman --shell=kiosk-shell.so \
  --socket=zelto-test --width=480 --height=270 --idle-time=0 --debug >"$work/weston.txt" 2>&1 &
weston_pid=$!
wait_for -S "$work/run/zelto-test" || fail "weston did not start"

# Only Wayland: no X display to fall back on. The main screen stands still without input.
env -u DISPLAY WAYLAND_DISPLAY=zelto-test ZELTO_FACE_DATA_DIR="$work/data" ASAN_OPTIONS=detect_leaks=0 \
  "$app" --radio host --sensors headless --development --hide-cursor --size 480x270 --seconds 5 \
  --screenshot-every 30 --out "$work/app" >/dev/null 2>"$work/app-log.txt" &
app_pid=$!
wait_for -f "$work/app/frame_000090.png" || fail "the app wrote no frames in a window"
(cd "$work" && WAYLAND_DISPLAY=zelto-test weston-screenshooter) || fail "weston-screenshooter failed"
wait "$app_pid"
status=$?
app_pid=
[ $status -eq 0 ] || fail "the app ended with $status"
grep -q "running headless" "$work/app-log.txt" && fail "the app ran headless"
grep -q "Window: frames are presented" "$work/app-log.txt" || fail "the app did not say how it presents"
shot=$(ls "$work"/wayland-screenshot*.png 2>/dev/null | head -1)
[ -n "$shot" ] || fail "no screenshot"
last=$(ls "$work"/app/frame_*.png | tail -1)
"$check" "$shot" "$last" || fail "the screenshot is not the app's frame"
stop
exit 0
