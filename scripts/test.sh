#!/usr/bin/env bash
# Sets up, builds and runs every test.
#   scripts/test.sh                 normal build in build/
#   scripts/test.sh --sanitize      address + undefined-behaviour sanitizers in build-sanitize/, with
#                                   clang: CI's clang build, without one more build of the tree
#   extra arguments after -- go to ctest (e.g. -- -R Quat)
# Last, scripts/format-check.sh: the lines changed since the style was set follow it.
# With ZELTO_WERROR=ON in the environment (CI sets it) every compiler warning is an error;
# ZELTO_JOBS=N builds and tests N at a time (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build
cmake_args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
ctest_args=()
compiler=
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitize) build_dir=build-sanitize; cmake_args=(-DCMAKE_BUILD_TYPE=Debug -DZELTO_SANITIZE=ON); compiler=clang++ ;;
    --) shift; ctest_args=("$@"); break ;;
    *) echo "test.sh: unknown option '$1'" >&2; exit 2 ;;
  esac
  shift
done

cmake_args+=(-DZELTO_WERROR="${ZELTO_WERROR:-OFF}")
scripts/setup.sh
if [ -n "$compiler" ]; then
  compiler=$(command -v "$compiler")
  cmake_args+=(-DCMAKE_CXX_COMPILER="$compiler")
  # Finding another compiler in a folder's cache, CMake starts afresh and forgets the options
  # given with it; so the folder starts afresh here, with them.
  if [ -f "$build_dir/CMakeCache.txt" ] && ! grep -qx "CMAKE_CXX_COMPILER:[A-Z]*=$compiler" "$build_dir/CMakeCache.txt"; then
    rm -rf "$build_dir/CMakeCache.txt" "$build_dir/CMakeFiles"
  fi
fi
jobs=${ZELTO_JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B "$build_dir" -G Ninja "${cmake_args[@]}"
cmake --build "$build_dir" -j "$jobs"
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" "${ctest_args[@]}"
scripts/format-check.sh
