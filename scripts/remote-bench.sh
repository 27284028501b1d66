#!/usr/bin/env bash
# The remote control's benchmark: 1,000 PUTs a second and 16 instances of 64
# properties all changing every frame with one WebSocket client (the server
# thread's CPU, the frame's cost); an argument sets the frames (600). Its traffic
# goes over loopback inside a private network namespace (as root), with the
# Wine server of its prefix started in there.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/frame-count-arg.sh"
check_frame_count "measures what the remote control costs the frame" 600 "$@"
export BUILD_DIR="${BUILD_DIR:-$here/../build}"
export WINEPREFIX="${WINEPREFIX:-$BUILD_DIR/wineprefix-programs}"
[ -n "${TAVRIN_IN_NETNS:-}" ] || TAVRIN_BUILD_TESTS=ON bash "$here/build.sh" tavrin_remote_bench
source "$here/private-network.sh"
in_private_network "$0" "$@"
exec bash "$here/run-program.sh" tavrin_remote_bench "$@"
