#!/usr/bin/env bash
# Installs the Debian packages the build needs. Does nothing when they are all present.
set -euo pipefail

# Commit subjects are held to the house convention (.githooks/commit-msg).
if command -v git >/dev/null && git -C "$(dirname "$0")/.." rev-parse --git-dir >/dev/null 2>&1; then
  git -C "$(dirname "$0")/.." config core.hooksPath .githooks
fi

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev libcairo2-dev
  clang lld libclang-rt-dev
  # The format check and clang-tidy (scripts/format-check.sh, scripts/tidy.sh).
  clang-format clang-tidy
  libsdl2-dev libx11-dev libpng-dev libasound2-dev libwayland-dev
  # A Wayland compositor without a GPU for the window's tests (weston in Xvfb).
  weston xvfb
  libfreetype-dev fonts-dejavu-core
  # Linux sensors over D-Bus; a private dbus-daemon for their tests.
  libsdbus-c++-dev dbus-daemon
  nlohmann-json3-dev
  libcli11-dev
  # The gallery's moving picture of the demo (scripts/gallery.sh).
  apngasm
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
else
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
