#!/usr/bin/env bash
# Installs what Tavrin needs, builds Tavrin and the demo block, and starts
# Tavrin under Wine with the demo block loaded twice. With an X display the
# window opens there for you to use. Without one, Tavrin runs on a private
# Xvfb until it has drawn enough frames for every window to be laid out and
# the demo to move, a screenshot of its window is saved, and Tavrin is closed
# again through its File menu.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export BUILD_DIR="${BUILD_DIR:-$root/build}"
bash "$root/scripts/build.sh" tavrin demo_scene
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
# Tavrin says how many frames it has drawn; the picture waits for them. A
# first start (a new Wine prefix, shaders compiled for the first time) draws
# a few frames a second, a later one hundreds.
counter="$(mktemp)"
rm -f "$counter"
counter_win="Z:${counter//\//\\}"
wine ./tavrin.exe --frame-count "$counter_win" "$demo" "$demo" >/dev/null 2>&1 </dev/null &
pid=$!
window=""
for _ in $(seq 600); do
  window=$(xdotool search --onlyvisible --name '^Tavrin$' 2>/dev/null | head -1) && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "Tavrin's window did not appear." >&2; kill "$pid"; exit 1; }
needed="${TAVRIN_SCREENSHOT_FRAMES:-150}"
deadline=$((SECONDS + ${TAVRIN_SCREENSHOT_DEADLINE:-300}))
frames=0
while :; do
  frames=$(cat "$counter" 2>/dev/null || echo 0)
  [[ "$frames" =~ ^[0-9]+$ ]] || frames=0
  ((frames >= needed)) && break
  if ((SECONDS >= deadline)) || ! kill -0 "$pid" 2>/dev/null; then
    echo "Tavrin drew $frames of the $needed frames a picture needs (every window laid out, the demo moving)" \
         "before the deadline; no picture was taken." >&2
    kill "$pid" 2>/dev/null
    exit 1
  fi
  sleep 0.2
done
rm -f "$counter"
echo "Tavrin has drawn $frames frames."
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
