#!/bin/sh
# Runs one file of examples/ the way its header says to: a scenario drives a headless face and
# every expect line must hold; an input script plays on the app's screens. Fails when the run
# does not end with 0 or writes none of its frames.
# usage: run-example.sh ZELTO_FACE FILE OUT
set -u
app=$1
file=$2
out=$3
rm -rf "$out" && mkdir -p "$(dirname "$out")" || exit 1
if grep -Eq '^(at|after) [0-9.]+ (tap|press|scroll|key|hold|sensor|quit)( |$)' "$file"; then
  kind=--input-script
else
  kind=--scenario
fi
"$app" --headless "$kind" "$file" --size 640x360 --out "$out" > "$out.log" 2>&1
rc=$?
[ $rc -eq 0 ] || { echo "$file ($kind): exit status $rc"; tail -n 5 "$out.log"; exit 1; }
ls "$out"/frame_*.png > /dev/null 2>&1 || { echo "$file: no frames in $out"; exit 1; }
echo "$file ($kind): ran as written"
