#!/usr/bin/env bash
# Installs, builds and starts Tavrin under Wine with the demo block loaded
# twice. With an X display the window opens there for you to use. Without one,
# Tavrin runs on a private Xvfb for a few seconds, a screenshot of its window
# is saved, and Tavrin is closed again through its File menu.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export BUILD_DIR="${BUILD_DIR:-$root/build}"
bash "$root/scripts/build.sh"
source "$root/scripts/wine-env.sh"
cd "$BUILD_DIR/bin"
demo="Z:$BUILD_DIR/bin/demo_scene.qvbdll"
demo="${demo//\//\\}"

if [ -n "${DISPLAY:-}" ]; then
  wine_prepare_prefix
  echo "Starting Tavrin with the demo block loaded twice. Close the window or use File > Exit to stop it."
  echo "More blocks: File > \"Open QVB..\" or the \"Load Block..\" button (Windows paths; Z:\\ is /)."
  exec wine ./tavrin.exe "$demo" "$demo"
fi

xvfb_pid=""
cleanup() { [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
start_private_xvfb 50
wine_prepare_prefix
echo "No X display: Tavrin runs on a private one ($DISPLAY) for a few seconds."
wine ./tavrin.exe "$demo" "$demo" >/dev/null 2>&1 </dev/null &
pid=$!
window=""
for _ in $(seq 600); do
  window=$(xdotool search --onlyvisible --name '^Tavrin$' 2>/dev/null | head -1) && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "Tavrin's window did not appear." >&2; kill "$pid"; exit 1; }
sleep 6  # let the blocks render a few hundred frames
shot="$BUILD_DIR/tavrin-screenshot.png"
eval "$(xdotool getwindowgeometry --shell "$window")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$shot"
echo "Screenshot of the whole window: $shot"
xdotool windowfocus "$window"
xdotool key alt+f x
code=0
wait "$pid" || code=$?
wineserver -k >/dev/null 2>&1 || true
echo "Tavrin closed with exit code $code."
exit "$code"
