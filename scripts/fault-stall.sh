#!/usr/bin/env bash
# How long a block's crash or hang holds up the frame it happens in; an
# argument sets the rounds of each (5).
set -euo pipefail
here="$(dirname "${BASH_SOURCE[0]}")"
source "$here/frame-count-arg.sh"
COUNT_NAME=ROUNDS check_frame_count "measures the frame a crash or a hang happens in, with dumps on and off" 5 "$@"
exec bash "$here/run-program.sh" tavrin_fault_stall "$@"
