#!/usr/bin/env bash
# Runs a Windows program under the project's private Wine prefix, its output
# shown as it comes.
set -uo pipefail
BUILD_DIR="${BUILD_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build}"
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
# The first run in a new build (the build's own shader compile, say) makes the
# prefix with the settings every run expects.
wine_prepare_prefix
# Wine may start helper processes (services, explorer) that live on after the
# program and inherit its output. Giving them a file instead of the caller's
# pipe lets the caller see the end of the output when the program ends; the
# file is followed while the program runs, so long runs show their progress.
out="$(mktemp)"
wine "$@" >"$out" 2>&1 </dev/null &
pid=$!
tail -n +1 -f --pid="$pid" "$out" &
follower=$!
wait "$pid"
rc=$?
wait "$follower" 2>/dev/null
rm -f "$out"
exit $rc
