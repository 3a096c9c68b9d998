#!/bin/sh
# Drives the face from a shell on the same device, with no dongle: the face takes one command a
# line on its standard input (--control -) and answers each on its standard output, "ok" (a get
# adds the values read) or one "error: ..." line.
#   examples/control.sh                    the face of this checkout's build, in its window
#   examples/control.sh --size 720x1280    arguments after it go to the face
# ZELTO_BUILD_DIR names another build folder than build/ in the checkout. The face goes on once
# the commands are done; close its window (or Escape) to end it.
set -eu
build=${ZELTO_BUILD_DIR:-$(dirname "$0")/../build}
pipes=$(mktemp -d)
trap 'rm -rf "$pipes"' EXIT
mkfifo "$pipes/in" "$pipes/out"
"$build/src/app/zelto-face" --control - "$@" < "$pipes/in" > "$pipes/out" &
face=$!
exec 3> "$pipes/in" 4< "$pipes/out"

# One command out, its answer back.
say() {
  echo "$1" >&3
  read -r answer <&4 || { echo "the face ended before it answered '$1'" >&2; exit 1; }
  printf '%-24s -> %s\n' "$1" "$answer"
}

say "mood happy 0.8"        # an emotion's weight, 0..1
sleep 1
say "look -0.6 0.3"         # both eyes to the left and a little up
sleep 1
say "colour iris 40,160,255"
say "sound boing"
sleep 1
say "mood sad"
say "blink"
say "get battery"           # "ok 87": the battery in percent, as a dongle reads it
say "mood hapy"             # a bad line: one error line, nothing changes, the face goes on

exec 3>&-                   # no more commands; the face goes on without them
cat <&4                     # what else the face prints, until it ends
wait "$face"
