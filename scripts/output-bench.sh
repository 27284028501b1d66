#!/usr/bin/env bash
# The output windows' benchmark: the frame with none, one and two 1920 x 1080
# output windows (both on the one 1920 x 1080 monitor of an Xvfb of the
# script's own, which a Wine prefix of its own lists). An argument sets the
# frames of each part (300).
set -euo pipefail
here="$(dirname "${BASH_SOURCE[0]}")"
root="$(cd "$here/.." && pwd)"
source "$here/frame-count-arg.sh"
check_frame_count "measures the frame with none, one and two 1920 x 1080 output windows" 300 "$@"
export BUILD_DIR="${BUILD_DIR:-$root/build}"
export WINEPREFIX="$BUILD_DIR/wineprefix-outputs"
for n in $(seq 190 239); do [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break; done
Xvfb ":$n" -r -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=":$n"
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done
bash "$here/run-program.sh" tavrin_output_bench "$@"
