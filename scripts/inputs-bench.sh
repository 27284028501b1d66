#!/usr/bin/env bash
# The inputs' benchmark: OSC at 1,000 messages a second to 16 instances of 64
# properties (the receiving thread's CPU, the frame start's cost), and
# automation on 1,024 properties; an argument sets the frames (600). Its OSC
# goes over loopback inside a private network namespace (as root), with the
# Wine server of its prefix started in there.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/frame-count-arg.sh"
check_frame_count "measures what OSC and automation cost the frame" 600 "$@"
export BUILD_DIR="${BUILD_DIR:-$here/../build}"
export WINEPREFIX="${WINEPREFIX:-$BUILD_DIR/wineprefix-programs}"
[ -n "${TAVRIN_IN_NETNS:-}" ] || TAVRIN_BUILD_TESTS=ON bash "$here/build.sh" tavrin_inputs_bench
source "$here/private-network.sh"
in_private_network "$0" "$@"
exec bash "$here/run-program.sh" tavrin_inputs_bench "$@"
