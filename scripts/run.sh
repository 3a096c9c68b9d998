#!/usr/bin/env bash
# Sets up, builds and runs the face. Arguments go to the app (see build/src/app/zelto-face --help).
# With a display the face opens in a window; without one it runs headless and names the folder
# its frames went to.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"

app=build/src/app/zelto-face
if [ ! -x "$app" ]; then
  echo "run.sh: the build made no $app" >&2
  exit 1
fi
exec "$app" "$@"
