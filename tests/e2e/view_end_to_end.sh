#!/usr/bin/env bash
# The real tavrin.exe's View menu and unobstructed view: F2 and F3 open the
# Timings and Block Log windows, Tab hides every panel window (and still moves
# between text fields inside one), a double-click shows one instance alone
# and Esc brings the tiles back, a tile's "Save Frame as PNG.." writes the
# instance's output at its full size, and "Tiles in Free Area" keeps every
# tile out from under the panel windows.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/e2e-lib.sh" "$@"
cd "$bin_dir" || exit 1
rm -f imgui.ini

block="$(win_path "$(pwd)/recorder.qvbdll")"
# Two instances of a block with a still picture: red, then green.
wine "$exe" "$block" "$block" >/dev/null 2>&1 </dev/null &
WPID=$!
trap 'kill $WPID 2>/dev/null' EXIT
WID=$(wait_win '^Tavrin$' 30 "${WPID:-}") || fail "the main window did not appear"
client_origin
xdotool windowfocus "$WID"
want_pixel 880 100 "255 0 0" "the first tile"
want_pixel 1500 100 "0 255 0" "the second tile"

# Anything but this colour, within 10 s.
want_not_pixel() {
  local t=$SECONDS got
  while got=$(client_pixel "$1" "$2"); [ "$got" = "$3" ]; do
    ((SECONDS - t > 10)) && fail "${4:-pixel}: client pixel $1,$2 stays $3"
    sleep 0.1
  done
}

# F3: the Block Log window covers the second tile's top; F3 again closes it.
xdotool key F3
want_not_pixel 1500 100 "0 255 0" "the Block Log window over the second tile"
xdotool key F3
want_pixel 1500 100 "0 255 0" "the second tile once the Block Log is closed"
# F2: the Timings window covers the second tile's lower part.
xdotool key F2
want_not_pixel 1500 480 "0 255 0" "the Timings window over the second tile"
xdotool key F2
want_pixel 1500 480 "0 255 0" "the second tile once the Timings window is closed"
echo "F2 and F3 open and close their windows"

# Tab inside "Output Width" moves to "Output Height": what is typed next sets the height.
# The tiles become 900 x 200: the first reaches past the panel's right edge.
xdotool mousemove $((CX + 100)) $((CY + 40)) click 1
xdotool key ctrl+a
xdotool type 900
xdotool key Tab
want_not_pixel 100 100 "255 0 0" "the panel after a Tab inside a text field"
xdotool key ctrl+a
xdotool type 200
xdotool key Return
# The instance windows follow the block's path in width: the second tile's
# column is clear of them.
want_pixel 860 150 "255 0 0" "inside the first tile, 200 high"
want_pixel 1700 150 "0 255 0" "inside the second tile, 200 high"
want_pixel 1700 260 "0 0 0" "below the second tile, 200 high"
echo "Tab in a text field moved to the next field and left the panel showing"

# Tab with no text field: every panel window goes, and comes back.
xdotool mousemove $((CX + 1200)) $((CY + 700)) click 1
xdotool key Tab
want_pixel 100 100 "255 0 0" "the first tile where the panel was"
import -window root "$shots/view-hidden.png"
xdotool key Tab
want_not_pixel 100 100 "255 0 0" "the panel, shown again"
echo "Tab hides and shows the panel"

# A double-click on the second tile: that instance alone, filling the window.
xdotool mousemove $((CX + 1200)) $((CY + 100))
xdotool mousedown 1; sleep 0.05; xdotool mouseup 1; sleep 0.05; xdotool mousedown 1; sleep 0.05; xdotool mouseup 1
# 900 x 200 fitted to the window: its whole width, centred from top to bottom.
want_pixel 1850 530 "0 255 0" "the single view, far from the second tile"
want_pixel 100 530 "0 255 0" "the single view, where no tile reaches"
import -window root "$shots/view-single.png"
xdotool key Escape
want_pixel 1850 530 "0 0 0" "the empty area once Esc brought the tiles back"
want_pixel 860 100 "255 0 0" "the first tile again"
echo "a double-click shows one instance alone; Esc returns"

# Right-click the first tile: "Save Frame as PNG.." writes its 900 x 200 output.
png="$BUILD_DIR/view-frame.png"
xdotool mousemove $((CX + 860)) $((CY + 100)) click 3
want_not_pixel 880 112 "255 0 0" "the tile's menu"
save_frame_from_menu 880 112 "$png"
size=$(identify -format "%w %h" "$png")
[ "$size" = "900 200" ] || fail "the saved frame is $size, not the output size 900 200"
colour=$(convert "$png" -format "%[fx:int(255*p{450,100}.r)] %[fx:int(255*p{450,100}.g)] %[fx:int(255*p{450,100}.b)]" info:)
[ "$colour" = "255 0 0" ] || fail "the saved frame's pixel is $colour, not the tile's 255 0 0"
echo "Save Frame as PNG.. wrote the first instance's 900 x 200 output"

# View > "Tiles in Free Area": the tiles move into the part of the window no
# panel covers, so every pixel of both 900 x 200 tiles shows; kept in a
# session; off, the first tile is under the Properties window again.
tile_pixels() {  # how many client pixels have exactly the colour #RRGGBB
  import -window root "$shots/probe.png" 2>/dev/null
  eval "$(xdotool getwindowgeometry --shell "$WID")"
  REPLY=$(convert "$shots/probe.png" -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage -format %c histogram:info:- |
    awk -v c="#$1" 'index($0, c) { sub(":", "", $1); n += $1 } END { print n + 0 }')
}
tiles_shown_whole() {
  local t=$SECONDS
  while tile_pixels FF0000; red=$REPLY; tile_pixels 00FF00; [ "$red" != 180000 ] || [ "$REPLY" != 180000 ]; do
    ((SECONDS - t > 10)) && return 1
    sleep 0.2
  done
}
tiles_shown_whole && fail "both tiles were shown whole before the option was on"
xdotool windowfocus "$WID"
xdotool key alt+v Up Return
tiles_shown_whole || fail "with Tiles in Free Area on, the tiles show $red red and $REPLY green pixels, not 180000 each"
import -window root "$shots/view-tiles-free.png"
rm -f "$BUILD_DIR/view-tiles.tavrin"  # no "replace it?" question from an earlier run
save_session_through_menu "$BUILD_DIR/view-tiles.tavrin"
grep -q '"tilesInFreeArea": true' "$BUILD_DIR/view-tiles.tavrin" || fail "the session does not keep the tile layout"
xdotool key alt+v Up Return
t=$SECONDS
while tile_pixels FF0000; [ "$REPLY" -ge 180000 ]; do
  ((SECONDS - t > 10)) && fail "with the option off the first tile is still shown whole ($REPLY pixels)"
  sleep 0.2
done
echo "Tiles in Free Area shows every tile whole, is kept in the session, and off puts them back"

xdotool windowfocus "$WID"
exit_through_menu
echo "1 passed, 0 failed"
