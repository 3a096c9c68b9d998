#!/bin/sh
# The face driven through --control over its socket by examples/control.py, with a scripted
# dongle that reads the state back over the link (a SYNC read whose expect line must hold) and
# the trace read for what the face did.
# usage: run-control.sh ZELTO_FACE SOURCE_DIR WORK_DIR
set -u
app=$1
src=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
cat > "$work/reader.txt" <<'SCENARIO'
# What the control set, read back by a dongle: the iris, then happy at 0.8 (0xCC of 0xFF).
at 6 sync read iris happy
expect 08 05 01 00 20 E0 60 FF CC
SCENARIO
"$app" --headless --realtime --scenario "$work/reader.txt" --control "$work/face.sock" --size 320x180 \
  --trace "$work/trace.jsonl" --out "$work/out" > "$work/face.txt" 2>&1 &
face=$!
python3 "$src/examples/control.py" "$work/face.sock" > "$work/control.txt" 2>&1
client=$?
wait $face
status=$?
cat "$work/control.txt"
failures=0
[ $client -eq 0 ] || { echo "FAIL: control.py ended with $client"; failures=$((failures + 1)); }
[ $status -eq 0 ] || { echo "FAIL: the face ended with $status"; tail -n 5 "$work/face.txt"; failures=$((failures + 1)); }
[ "$(grep -c -- '-> ok' "$work/control.txt")" -eq 7 ] || { echo "FAIL: not every good command was answered ok"; failures=$((failures + 1)); }
grep -q -- "mood hapy .*-> error: unknown mood 'hapy'" "$work/control.txt" || { echo "FAIL: the bad line was not refused"; failures=$((failures + 1)); }
grep -q '"iris":\[32,224,96,255\]' "$work/trace.jsonl" || { echo "FAIL: the trace never shows the iris colour"; failures=$((failures + 1)); }
grep -q '"48":0.8[,}]' "$work/trace.jsonl" || { echo "FAIL: the trace never shows happy at 0.8"; failures=$((failures + 1)); }
[ ! -e "$work/face.sock" ] || { echo "FAIL: the socket outlived the face"; failures=$((failures + 1)); }
[ $failures -eq 0 ] || exit 1
echo "the face took every command, the link read them back and the trace shows them"
