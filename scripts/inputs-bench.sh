#!/usr/bin/env bash
# The inputs' benchmark: OSC at 1,000 messages a second to 16 instances of 64
# properties (the receiving thread's CPU, the frame start's cost), and
# automation on 1,024 properties; an argument sets the frames (600).
set -euo pipefail
here="$(dirname "${BASH_SOURCE[0]}")"
source "$here/frame-count-arg.sh"
check_frame_count "measures what OSC and automation cost the frame" 600 "$@"
exec bash "$here/run-program.sh" tavrin_inputs_bench "$@"
