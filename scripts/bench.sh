#!/usr/bin/env bash
# The frame-loop and panel benchmark; an argument sets the measured frames (600).
set -euo pipefail
here="$(dirname "${BASH_SOURCE[0]}")"
source "$here/frame-count-arg.sh"
check_frame_count "runs the frame-loop, panel, guard and isolation benchmarks" 600 "$@"
exec bash "$here/run-program.sh" tavrin_bench "$@"
