#!/usr/bin/env bash
# Renders the gallery: every pose and emotion animation of the face, the main screen with its
# first-run tour and the dongle chooser, at a phone's size, and the demo as an animated PNG.
#   scripts/gallery.sh               into docs/gallery/ of the checkout
#   scripts/gallery.sh --out DIR     into DIR
# Like run.sh it sets up and builds first (ZELTO_BUILD_DIR names another build folder). The
# chooser lists virtual dongles that this script starts in a dongle folder of its own.
set -euo pipefail
# The app here reads no settings file of the user's or the machine's (CI runs as root, and a
# file in /etc would change what it shows).
export XDG_CONFIG_HOME=/nonexistent/zelto-face-settings ZELTO_FACE_SYSCONFDIR=/nonexistent/zelto-face-settings
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZELTO_BUILD_DIR:-$root/build}
out=$root/docs/gallery
while [ $# -gt 0 ]; do
  case $1 in
    --out) out=$2; shift ;;
    *) echo "gallery.sh: unknown option '$1'" >&2; exit 2 ;;
  esac
  shift
done

"$root/scripts/setup.sh" >&2
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" >&2
app=$build/src/app/zelto-face
sim=$build/tools/dongle-sim/zelto-dongle-sim

phone=540x1170
w=${phone%x*}
h=${phone#*x}
work=$(mktemp -d)
sims=()
cleanup() {
  for pid in "${sims[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$out"

# Copies each step's frame of a run to OUT/<name>.png.
collect() {
  while read -r name frame _; do
    cp "$1/$frame" "$out/$name.png"
  done < "$1/steps.txt"
}

# The moods, as examples/moods.txt plays them: each pose near the end of its two seconds, each
# animation half-way through.
cat > "$work/moods-steps.txt" <<'STEPS'
# step 0.8 face-default the default face
# step 2.8 pose-angry angry
# step 4.8 pose-happy happy
# step 6.8 pose-sad sad
# step 8.8 pose-tired tired
# step 10.8 pose-surprise surprise
# step 12.8 pose-fear fear
# step 14.8 pose-disgust disgust
# step 18.5 anim-laugh laughing
# step 21.5 anim-talk talking
# step 24.5 anim-happy-surprise happily surprised
# step 27.5 anim-shock-cry shocked, then crying
# step 30.5 anim-rage in a rage
# step 33.5 anim-sleep asleep
at 35 quit
STEPS
"$app" --headless --quiet --scenario "$root/examples/moods.txt" --input-script "$work/moods-steps.txt" --size "$phone" \
  --screenshot-every 100000 --out "$work/moods" > /dev/null
collect "$work/moods"

# The main screen over three virtual dongles: its tour, then the tour closed and a dongle picked.
export ZELTO_DONGLE_DIR=$work/dongles
for dongle in "SIM -50" "KIT -64" "LAB -78"; do
  set -- $dongle
  "$sim" --quiet --suffix "$1" --rssi "$2" --steady-rssi > "$work/sim-$1.txt" 2>&1 &
  sims+=($!)
done
# Where the tour's Next (later "Got it") and the list's first entry are: the layout's unit is
# the portrait reference, 720x1280, fitted whole.
read -r next entry < <(awk -v w="$w" -v h="$h" 'BEGIN {
  s = w / 720; if (h / 1280 < s) s = h / 1280; H = h / s
  printf "%d,%d %d,%d\n", (720 - 40 - 24 - 70) * s, (H - 176 - 24 - 26) * s, 360 * s, (130 + 70 + 28) * s }')
{
  echo "# step 3 main the main screen, its first-run tour and the dongles found"
  for t in 3.5 3.9 4.3 4.7 5.1; do echo "at $t tap ${next/,/ }"; done
  echo "at 5.6 tap ${entry/,/ }"
  echo "# step 6.5 chooser the dongle chooser, a dongle picked"
  echo "at 7 quit"
} > "$work/main-steps.txt"
"$app" --headless --quiet --realtime --radio loopback --input-script "$work/main-steps.txt" --size "$phone" \
  --screenshot-every 100000 --out "$work/main" > /dev/null
collect "$work/main"

# The demo, moving: its poses, ten frames a second.
"$app" --headless --quiet --demo --seconds 16 --size 480x270 --screenshot-every 3 --out "$work/demo" > /dev/null
mkdir "$work/sequence"
n=0
for frame in "$work"/demo/frame_*.png; do
  n=$((n + 1))
  cp "$frame" "$(printf '%s/sequence/f%04d.png' "$work" "$n")"
done
apngasm "$out/demo.png" "$work/sequence/f0001.png" 1 10 -z0 > /dev/null
echo "gallery: $(ls "$out"/*.png | wc -l) pictures in $out" >&2
