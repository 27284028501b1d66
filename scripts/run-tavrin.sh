#!/usr/bin/env bash
# Installs, builds and starts Tavrin under Wine. Without an X display it runs
# on a private Xvfb and says how to look at it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export BUILD_DIR="${BUILD_DIR:-$root/build}"
bash "$root/scripts/build.sh"
source "$root/scripts/wine-env.sh"

xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
  start_private_xvfb 50
  trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
  echo "No DISPLAY: Tavrin runs on the virtual display $DISPLAY."
  echo "  See it:  import -display $DISPLAY -window root tavrin.png"
fi
wine_prepare_prefix
echo "Starting Tavrin. Blocks to load with File > Open QVB..: $BUILD_DIR/bin/*.qvbdll"
echo "  (colour_field.qvbdll is the sample block; the dialog takes Windows paths, Z:\\ is /)"
cd "$BUILD_DIR/bin"
wine ./tavrin.exe
