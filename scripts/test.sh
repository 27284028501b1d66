#!/usr/bin/env bash
# Installs, builds and runs every test under Wine on an X display (a private
# Xvfb when DISPLAY is unset).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export BUILD_DIR="${BUILD_DIR:-$root/build}"
bash "$root/scripts/build.sh"
source "$root/scripts/wine-env.sh"

xvfb_pid=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  # A display number of our own, so suites on one machine do not meet.
  for n in $(seq 71 120); do [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break; done
  Xvfb ":$n" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done
fi
wine_prepare_prefix
# One server for the whole run, so each program starts fast; warm it up once.
wineserver -p
wine cmd /c exit >/dev/null 2>&1 </dev/null || true
cd "$BUILD_DIR"
ctest --output-on-failure "$@"
