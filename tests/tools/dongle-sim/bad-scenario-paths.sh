#!/bin/sh
# zelto-dongle-sim refuses a scenario path that is no regular file at once, with one line and
# status 2: a directory, a FIFO without a writer, an endless device, a file that fails to read.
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
exit $status
