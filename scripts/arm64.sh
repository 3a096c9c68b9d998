#!/usr/bin/env bash
# The arm64 build: installs the cross compiler, the arm64 libraries and qemu, cross-builds into
# build-arm64/, runs the test suite under qemu and builds build-arm64/zelto-face_<version>_arm64.deb.
#   scripts/arm64.sh [--unit-suites] [-- ctest arguments]
# --unit-suites runs only the suites that start no other program of ours (CI's choice: the rest
# take several times their native time under qemu).
# Last, where it can (root, binfmt_misc), the package is installed into an arm64 Debian root with
# apt and its app's frames compared with the native app's (scripts/arm64-root-check.sh).
# The tests that start another program of ours (the app, the simulator, the fake bluetoothd from a
# shell script) need the kernel to hand arm64 programs to qemu by itself (binfmt_misc); where that
# cannot be registered, only the suites that start none run, and the script says so.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-arm64
ctest_args=()
ctest_scope=()
while [ $# -gt 0 ]; do
  case "$1" in
    # The D-Bus sensor tests start zelto-fake-sensors themselves: a program of ours too, whose
    # answers come late enough under the emulator to miss the client's waits.
    --unit-suites) ctest_scope=(-LE programs -E '^(DbusSensors|LinuxSensorsBus)[.]') ;;
    --) shift; ctest_args=("$@"); break ;;
    *) echo "arm64.sh: unknown option '$1'" >&2; exit 2 ;;
  esac
  shift
done

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi

scripts/setup.sh
# Native tools beside the arm64 libraries: the cross compiler, qemu, and what the package check
# makes an arm64 Debian root with.
native=(crossbuild-essential-arm64 qemu-user-static debootstrap)
arm64=(libgtest-dev libgmock-dev libsdl2-dev libpng-dev libasound2-dev libfreetype-dev
       libsdbus-c++-dev libwayland-dev)
missing=()
for p in "${native[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
for p in "${arm64[@]}"; do
  dpkg-query -W -f='${Status}' "$p:arm64" 2>/dev/null | grep -q "install ok installed" || missing+=("$p:arm64")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "arm64: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    "${sudo[@]}" dpkg --add-architecture arm64
  fi
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Lets the kernel run arm64 programs through qemu, so that scripts can start them as they are.
binfmt=/proc/sys/fs/binfmt_misc
register_binfmt() {
  [ -e "$binfmt/qemu-aarch64" ] && return 0
  [ "$(id -u)" -eq 0 ] || return 1
  mountpoint -q "$binfmt" || mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null || return 1
  [ -e "$binfmt/qemu-aarch64" ] && return 0
  cat /usr/lib/binfmt.d/qemu-aarch64.conf > "$binfmt/register" 2>/dev/null || return 1
  [ -e "$binfmt/qemu-aarch64" ]
}
binfmt_registered=1
if ! register_binfmt; then
  binfmt_registered=
  echo "arm64: qemu-aarch64 is not registered with binfmt_misc (it takes root); only the suites" \
       "that start no other program of ours run (ctest -LE programs)" >&2
  ctest_scope=(-LE programs)
elif [ ${#ctest_scope[@]} -gt 0 ]; then
  echo "arm64: only the suites that start no other program of ours run (--unit-suites)" >&2
fi

jobs=${ZELTO_JOBS:-$(nproc 2>/dev/null || echo 2)}
# The optimisation the native suite runs with, without debug information, which only made the
# cross build slower; the benchmarks stay native.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/aarch64-linux-gnu.cmake" \
  -DZELTO_BUILD_BENCH=OFF -DZELTO_WERROR="${ZELTO_WERROR:-OFF}" >/dev/null
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs" "${ctest_scope[@]}" "${ctest_args[@]}"

rm -f "$build"/zelto-face_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$PWD/$build"/zelto-face_*_arm64.deb)
echo "arm64: built $deb" >&2

if [ -z "$binfmt_registered" ] || [ "$(id -u)" -ne 0 ]; then
  echo "arm64: the package is not tried in an arm64 root (that takes root and binfmt_misc)" >&2
  exit 0
fi
# The native app the frames are compared with, in the tree scripts/test.sh builds.
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELTO_WERROR="${ZELTO_WERROR:-OFF}" >/dev/null
fi
cmake --build build --target zelto-face -j "$jobs" >/dev/null
scripts/arm64-root-check.sh "$deb" build/src/app/zelto-face
