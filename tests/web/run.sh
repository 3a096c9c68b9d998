#!/bin/sh
# The browser test (browser-test.mjs): the web build's page in headless Chromium against the
# desktop build's app. Installs what it needs first: Debian's Chromium when no chromium is on
# PATH and $CHROMIUM names none (with sudo when not root), and the test's npm packages when
# package-lock.json is not the one installed.
#   ZELTO_WEB_SITE      the site (default build-web/site)
#   ZELTO_FACE          the desktop app (default build/src/app/zelto-face)
#   ZELTO_DONGLE_SIM    the dongle simulator (default build/tools/dongle-sim/zelto-dongle-sim)
#   ZELTO_WEB_TEST_OUT  where the frames, screenshots and the native session go (default: a new
#                       folder under /tmp)
#   CHROMIUM            another Chromium
set -eu
cd "$(dirname "$0")"

if [ -z "${CHROMIUM:-}" ] && ! command -v chromium >/dev/null 2>&1; then
  sudo=
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "browser test: installing Debian's chromium" >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends chromium >&2
fi
if ! cmp -s package-lock.json node_modules/.zelto-installed-lock 2>/dev/null; then
  echo "browser test: installing its npm packages" >&2
  npm ci --no-audit --no-fund >&2
  cp package-lock.json node_modules/.zelto-installed-lock
fi
exec node --test --test-concurrency=1 --test-reporter=spec browser-test.mjs
