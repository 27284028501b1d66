#!/usr/bin/env bash
# The long run: an argument sets the number of frames (10000). Exit code 1
# when what the process holds grew after warm-up.
set -euo pipefail
here="$(dirname "${BASH_SOURCE[0]}")"
source "$here/frame-count-arg.sh"
check_frame_count "renders two blocks for a long run and checks that nothing grows" 10000 "$@"
exec bash "$here/run-program.sh" tavrin_soak "$@"
