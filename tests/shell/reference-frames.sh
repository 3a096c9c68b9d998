#!/bin/sh
# Writes reference frames of both screens at the common phone and desktop shapes into OUT, for
# people to look at (nothing is compared pixel for pixel): the main screen with its tour, the
# colour panel, and preview mode. Fails when a run fails or a frame is missing.
# usage: reference-frames.sh ZELTO_FACE OUT
set -eu
app=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
for size in 720x1280 1080x2340 1440x3200 1280x720 1920x1080 2340x1080; do
    w=${size%x*}
    h=${size#*x}
    # The layout's unit: the orientation's reference size (1280x720 turned for portrait) fitted whole.
    scale=$(awk -v w="$w" -v h="$h" 'BEGIN {
        if (h > w) { rw = 720; rh = 1280 } else { rw = 1280; rh = 720 }
        s = w / rw; if (h / rh < s) s = h / rh; printf "%.6f", s }')
    # Top-left pixels of the title's hidden control, of the Colours button and of the colour
    # panel's Done button.
    title=$(awk -v s="$scale" 'BEGIN { printf "%d %d", 200 * s, 50 * s }')
    colours=$(awk -v s="$scale" -v w="$w" 'BEGIN { printf "%d %d", w - 182 * s, 58 * s }')
    done=$(awk -v s="$scale" -v w="$w" -v h="$h" 'BEGIN { printf "%d %d", w / 2 + 205 * s, h / 2 + 218 * s }')
    script="$out/$size.txt"
    cat > "$script" <<SCRIPT
# step 1.00 main the main screen with its first-run tour
at 1.20 tap $colours
# step 1.80 colours the colour panel
at 2.00 tap $done
at 2.40 tap $title
at 2.70 tap $title
at 3.00 tap $title
at 3.30 tap $title
at 3.60 tap $title
# step 5.00 preview preview mode
at 5.30 quit
SCRIPT
    "$app" --headless --radio host --size "$size" --screenshot-every 100000 --input-script "$script" \
        --out "$out/$size" > "$out/$size.log" 2>&1 || { cat "$out/$size.log"; exit 1; }
    while read -r name frame rest; do
        test -s "$out/$size/$frame" || { echo "$size: no frame for step $name"; exit 1; }
        cp "$out/$size/$frame" "$out/$size-$name.png"
    done < "$out/$size/steps.txt"
    test "$(ls "$out"/"$size"-*.png | wc -l)" -eq 3 || { echo "$size: expected 3 step frames"; exit 1; }
done
echo "reference frames in $out"
