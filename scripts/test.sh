#!/usr/bin/env bash
# Installs, builds and runs every test under Wine on an X display (a private
# Xvfb when DISPLAY is unset).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export BUILD_DIR="${BUILD_DIR:-$root/build}"
TAVRIN_BUILD_TESTS=ON bash "$root/scripts/build.sh"
# The same tree with a second compiler, warnings as errors (TAVRIN_SKIP_CLANG=1
# leaves it out of a quick local run).
[ "${TAVRIN_SKIP_CLANG:-0}" = 1 ] || bash "$root/scripts/build-clang.sh"
source "$root/scripts/wine-env.sh"

xvfb_pid=""
trap stop_wine_and_xvfb EXIT
# A display of our own, so suites on one machine do not meet.
[ -n "${DISPLAY:-}" ] || start_private_xvfb 71
wine_prepare_prefix
# One server for the whole run, so each program starts fast; warm it up once.
# (Another run in this prefix may have one already.)
wineserver -p 2>/dev/null || true
wine cmd /c exit >/dev/null 2>&1 </dev/null || true
cd "$BUILD_DIR"
ctest --output-on-failure "$@"
