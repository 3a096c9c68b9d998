#!/usr/bin/env bash
# The web build: sets up what it needs (scripts/web-setup.sh), then configures and builds
# build-web/ (Release, emscripten's compilers through cmake/WasmToolchain.cmake).
#   scripts/web.sh                 then serves the site (build-web/site) on http://127.0.0.1:8080/
#   scripts/web.sh --test          then runs the unit suites under node (CTest)
#   scripts/web.sh --build-only    builds only
#   extra arguments after -- go to ctest (e.g. -- -R engine)
#   ZELTO_JOBS=N                   parallel jobs (default: every core)
# With ZELTO_WERROR=ON in the environment (CI sets it) every compiler warning is an error.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=serve
ctest_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --test) mode=test ;;
    --build-only) mode=build ;;
    --) shift; ctest_args=("$@"); break ;;
    *) echo "web.sh: unknown option '$1'" >&2; exit 2 ;;
  esac
  shift
done

export ZELTO_JOBS=${ZELTO_JOBS:-$(nproc 2>/dev/null || echo 2)}
scripts/web-setup.sh
cmake -S . -B build-web -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/WasmToolchain.cmake \
  -DCMAKE_BUILD_TYPE=Release -DZELTO_WERROR="${ZELTO_WERROR:-OFF}" >&2
cmake --build build-web -j "$ZELTO_JOBS" >&2

case "$mode" in
  test)
    ctest --test-dir build-web --output-on-failure -j "$ZELTO_JOBS" "${ctest_args[@]}"
    ;;
  serve)
    if [ ! -d build-web/site ]; then
      echo "web.sh: build-web/site is not there: the build made no site" >&2
      exit 1
    fi
    echo "web.sh: serving build-web/site on http://127.0.0.1:8080/ (Ctrl-C stops)" >&2
    exec python3 -m http.server 8080 --bind 127.0.0.1 --directory build-web/site
    ;;
esac
