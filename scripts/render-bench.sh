#!/usr/bin/env bash
# The offline render's benchmark at 1920 x 1080: rendering, PNG encoding and
# both together, then HAP encoding; an argument sets the frames of each (60).
set -euo pipefail
here="$(dirname "${BASH_SOURCE[0]}")"
source "$here/frame-count-arg.sh"
check_frame_count "measures the offline render to PNG and HAP at 1920 x 1080" 60 "$@"
exec bash "$here/run-program.sh" tavrin_render_bench "$@"
