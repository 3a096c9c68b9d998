#!/usr/bin/env bash
# The web build's damaged frame against the native one's, in one table: builds
# zelto-damaged-frame natively (build-release/, Release) and its page in the web build
# (build-web/, scripts/web.sh's), then times both in turns (tests/web/bench.mjs) in headless
# Chromium and natively: the renderer's milliseconds per damaged frame on each side, the
# browser's upload of the damaged boxes to its canvas, and their ratios.
#   scripts/web-bench.sh [--cpu N] [-- --rounds N --frames N --size WxH --seed N --profile FILE]
#   --cpu N        both sides (and all of Chromium) on that one core
#   ZELTO_JOBS=N   parallel build jobs (default: every core)
set -euo pipefail
cd "$(dirname "$0")/.."

cpu=
while [ $# -gt 0 ]; do
  case "$1" in
    --cpu) cpu=$2; shift ;;
    --) shift; break ;;
    *) echo "web-bench.sh: unknown option '$1'" >&2; exit 2 ;;
  esac
  shift
done

export ZELTO_JOBS=${ZELTO_JOBS:-$(nproc 2>/dev/null || echo 2)}
scripts/setup.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >&2
cmake --build build-release -j "$ZELTO_JOBS" --target zelto-damaged-frame >&2
scripts/web-setup.sh
cmake -S . -B build-web -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/WasmToolchain.cmake \
  -DCMAKE_BUILD_TYPE=Release -DZELTO_WERROR="${ZELTO_WERROR:-OFF}" >&2
cmake --build build-web -j "$ZELTO_JOBS" --target zelto-damaged-frame >&2

# Chromium and the driver's package, as the browser test has them.
if [ -z "${CHROMIUM:-}" ] && ! command -v chromium >/dev/null 2>&1; then
  sudo=
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  DEBIAN_FRONTEND=noninteractive $sudo apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends chromium >&2
fi
if ! cmp -s tests/web/package-lock.json tests/web/node_modules/.zelto-installed-lock 2>/dev/null; then
  (cd tests/web && npm ci --no-audit --no-fund >&2 && cp package-lock.json node_modules/.zelto-installed-lock)
fi
pin=()
[ -z "$cpu" ] || pin=(taskset -c "$cpu")
exec "${pin[@]}" node tests/web/bench.mjs "$@"
