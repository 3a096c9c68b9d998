#!/bin/sh
# Runs the command lines of README.md's sh blocks as a reader would, from a folder of their own
# outside the checkout, and fails when one stops working as the README says. Lines that open a
# window, build something else, install, or start a simulator that stays up until stopped are
# skipped, each with its reason; a line this script does not know fails, so a new example gets
# a decision here.
#
# usage: run-readme-examples.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -u
src=$1
build=$2
work=$3
rm -rf "$work"
mkdir -p "$work/bin" "$work/tmp"
cd "$work" || exit 1

# run.sh builds before it runs; the tree is built already, so a stand-in cmake only says what a
# build says, on standard output, where run.sh must not let it through.
cat > bin/cmake <<'STANDIN'
#!/bin/sh
echo "-- Configuring done"
echo "[1/1] Linking CXX executable src/app/zelto-face"
STANDIN
chmod +x bin/cmake
PATH=$work/bin:$PATH
ZELTO_BUILD_DIR=$build
TMPDIR=$work/tmp  # runs without --out make their folder here
ZELTO_DONGLE_DIR=$work/dongles  # the simulators run.sh starts are seen by these runs alone
unset DISPLAY WAYLAND_DISPLAY  # headless: the window examples run as the headless app does
export PATH ZELTO_BUILD_DIR TMPDIR ZELTO_DONGLE_DIR

failures=0
fail() {
  echo "FAIL: $cmd: $*"
  [ -s err.txt ] && sed 's/^/  stderr: /' err.txt | tail -n 5
  failures=$((failures + 1))
}

# The README's own examples of file contents, taken from its text.
sed -n 's/.*(`\(at 1.5 sync [^`]*\)`, `\(expect [^`]*\)`).*/\1\n\2/p' "$src/README.md" > my-dongle.txt
grep -o '`at [0-9.]* \(tap\|key\|sensor\) [^`]*`' "$src/README.md" | tr -d '`' > taps.txt
[ "$(wc -l < my-dongle.txt)" -eq 2 ] || { echo "FAIL: README no longer shows a scenario example"; exit 1; }
[ "$(wc -l < taps.txt)" -ge 2 ] || { echo "FAIL: README no longer shows an input-script example"; exit 1; }

# Every sh block's lines, comments taken off.
sed -n '/^```sh$/,/^```$/p' "$src/README.md" | grep -v '^```' | sed 's/[[:space:]]*#.*$//; s/[[:space:]]*$//' | grep . > examples.txt

while IFS= read -r cmd; do
  check=
  case $cmd in
    "scripts/run.sh") echo "skip: $cmd: a window on a desktop; headless, the tour over a simulator (run below with --settings)"; continue ;;
    "scripts/test.sh" | "scripts/test.sh -- -R SceneLifecycle") echo "skip: $cmd: the suite that runs this test"; continue ;;
    "cmake -S . -B build-release"* | "build-release/"*) echo "skip: $cmd: a second whole build"; continue ;;
    "scripts/package-check.sh") echo "skip: $cmd: a package build of its own"; continue ;;
    "scripts/web.sh" | "scripts/web.sh --build-only") echo "skip: $cmd: the web build of its own (CI runs it: scripts/web.sh --test)"; continue ;;
    "sudo "* | "zelto-face") echo "skip: $cmd: installs on this machine, or runs what was installed"; continue ;;
    "build/tools/dongle-sim/zelto-dongle-sim "*) echo "skip: $cmd: a simulator stays up until stopped or a face connects"; continue ;;
    "build/src/app/zelto-face --radio bluez"* | "dbus-daemon "* | "build/tools/fake-bluez/zelto-fake-bluez "*)
      echo "skip: $cmd: bluetoothd, or the fake one on a bus of its own (the connect.EndToEndOverBluez tests run these)"; continue ;;
    "build/tests/engine_tests "*) ;;
    "build/src/app/zelto-face --record session.txt" | "build/src/app/zelto-face --headless --scenario session.txt") ;;
    "build/tools/link-replay/zelto-link-replay < session.txt") ;;
    "scripts/run.sh --headless --seconds 5 --out frames") check=frames ;;
    "scripts/run.sh --demo" | "scripts/run.sh --scenario my-dongle.txt") ;;
    "scripts/run.sh --headless --input-script taps.txt --trace trace.jsonl --seed 3") check=trace ;;
    "scripts/run.sh --print-settings > face.txt") check=settings ;;
    "build/src/app/zelto-face --print-radio --demo") check=radio ;;
    "scripts/run.sh --settings face.txt --size 720x1280") ;;
    "build/src/app/zelto-face --radio host" | "build/src/app/zelto-face --bluetooth-off") ;;
    "scripts/run.sh --scenario examples/"*.txt | "build/src/app/zelto-face --headless --scenario examples/readings.txt") ;;
    "scripts/run.sh --input-script examples/taps.txt --out taps") check=taps ;;
    "scripts/run.sh --control face.sock") check=background ;;
    "python3 examples/control.py face.sock") check=client ;;
    "examples/control.sh --seconds 8") check=client ;;
    "printf 'mood happy 0.8\\nlook 0.2 -0.1 1\\nget battery\\n' | build/src/app/zelto-face --headless --seconds 2 --control -") check=control ;;
    *) echo "FAIL: $cmd: an example this test does not know; add it to the table in $0"; failures=$((failures + 1)); continue ;;
  esac
  line=$(printf '%s\n' "$cmd" | sed "s#^scripts/#$src/scripts/#; s#^build/#$build/#; s#^examples/#$src/examples/#; s# examples/# $src/examples/#g; s#| build/#| $build/#")
  echo "run:  $cmd"
  if [ "$check" = background ]; then
    # A face that stays up for the client on the next line, in a session of its own (setsid
    # runs it in place: its pid names the group) so that it and its simulator are stopped together.
    setsid sh -c "$line" > background-out.txt 2> background-err.txt < /dev/null &
    background=$!
    continue
  fi
  sh -c "$line" > out.txt 2> err.txt < /dev/null
  rc=$?
  if [ -n "${background:-}" ] && [ "$check" = client ]; then
    # The client is done with the face started for it: stopped as a user stops it, it ends well.
    kill -TERM "-$background" 2>/dev/null
    wait "$background"
    background=
    for i in 1 2 3 4 5 6 7 8 9 10; do [ -e face.sock ] && sleep 0.2; done  # the face itself ends a little later
    [ -e face.sock ] && fail "the face left its socket behind: $(tail -n 3 background-err.txt)"
  fi
  [ "$check" = settings ] && cp face.txt out.txt
  [ $rc -eq 0 ] || { fail "exit status $rc"; continue; }
  # Every folder and file a run names is absolute, so it can be found from anywhere.
  if grep -Eo '(written as PNG to|goes to) [^ ,]*' out.txt err.txt | sed 's/.* //' | grep -v '^/' | grep -q .; then
    fail "names a relative path: $(grep -Eo '(written as PNG to|goes to) [^ ,]*' out.txt err.txt | head -n 1)"
  fi
  case $check in
    frames)
      [ -s frames/frame_000015.png ] || fail "no frames/frame_000015.png in the caller's folder"
      grep -q "written as PNG to $work/frames," out.txt || fail "does not name $work/frames: $(cat out.txt)" ;;
    trace) [ -s trace.jsonl ] || fail "no trace.jsonl in the caller's folder" ;;
    settings)
      grep -q -e Configuring -e Linking face.txt && fail "the build's output is in face.txt"
      head -n 1 face.txt | grep -q '^# zelto-face settings' || fail "face.txt does not start with the settings: $(head -n 1 face.txt)" ;;
    radio) [ "$(cat out.txt)" = script ] || fail "prints '$(cat out.txt)', the README says script" ;;
    taps) grep -q '^preview ' taps/steps.txt 2>/dev/null || fail "no preview step in taps/steps.txt" ;;
    control) [ "$(grep -c '^ok' out.txt)" -eq 3 ] && grep -q '^ok [0-9][0-9]*$' out.txt || fail "not three ok answers: $(cat out.txt)" ;;
    client)
      # Every good command answered ok, the battery read as a number, the bad one refused alone.
      grep -q -- '-> ok [0-9][0-9]*$' out.txt && [ "$(grep -c -- '-> error: ' out.txt)" -eq 1 ] \
        && ! grep -- '-> ' out.txt | grep -v -e '-> ok' -e '-> error: ' | grep -q . || fail "answers: $(cat out.txt)" ;;
  esac
done < examples.txt
[ -z "${background:-}" ] || { kill -TERM "-$background" 2>/dev/null; echo "FAIL: a face was started for a client that never came"; failures=$((failures + 1)); }

[ $failures -eq 0 ] || { echo "$failures README example(s) failed"; exit 1; }
echo "every README example that can run here ran as the README says"
