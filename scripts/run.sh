#!/usr/bin/env bash
# Sets up, builds and runs the face. Arguments go to the app.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"

app=build/src/app/zelto-face
if [ -x "$app" ]; then
  exec "$app" "$@"
fi
echo "Nothing runs yet: the face app is not built so far. The runtime layer and its tests are in place;"
echo "run scripts/test.sh to see them pass. (tools such as build/tools/... may already be there.)"
