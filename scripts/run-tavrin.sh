#!/usr/bin/env bash
# Installs, builds and starts Tavrin under Wine on the current X display.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export BUILD_DIR="${BUILD_DIR:-$root/build}"
bash "$root/scripts/build.sh"
source "$root/scripts/wine-env.sh"
if [ -z "${DISPLAY:-}" ]; then
  echo "Tavrin needs an X display: set DISPLAY (or run it under xvfb-run)." >&2
  exit 1
fi
wine_prepare_prefix
echo "Starting Tavrin. Blocks to try: $BUILD_DIR/bin/*.qvbdll (File > Open QVB..)"
cd "$BUILD_DIR/bin"
exec wine ./tavrin.exe
