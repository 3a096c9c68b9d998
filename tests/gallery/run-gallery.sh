#!/bin/sh
# Runs scripts/gallery.sh into a folder of its own over the tree already built (a stand-in cmake
# takes the build's place) and checks that every picture is there and is a PNG of its size.
# usage: run-gallery.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -u
src=$1
build=$2
work=$3
rm -rf "$work"
mkdir -p "$work/bin"
printf '#!/bin/sh\nexit 0\n' > "$work/bin/cmake"
chmod +x "$work/bin/cmake"
PATH=$work/bin:$PATH ZELTO_BUILD_DIR=$build bash "$src/scripts/gallery.sh" --out "$work/gallery" || exit 1
failures=0
for name in face-default pose-angry pose-happy pose-sad pose-tired pose-surprise pose-fear pose-disgust \
    anim-laugh anim-talk anim-happy-surprise anim-shock-cry anim-rage anim-sleep main chooser demo; do
  file=$work/gallery/$name.png
  size=540x1170
  [ "$name" = demo ] && size=480x270
  # A PNG's signature, then its header's width and height as big-endian words.
  got=$(od -An -tu1 -N24 "$file" 2>/dev/null | tr -s ' \n' ' ' |
    awk '$1 == 137 && $2 == 80 && $3 == 78 && $4 == 71 { printf "%dx%d", $19 * 256 + $20, $23 * 256 + $24 }')
  if [ "$got" != "$size" ]; then
    echo "FAIL: $name.png is missing or not a $size PNG"
    failures=$((failures + 1))
  fi
done
# The moving picture holds the demo's frames, not one of them.
grep -q acTL "$work/gallery/demo.png" || { echo "FAIL: demo.png is not animated"; failures=$((failures + 1)); }
[ $failures -eq 0 ] || exit 1
echo "every picture of the gallery was made"
