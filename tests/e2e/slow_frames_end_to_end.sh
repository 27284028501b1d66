#!/usr/bin/env bash
# Tavrin at ten frames a second (two blocks that each take 50 ms to render),
# as an author's heavy block makes it: an ordinary double-click on a tile
# shows that instance alone, and another brings the tiles back, every time;
# Tab hides and shows the panels every time, however often it is pressed.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/e2e-lib.sh" "$@"
cd "$bin_dir" || exit 1
rm -f imgui.ini

setup="$BUILD_DIR/slow-frames-setup.txt"
printf 'property\tspeed\tfloat\t0.5\t-\t0\t0,2\nproperty\tcount\tint\t3\t-\t0\t-\nresult\trender-busy-us\t50000\n' >"$setup"
export TAVRIN_RECORDER_SETUP
TAVRIN_RECORDER_SETUP="$(win_path "$setup")"
block="$(win_path "$(pwd)/recorder.qvbdll")"
wine "$exe" "$block" "$block" >/dev/null 2>&1 </dev/null &
WPID=$!
trap 'kill $WPID 2>/dev/null' EXIT
WID=$(wait_win '^Tavrin$' 30 "${WPID:-}") || fail "the main window did not appear"
client_origin
xdotool windowfocus "$WID"
want_pixel 1500 100 "0 255 0" "the second tile"
import -window root "$shots/slow-frames.png"

leaves() { pixel_turns "$1" "$2" is-not "$3"; }
becomes() { pixel_turns "$1" "$2" is "$3"; }

# Below the tiles is empty; alone, the second instance fills the window there.
shown=0
for round in 1 2 3 4 5 6; do
  xdotool mousemove $((CX + 1500)) $((CY + 300)) click --repeat 2 --delay 120 1
  becomes 1850 700 "0 255 0" || { echo "double-click $round did not show the instance alone"; continue; }
  xdotool mousemove $((CX + 1500)) $((CY + 300)) click --repeat 2 --delay 120 1
  becomes 1850 700 "0 0 0" || { echo "double-click $round did not bring the tiles back"; continue; }
  shown=$((shown + 1))
done
((shown == 6)) || fail "only $shown of 6 double-clicks (and their returns) worked at ten frames a second"
echo "6 of 6 ordinary double-clicks showed one instance alone and brought the tiles back"

# Tab with no text field, over and over: the panels go and come back each
# time (the first tile shows where the Properties window was). A click on the
# first instance's slider first: a person who has just edited a value has
# its window focused and the slider as the last item used.
xdotool mousemove $((CX + 120)) $((CY + 311)) click 1
for round in 1 2 3 4; do
  xdotool key Tab
  becomes 400 100 "255 0 0" || fail "Tab $round did not hide the panels"
  xdotool key Tab
  leaves 400 100 "255 0 0" || fail "Tab $round did not show the panels again"
done
echo "Tab hid and showed the panels 4 times out of 4"
exit_through_menu
echo "PASS"
