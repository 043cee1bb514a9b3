#!/usr/bin/env bash
# Makes docs/screenshot.png: runs the built program under Xvfb, scaled by two so that the
# picture shows the drawings for high-density screens, with a few sample notes in a scratch
# folder, and saves the pixels of its window alone.
# Usage: packaging/make_screenshot.sh [PROGRAM]   (default: build/mernot)
set -euo pipefail
MERNOT_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$MERNOT_ROOT/scripts/setup.sh"
source "$MERNOT_ROOT/scripts/xvfb.sh"

program=$(realpath "${1:-$MERNOT_ROOT/build/mernot}")
output="$MERNOT_ROOT/docs/screenshot.png"
if [ ! -x "$program" ]; then
    echo "make_screenshot: no program at $program: build it first (./run or ./test)" >&2
    exit 1
fi
mernot_install_missing xvfb xdotool imagemagick

mernot_scratch_with_cleanup
scratch=$MERNOT_SCRATCH

# Five lines fill the sheet's viewport; the caret waits on the sixth, under the bottom bar,
# so that no blink of it gets into the picture.
printf '%s\r\n' "Mernot notes" "Buy bread, milk" "Call Anna at 6" "Back up photos" \
    "Water the plants" >"$scratch/Mernot.dat"

mernot_start_xvfb 640x480 "$scratch"
xdotool mousemove 0 0 # keeps the pointer, and so any hint, off the window
(cd "$scratch" && exec env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM QT_SCALE_FACTOR=2 LANG=C.UTF-8 \
    "$program" >"$scratch/program.log" 2>&1) &
MERNOT_PROGRAM_PID=$!
window=$(mernot_wait_for_window mernot)
sleep 1 # the window maps before its first paint reaches the server

# Without metadata and time stamps, the same window gives the same file.
import -window "$window" -strip -define png:exclude-chunks=date,time "png:$output"
echo "wrote $output ($(identify -format '%wx%h' "$output"))"
