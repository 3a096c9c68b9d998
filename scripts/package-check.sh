#!/usr/bin/env bash
# Builds the Debian package in its own release tree (build-package/), unpacks it into a temporary
# root and runs the installed app headless for a second, started through PATH as a launcher
# would, with the build tree's assets moved away: it must find its assets in the package.
#   scripts/package-check.sh [build dir]
set -euo pipefail
# The app here reads no settings file of the user's or the machine's (CI runs as root, and a
# file in /etc would change what it shows).
export XDG_CONFIG_HOME=/nonexistent/zelto-face-settings ZELTO_FACE_SYSCONFDIR=/nonexistent/zelto-face-settings
cd "$(dirname "$0")/.."
scripts/setup.sh

build=${1:-build-package}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELTO_BUILD_TESTS=OFF -DZELTO_BUILD_BENCH=OFF \
  ${CCACHE_DIR:+-DCMAKE_CXX_COMPILER_LAUNCHER=ccache} >/dev/null
cmake --build "$build" -j"${ZELTO_JOBS:-6}"
rm -f "$build"/zelto-face_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/zelto-face_*.deb)
echo "package-check: built $deb"

root=$(mktemp -d)
assets_moved=
cleanup() {
  if [ -n "$assets_moved" ]; then mv "$build/assets.away" "$build/assets"; fi
  rm -rf "$root"
}
trap cleanup EXIT

fail() { echo "package-check: $1" >&2; exit 1; }
dpkg-deb --field "$deb" Depends | grep -q "libsdl2" || fail "no shared-library dependencies in the package"
dpkg-deb --field "$deb" Depends | grep -q "libsdbus-c++" || fail "no D-Bus library dependency in the package"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/zelto-face usr/bin/zelto-dongle-sim usr/bin/zelto-link-replay \
         usr/share/applications/zelto-face.desktop usr/share/icons/hicolor/scalable/apps/zelto-face.svg \
         usr/lib/systemd/user/zelto-face.service usr/share/zelto-face/assets/Clips usr/share/zelto-face/assets/Sounds \
         usr/share/doc/zelto-face/copyright usr/share/man/man1/zelto-face.1; do
  [ -e "$root/$f" ] || fail "the package has no $f"
done
if command -v groff >/dev/null; then
  warnings=$(groff -man -Tutf8 -ww -z "$root/usr/share/man/man1/zelto-face.1" 2>&1)
  [ -z "$warnings" ] || fail "the manual page does not format cleanly: $warnings"
fi
if command -v systemd-analyze >/dev/null; then
  # The unit as installed, started from the unpacked binary (verify insists that it exists).
  unit="$root/zelto-face.service"
  sed "s|/usr/bin/zelto-face|$root/usr/bin/zelto-face|" "$root/usr/lib/systemd/user/zelto-face.service" > "$unit"
  mkdir -m 700 "$root/runtime"
  warnings=$(XDG_RUNTIME_DIR="$root/runtime" systemd-analyze verify --user "$unit" 2>&1) || true
  [ -z "$warnings" ] || fail "the user unit does not verify: $warnings"
fi
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$root/usr/share/applications/zelto-face.desktop"; fi

mv "$build/assets" "$build/assets.away"
assets_moved=1
out="$root/run"
(cd / && PATH="$root/usr/bin:$PATH" zelto-face --headless --sensors headless --radio host --seconds 1 \
   --size 320x180 --screenshot-every 10 --out "$out") || fail "the installed app failed"
[ -s "$out/frame_000030.png" ] || fail "the installed app wrote no frames"
echo "package-check: the installed app ran headless from the package's own assets"
