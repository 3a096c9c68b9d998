#!/usr/bin/env bash
# Installs the Debian packages the web build needs and builds its libraries (zlib, libpng,
# FreeType, GoogleTest and GoogleMock) with emcc into build-web/deps/, from Debian's own sources.
# Does nothing, and says nothing, when all of it is there for the same versions.
#   ZELTO_JOBS=N    parallel compile jobs (default: every core)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
deps=$root/build-web/deps
toolchain=$root/cmake/WasmToolchain.cmake
jobs=${ZELTO_JOBS:-$(nproc 2>/dev/null || echo 2)}

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
else
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive

packages=(
  emscripten nodejs node-acorn
  cmake ninja-build
  # apt-get source unpacks with dpkg-source.
  dpkg-dev
  # GoogleTest's sources; nlohmann's JSON headers are copied as they are.
  googletest nlohmann-json3-dev libcli11-dev
  # The site's icons are drawn from the app's SVG icon.
  librsvg2-bin
  # The render suite's font is read from the host under node.
  fonts-dejavu-core
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "web-setup: installing ${missing[*]}" >&2
  "${sudo[@]}" apt-get update -qq >&2
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

# apt-get source needs a deb-src entry; one is added beside each deb entry there is.
lists=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list)
stanzas=(/etc/apt/sources.list.d/*.sources)
if ! grep -qsE '^[[:space:]]*deb-src[[:space:]]' "${lists[@]}" \
    && ! grep -qsiE '^Types:.*deb-src' "${stanzas[@]}"; then
  echo "web-setup: adding deb-src entries for apt-get source" >&2
  one_line=$(sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "${lists[@]}" 2>/dev/null || true)
  if [ -n "$one_line" ]; then
    printf '%s\n' "$one_line" | "${sudo[@]}" tee /etc/apt/sources.list.d/zelto-deb-src.list > /dev/null
  fi
  deb822=$(for f in "${stanzas[@]}"; do
      [ -f "$f" ] && awk 'BEGIN { RS = ""; ORS = "\n\n" }
        /(^|\n)Types:[^\n]*deb([ \n]|$)/ { gsub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
    done)
  if [ -n "$deb822" ]; then
    printf '%s\n' "$deb822" | "${sudo[@]}" tee /etc/apt/sources.list.d/zelto-deb-src.sources > /dev/null
  fi
  "${sudo[@]}" apt-get update -qq >&2
fi

# The versions apt-get source would fetch, read from the index without fetching.
sources=(zlib libpng1.6 freetype)
declare -A version
read_versions() {
  local uris
  uris=$(apt-get source --print-uris -qq "${sources[@]}" 2>/dev/null || true)
  for src in "${sources[@]}"; do
    version[$src]=$(printf '%s\n' "$uris" | sed -n "s/^'[^']*' ${src}_\(.*\)\.dsc .*/\1/p" | head -n 1)
  done
}
read_versions
if [ -z "${version[zlib]}" ] || [ -z "${version[libpng1.6]}" ] || [ -z "${version[freetype]}" ]; then
  "${sudo[@]}" apt-get update -qq >&2
  read_versions
  for src in "${sources[@]}"; do
    if [ -z "${version[$src]}" ]; then
      echo "web-setup: apt-get source finds no $src" >&2
      exit 1
    fi
  done
fi
installed() { dpkg-query -W -f='${Version}' "$1"; }
emscripten_version=$(installed emscripten)

# A library is rebuilt when its stamp (its version, emscripten's, and those of what it links)
# differs from the one written when it was built.
declare -A stamp
stamp[zlib]="zlib ${version[zlib]} emscripten $emscripten_version"
stamp[libpng]="libpng1.6 ${version[libpng1.6]} ${stamp[zlib]}"
stamp[freetype]="freetype ${version[freetype]} ${stamp[zlib]}"
stamp[googletest]="googletest $(installed googletest) emscripten $emscripten_version"
stamp[json]="nlohmann-json3-dev $(installed nlohmann-json3-dev)"
stamp[cli11]="libcli11-dev $(installed libcli11-dev)"

built() { [ "$(cat "$deps/stamps/$1" 2>/dev/null)" = "${stamp[$1]}" ]; }
work=$deps/work
log=$deps/logs
# Runs a build step with its output in the library's log; on failure the log's end is shown.
step() {
  local name=$1
  shift
  if ! "$@" >> "$log/$name.log" 2>&1; then
    echo "web-setup: building $name failed; the end of $log/$name.log:" >&2
    tail -n 30 "$log/$name.log" >&2
    exit 1
  fi
}
begin() {
  echo "web-setup: building $1 for the web (${stamp[$1]})" >&2
  mkdir -p "$deps/stamps" "$log" "$work"
  rm -f "$deps/stamps/$1" "$log/$1.log"
}
fetch() {
  rm -rf "${work:?}/$1"
  mkdir -p "$work/$1"
  (cd "$work/$1" && step "$1" apt-get source -q "$2")
  find "$work/$1" -mindepth 1 -maxdepth 1 -type d | head -n 1
}
# emscripten's own toolchain sets the compilers; ours adds where the libraries go and node.
configure() {
  local name=$1 src=$2
  shift 2
  step "$name" cmake -S "$src" -B "$work/$name/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" -DBUILD_SHARED_LIBS=OFF "$@"
  step "$name" cmake --build "$work/$name/build" -j "$jobs"
  step "$name" cmake --install "$work/$name/build"
}
finish() {
  printf '%s\n' "${stamp[$1]}" > "$deps/stamps/$1"
  rm -rf "${work:?}/$1"
}

# zlib's own CMake build does not get through emscripten; its sources need nothing but a compiler.
if ! built zlib; then
  begin zlib
  src=$(fetch zlib zlib)
  mkdir -p "$work/zlib/obj" "$deps/include" "$deps/lib"
  step zlib sh -c 'cd "$1" && printf "%s\n" *.c | xargs -P "$2" -I{} emcc -O2 -DHAVE_UNISTD_H -DZ_HAVE_UNISTD_H -c {} -o "$3/{}.o"' \
    sh "$src" "$jobs" "$work/zlib/obj"
  rm -f "$deps/lib/libz.a"
  step zlib emar rcs "$deps/lib/libz.a" "$work"/zlib/obj/*.o
  cp "$src/zlib.h" "$src/zconf.h" "$deps/include/"
  finish zlib
fi

if ! built libpng; then
  begin libpng
  src=$(fetch libpng libpng1.6)
  # The hardware paths are x86 and ARM assembly and intrinsics; wasm takes the C code.
  configure libpng "$src" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
    -DPNG_HARDWARE_OPTIMIZATIONS=OFF -Dld-version-script=OFF
  finish libpng
fi

# FreeType's own copy of zlib would clash with the one libpng links: it takes ours.
if ! built freetype; then
  begin freetype
  src=$(fetch freetype freetype)
  configure freetype "$src" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  finish freetype
fi

# The one thread of the app's loop is all there is: GoogleTest without pthreads.
if ! built googletest; then
  begin googletest
  configure googletest /usr/src/googletest -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=ON
  finish googletest
fi

# Headers only: the host's copy serves, but beside the others so that no host path is searched.
if ! built json; then
  begin json
  mkdir -p "$deps/include" "$deps/share/cmake"
  rm -rf "$deps/include/nlohmann" "$deps/share/cmake/nlohmann_json"
  cp -r /usr/include/nlohmann "$deps/include/"
  cp -r /usr/share/cmake/nlohmann_json "$deps/share/cmake/"
  finish json
fi
# The sound generator, built for the web to make the page's sounds, reads its command line with it.
if ! built cli11; then
  begin cli11
  mkdir -p "$deps/include" "$deps/share/cmake"
  rm -rf "$deps/include/CLI" "$deps/share/cmake/CLI11"
  cp -r /usr/include/CLI "$deps/include/"
  cp -r /usr/share/cmake/CLI11 "$deps/share/cmake/"
  finish cli11
fi
