#!/usr/bin/env bash
# Installs the arm64 package into an arm64 Debian root with apt, as a board's owner would, runs
# the installed app headless there under qemu and compares its frames with a native run's: the
# package must pull in what the app needs, and the app must draw the same face on both.
#   scripts/arm64-root-check.sh [arm64 .deb] [native zelto-face]
# The root (debootstrap, minbase) is made once in build-arm64/root and kept; it takes root and
# qemu registered with binfmt_misc (scripts/arm64.sh registers it).
set -euo pipefail
# The app here reads no settings file of the user's or the machine's (CI runs as root, and a
# file in /etc would change what it shows).
export XDG_CONFIG_HOME=/nonexistent/zelto-face-settings ZELTO_FACE_SYSCONFDIR=/nonexistent/zelto-face-settings
cd "$(dirname "$0")/.."

deb=${1:-$(ls build-arm64/zelto-face_*_arm64.deb 2>/dev/null | head -1)}
native=${2:-build/src/app/zelto-face}
root=build-arm64/root
suite=bookworm
mirror=${ZELTO_DEBIAN_MIRROR:-http://deb.debian.org/debian}

fail() { echo "arm64-root-check: $1" >&2; exit 1; }
[ -f "$deb" ] || fail "no arm64 package (scripts/arm64.sh builds it)"
[ -x "$native" ] || fail "no native app at $native (scripts/test.sh builds it)"
[ "$(id -u)" -eq 0 ] || fail "making and entering a Debian root takes root"
[ -e /proc/sys/fs/binfmt_misc/qemu-aarch64 ] || fail "qemu-aarch64 is not registered with binfmt_misc"

if [ ! -x "$root/usr/bin/apt-get" ]; then
  rm -rf "$root"
  echo "arm64-root-check: making an arm64 $suite root in $root" >&2
  debootstrap --arch=arm64 --variant=minbase "$suite" "$root" "$mirror" >"build-arm64/debootstrap.log" 2>&1 \
    || { tail -20 build-arm64/debootstrap.log >&2; fail "debootstrap failed (build-arm64/debootstrap.log)"; }
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"

mounted=
cleanup() { if [ -n "$mounted" ]; then umount "$root/proc" || true; fi; }
trap cleanup EXIT
mount -t proc proc "$root/proc"
mounted=1

# A package left from an earlier check would hide a dependency this one lost.
chroot "$root" dpkg --purge zelto-face >/dev/null 2>&1 || true
chroot "$root" apt-get autoremove -y -q --purge >/dev/null 2>&1 || true
cp "$deb" "$root/tmp/zelto-face.deb"
export DEBIAN_FRONTEND=noninteractive
chroot "$root" apt-get update -q >/dev/null
chroot "$root" apt-get install -y -q --no-install-recommends /tmp/zelto-face.deb >build-arm64/root-install.log 2>&1 \
  || { tail -20 build-arm64/root-install.log >&2; fail "apt could not install the package"; }
echo "arm64-root-check: apt installed $(basename "$deb") and its dependencies" >&2

run=(--headless --sensors headless --radio host --seed 3 --frames 90 --size 320x180 --screenshot-every 15)
rm -rf "$root/tmp/run" build-arm64/native-run
chroot "$root" /usr/bin/zelto-face "${run[@]}" --out /tmp/run >/dev/null 2>build-arm64/root-run.log \
  || { cat build-arm64/root-run.log >&2; fail "the installed app failed in the arm64 root"; }
"$native" "${run[@]}" --out build-arm64/native-run >/dev/null 2>&1 || fail "the native app failed"

count=0
for frame in build-arm64/native-run/frame_*.png; do
  name=$(basename "$frame")
  [ -f "$root/tmp/run/$name" ] || fail "the arm64 run wrote no $name"
  cmp -s "$frame" "$root/tmp/run/$name" || fail "$name differs between the arm64 and the native run"
  count=$((count + 1))
done
[ "$count" -gt 0 ] || fail "the native run wrote no frames"
echo "arm64-root-check: the installed app ran in the arm64 root; its $count frames are the native run's, byte for byte" >&2
