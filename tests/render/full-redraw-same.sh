#!/bin/sh
# Runs the app headless twice, drawing only what changed and drawing every frame whole, and
# compares every frame written: the two must be the same to the byte.
# usage: full-redraw-same.sh ZELTO_FACE WORKDIR [app options...]
set -eu
app=$1
work=$2
shift 2
rm -rf "$work"
mkdir -p "$work"
"$app" --headless --screenshot-every 1 --size 270x480 --out "$work/damage" "$@" >"$work/damage.log" 2>&1
"$app" --headless --screenshot-every 1 --size 270x480 --out "$work/whole" --full-redraw "$@" >"$work/whole.log" 2>&1
count=0
for f in "$work"/whole/frame_*.png; do
  count=$((count + 1))
  if ! cmp -s "$f" "$work/damage/$(basename "$f")"; then
    echo "frame $(basename "$f") differs between a partial and a whole redraw" >&2
    exit 1
  fi
done
test "$count" -gt 100 || { echo "only $count frames written" >&2; exit 1; }
echo "$count frames alike"
