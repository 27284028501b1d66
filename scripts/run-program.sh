#!/usr/bin/env bash
# Installs, builds and runs one of the project's Windows programs from
# build/bin under Wine, on a private Xvfb when there is no X display. It runs
# in the folder you call it from, so relative paths in its arguments are yours.
# Usage: run-program.sh NAME [ARGS...]   (NAME without .exe)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export BUILD_DIR="${BUILD_DIR:-$root/build}"
name="$1"
shift
bash "$root/scripts/build.sh" "$name"
# A prefix of its own: a long run can go on beside the tests, whose end stops
# every program of their prefix.
export WINEPREFIX="${WINEPREFIX:-$BUILD_DIR/wineprefix-programs}"
source "$root/scripts/wine-env.sh"

xvfb_pid=""
trap stop_wine_and_xvfb EXIT
[ -n "${DISPLAY:-}" ] || start_private_xvfb 90
wine_prepare_prefix
"$root/scripts/wine-run.sh" "$BUILD_DIR/bin/$name.exe" "$@"
