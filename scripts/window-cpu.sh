#!/usr/bin/env bash
# A window's share of a core: the app in a window on a display of its own (Xvfb; with --wayland,
# weston's x11 backend with pixman inside Xvfb), pinned to one core, its time on the CPU over
# SECONDS read from /proc/PID/schedstat after a warm-up. Each app given runs COPIES times at
# once, each copy on a core of its own, so that the apps compared share one machine's load; it
# prints every run, then each app's mean and range. Not in CI: a figure, not a check.
#   scripts/window-cpu.sh [--wayland] [--size WxH] [--seconds S] [--copies N] [--first-core C] MODE APP...
# MODE: preview (preview mode left idle), main (the main screen searching: a loopback radio that
# finds nothing, and the first run's help tour), demo (the demo dongle drives the face).
# Defaults: 1080x2340, 30 seconds, 3 copies, cores from 1 on; APP defaults to build's app.
set -euo pipefail
# No settings file of the user's or the machine's: the same run everywhere.
export XDG_CONFIG_HOME=/nonexistent/zelto-face-settings ZELTO_FACE_SYSCONFDIR=/nonexistent/zelto-face-settings
cd "$(dirname "$0")/.."

wayland=0 size=1080x2340 seconds=30 copies=3 core=1
while [ $# -gt 0 ]; do
  case "$1" in
    --wayland) wayland=1 ;;
    --size) size=$2; shift ;;
    --seconds) seconds=$2; shift ;;
    --copies) copies=$2; shift ;;
    --first-core) core=$2; shift ;;
    -*) echo "window-cpu: unknown option '$1'" >&2; exit 2 ;;
    *) break ;;
  esac
  shift
done
mode=${1:-}
case "$mode" in
  preview | main | demo) shift ;;
  *) echo "usage: scripts/window-cpu.sh [--wayland] [--size WxH] [--seconds S] [--copies N] [--first-core C] preview|main|demo [APP...]" >&2; exit 2 ;;
esac
[ $# -gt 0 ] || set -- build/src/app/zelto-face
tools=(Xvfb taskset)
[ $wayland -eq 1 ] && tools+=(weston)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "window-cpu: no $tool here (scripts/setup.sh installs it)" >&2; exit 2; }
done
for app in "$@"; do [ -x "$app" ] || { echo "window-cpu: no $app" >&2; exit 2; }; done
w=${size%x*} h=${size#*x}
work=$(mktemp -d /tmp/zelto-window-cpu-XXXXXX)
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT

# One run: prints "APP PERCENT".
run() {
  local app=$1 core=$2 dir=$3
  mkdir -p "$dir/run" "$dir/dongles" && chmod 700 "$dir/run"
  # The window opens at most nine tenths of the display: the display is made a little larger.
  Xvfb -displayfd 3 -screen 0 "$((w * 10 / 9 + 8))x$((h * 10 / 9 + 8))x24" -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.txt" &
  local xvfb=$! i=0
  while [ ! -s "$dir/display" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i + 1)); done
  local display env_=(env -u WAYLAND_DISPLAY) weston=''
  display=":$(cat "$dir/display")"
  if [ $wayland -eq 1 ]; then
    XDG_RUNTIME_DIR="$dir/run" DISPLAY=$display weston --backend=x11-backend.so --use-pixman --shell=kiosk-shell.so \
      --socket=zelto-cpu --width="$w" --height="$h" --idle-time=0 >"$dir/weston.txt" 2>&1 &
    weston=$!
    i=0
    while [ ! -S "$dir/run/zelto-cpu" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i + 1)); done
    env_=(env -u DISPLAY WAYLAND_DISPLAY=zelto-cpu)
  else
    env_+=(DISPLAY="$display")
  fi
  printf 'preview.demoModeTime = 1\n' >"$dir/settings.txt"
  local args=(--size "$size" --out "$dir/out" --sensors headless) warm=4
  case "$mode" in
    preview) args+=(--radio host --settings "$dir/settings.txt"); warm=6 ;;
    main) args+=(--radio loopback) ;;
    demo) args+=(--demo) ;;
  esac
  "${env_[@]}" XDG_RUNTIME_DIR="$dir/run" ZELTO_FACE_DATA_DIR="$dir/data" ZELTO_DONGLE_DIR="$dir/dongles" \
    taskset -c "$core" "$app" "${args[@]}" >"$dir/stdout" 2>"$dir/log" &
  local pid=$!
  sleep "$warm"
  local a='' b='' s0 s1
  a=$(cat "/proc/$pid/schedstat" 2>/dev/null) s0=$(date +%s.%N)
  sleep "$seconds"
  b=$(cat "/proc/$pid/schedstat" 2>/dev/null) s1=$(date +%s.%N)
  kill "$pid" $weston "$xvfb" 2>/dev/null || true
  wait "$pid" $weston "$xvfb" 2>/dev/null || true
  if [ -z "$a" ] || [ -z "$b" ]; then
    echo "window-cpu: $app ended before the measurement did; its log:" >&2
    tail -5 "$dir/log" >&2
    return
  fi
  awk -v app="$app" -v a="${a%% *}" -v b="${b%% *}" -v s0="$s0" -v s1="$s1" 'BEGIN { printf "%s %.2f\n", app, 100 * (b - a) / 1e9 / (s1 - s0) }'
}

n=0
for app in "$@"; do
  for _ in $(seq "$copies"); do
    run "$app" "$core" "$work/$n" >"$work/result.$n" &
    core=$((core + 1)) n=$((n + 1))
  done
done
wait
echo "window-cpu: $mode, $size, $([ $wayland -eq 1 ] && echo Wayland || echo X11), ${seconds} s, load $(cut -d' ' -f1-3 /proc/loadavg)"
cat "$work"/result.*
cat "$work"/result.* | awk '{ n[$1]++; s[$1] += $2; if (!($1 in lo) || $2 < lo[$1]) lo[$1] = $2; if ($2 > hi[$1]) hi[$1] = $2 }
  END { for (a in n) printf "%s: mean %.2f %% of a core, range %.2f-%.2f over %d runs\n", a, s[a] / n[a], lo[a], hi[a], n[a] }'
