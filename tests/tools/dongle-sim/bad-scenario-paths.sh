#!/bin/sh
# zelto-dongle-sim refuses a scenario path that is no regular file at once, with one line and
# status 2: a directory, a FIFO without a writer, an endless device, a file that fails to read;
# a recording longer than the other user files may be is served.
sim="$1"
work="$2"
rm -rf "$work" && mkdir -p "$work" || exit 1
mkfifo "$work/fifo" || exit 1
status=0
for path in "$work" "$work/fifo" /dev/zero /proc/self/mem "$work/missing.txt"; do
  timeout 10 "$sim" --scenario "$path" >"$work/out" 2>"$work/err"
  code=$?
  lines=$(wc -l <"$work/err")
  if [ "$code" -ne 2 ] || [ "$lines" -ne 1 ] || ! grep -q "^zelto-dongle-sim: cannot read scenario file '$path': " "$work/err"; then
    echo "--scenario $path: exit $code, stderr:" && cat "$work/err"
    status=1
  fi
done
mkdir -m 700 "$work/dongles" || exit 1
{ echo "at 1 ping"; i=0; while [ $i -lt 5000 ]; do printf '#%01023d\n' 0; i=$((i + 1)); done; } >"$work/long.txt"
ZELTO_DONGLE_DIR="$work/dongles" timeout 10 "$sim" --scenario "$work/long.txt" --timeout 0.2 >"$work/out" 2>"$work/err"
code=$?
if [ "$code" -ne 0 ]; then
  echo "--scenario of 5 MB: exit $code, stderr:" && cat "$work/err"
  status=1
fi
exit $status
