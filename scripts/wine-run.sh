#!/usr/bin/env bash
# Runs a Windows test program under the project's private Wine prefix.
set -uo pipefail
BUILD_DIR="${BUILD_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build}"
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
# Wine may start helper processes (services, explorer) that live on after the
# program and inherit its output. Giving them a file instead of the caller's
# pipe lets the caller see the end of the output when the program ends.
out="$(mktemp)"
wine "$@" >"$out" 2>&1 </dev/null
rc=$?
cat "$out"
rm -f "$out"
exit $rc
