#!/usr/bin/env bash
# A WebSocket client that subscribes to everything and reads nothing, while
# 1,024 values change every frame: the remote control drops it, and the frames
# never wait for it (the remote benchmark's check, on loopback inside a
# private network namespace with Wine's server started in there).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/private-network.sh" "$@"
source "$(dirname "${BASH_SOURCE[0]}")/e2e-lib.sh" "$@"
cd "$bin_dir" || exit 1
timeout 120 wine ./tavrin_remote_bench.exe --slow-client </dev/null || fail "the slow client was not dropped"
timeout 240 wine ./tavrin_remote_bench.exe --slow-connections </dev/null || fail "slow connections shut a client out"
echo "PASS"
