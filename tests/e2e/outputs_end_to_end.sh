#!/usr/bin/env bash
# Output windows through the real tavrin.exe, on an X display of two screens
# joined by Xinerama (RandR off), where Wine reports two monitors, 1920 x
# 1080 and 1280 x 720, both at 0, 0. A session asks for instance 1 pixel for
# pixel on monitor 2 and a test card on a monitor 3 that is not there: its
# message says so and the card covers the primary, until a click and Esc
# close it. The output is a borderless 1280 x 720 window whose pixels are the
# instance's output at 1:1 (centred, black around) and, chosen in View >
# Outputs, at fit (scaled to the whole monitor), checked against the frame
# "Save Frame as PNG.." writes. The test card's grid lines fall on the pixels
# worked out for 1280 x 720, and its frame counter runs on while the main
# window is minimised; --output with a monitor that is no number is refused
# with why. The device is lost in the 30th frame (as in the
# device-loss test): every check after it is of swap chains made anew.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/e2e-lib.sh" "$@"
cd "$bin_dir" || exit 1
rm -f imgui.ini
work="$BUILD_DIR/outputs-work"
rm -rf "$work" && mkdir -p "$work"

# A prefix and a display of the test's own: Wine lists the monitors of the
# display its server started on.
export WINEPREFIX="$work/prefix"
wine_prepare_prefix
for n in $(seq 140 189); do [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break; done
Xvfb ":$n" -r +xinerama -extension RANDR -screen 0 1920x1080x24 -screen 1 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=":$n"
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done
cleanup() { kill $WPID 2>/dev/null; wineserver -k >/dev/null 2>&1; kill $xvfb 2>/dev/null; }
WPID=
trap cleanup EXIT

count="$work/frames.txt"
V="$work/values.txt"
val() { [ "$1" = frame ] && REPLY=$(cat "$count" 2>/dev/null) && [ -n "$REPLY" ]; }
cat >"$work/show.tavrin" <<JSON
{ "tavrinSession": 1, "outputWidth": 640, "outputHeight": 360,
  "blocks": [ { "path": "$(win_path "$(pwd)/colour_field.qvbdll" | sed 's/\\/\\\\/g')", "instances": [ {} ] },
              { "path": "$(win_path "$(pwd)/demo_scene.qvbdll" | sed 's/\\/\\\\/g')", "instances": [ {} ] } ],
  "outputs": [ { "show": 1, "monitor": 2, "fit": "1:1" }, { "show": "testcard", "monitor": 3 } ] }
JSON
TAVRIN_TEST_DEVICE_LOSS=89 wine "$exe" --frame-count "$(win_path "$count")" "$(win_path "$work/show.tavrin")" >/dev/null 2>&1 </dev/null &
WPID=$!
WID=$(wait_win '^Tavrin$' 60 "${WPID:-}") || fail "the main window did not appear"
client_origin
expect_message_box "Output 2: there is no monitor 3; it shows on monitor 1 (the primary)."

# --- the windows -------------------------------------------------------------
# A click gives a window the keyboard once Wine has taken it: waited for, as a person would look.
focus_on() {
  local t=$SECONDS
  xdotool mousemove "$2" "$3" click 1
  until [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; do
    ((SECONDS - t > 15)) && fail "a click at $2, $3 did not give window $1 the keyboard"
    sleep 0.05
  done
  frames 5
}
geometry() { xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'; }
out1=$(wait_win '^Tavrin Output 1$' 20) || fail "output 1 did not appear"
card=$(wait_win '^Tavrin Output 2$' 20) || fail "output 2 (the test card) did not appear"
[ "$(geometry "$out1")" = "0 0 1280 720" ] || fail "output 1 is at $(geometry "$out1"), not 0 0 1280 720 (monitor 2)"
[ "$(geometry "$card")" = "0 0 1920 1080" ] || fail "the test card is at $(geometry "$card"), not on the primary"
echo "a borderless 1280 x 720 window on monitor 2, and the card of the missing monitor 3 on the primary"
# The libraries come back from copies once the device is lost (none is copied before).
copies="$WINEPREFIX/drive_c/users/$(id -un)/Temp/Tavrin"
t=$SECONDS
until [ "$(find "$copies" -name '*.qvbdll' 2>/dev/null | wc -l)" -ge 2 ]; do
  ((SECONDS - t > 60)) && fail "the device was not lost and made again"
  sleep 0.2
done
echo "the device was lost and made again with the outputs open"

# Closed by a click on it and Esc. The main window, activated after the
# message box, stands over both outputs but for the strip above it (y < 30).
focus_on "$card" 1700 10
xdotool key Escape
wait_gone '^Tavrin Output 2$' 10 || fail "Esc on the test card did not close it"
echo "a click on the card and Esc closed it"

# --- the instance at 1:1 and at fit ---------------------------------------------
# Back to the main window (right of monitor 2's output), paused: one picture to compare.
focus_on "$WID" 1700 900
xdotool key space
frames 10
# A click on the output's strip above the main window brings it to the front.
raise_output() { focus_on "$out1" 640 10; }
raise_output
crop_output() { import -window root "$work/screen.png"; convert "$work/screen.png" -crop 1280x720+0+0 +repage "$work/$1.png"; }
crop_output one-to-one
frames 10
crop_output one-to-one-again
[ "$(compare -metric AE "$work/one-to-one.png" "$work/one-to-one-again.png" null: 2>&1)" = 0 ] ||
  fail "the paused output still changes"
# F11 pressed on the output (which has the keyboard since the click) opens
# View > Outputs as on the main window; then the main window again, for the
# Outputs window's widgets (right of the output).
key F11
frames 10
main_front() { focus_on "$WID" 1700 900; }
main_front
# Its title and the monitor lines: white text where the main window shows
# nothing. Tavrin takes one message a frame: on a busy machine the key and
# the focus changes may still be on their way.
t=$SECONDS
until import -window root "$work/outputs-window.png"
  text=$(convert "$work/outputs-window.png" -crop 600x60+1290+135 +repage -fill black +opaque white -fill white -opaque white \
    -format "%[fx:int(mean*w*h)]" info:)
  ((text > 100)); do
  ((SECONDS - t > 15)) && fail "F11 on the output did not open View > Outputs ($text white pixels; see $work/outputs-window.png)"
  sleep 0.2
done
echo "F11 on the focused output opened View > Outputs"
# The Outputs window stands at the right: output 1's fit list, then its "Fit".
click 1741 174
frames 5
click 1722 198
frames 10
raise_output
crop_output fit

# "Save Frame as PNG.." of the second tile (instance 1, 640 x 360 from the left of the first row).
main_front
png="$work/frame.png"
xdotool mousemove $((CX + 960)) $((CY + 180)) click 3
frames 5
save_frame_from_menu 980 192 "$png"
[ "$(identify -format "%w %h" "$png")" = "640 360" ] || fail "the saved frame is not 640 x 360"
convert "$png" -alpha off "$work/frame-rgb.png"
# 1:1: the frame's every pixel at 320, 180 of the monitor, black around it.
convert "$work/one-to-one.png" -crop 640x360+320+180 +repage "$work/one-to-one-middle.png"
differ=$(compare -metric AE "$work/frame-rgb.png" "$work/one-to-one-middle.png" null: 2>&1)
[ "$differ" = 0 ] || fail "at 1:1 $differ pixels of the output differ from the saved frame"
black=$(convert "$work/one-to-one.png" -fill white -draw "rectangle 320,180 959,539" -fill white +opaque black \
  -format "%[fx:int((1-mean)*w*h+0.5)]" info:)
[ "$black" = $((1280 * 720 - 640 * 360)) ] || fail "at 1:1 only $black pixels around the picture are black"
echo "1:1: the saved frame's 640 x 360 pixels exactly, centred on the 1280 x 720 monitor, black around"
# Fit: twice the size, as a linear (triangle) scaling makes it, within rounding.
convert "$work/frame-rgb.png" -filter Triangle -resize 1280x720! "$work/frame-scaled.png"
rmse=$(compare -metric RMSE "$work/frame-scaled.png" "$work/fit.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/')
python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) < 0.01 else 1)" "$rmse" ||
  fail "at fit the output is not the frame scaled to 1280 x 720 (RMSE $rmse)"
echo "fit: the saved frame scaled to the whole 1280 x 720 (RMSE $rmse of full scale)"

# --- the test card on monitor 2 ------------------------------------------------
click 1441 174
frames 5
click 1406 249
frames 10
raise_output
import -window root "$work/card.png"
# The test card on the primary: its grid where 1920 x 1080 puts it, the counter running.
frames 10 || fail "no frames"
import -window root "$work/card.png"
# Line k of n at round(k * (size - 1) / n): white on the line, black beside it, in a black row.
python3 - "$work/card.png" 1280 720 <<'PY' || fail "the test card's grid is not where it should be (see $work/card.png)"
import subprocess, sys
path, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
raw = subprocess.run(["convert", path, "-crop", "%dx%d+0+0" % (w, h), "+repage", "-depth", "8", "rgb:-"],
                     capture_output=True, check=True).stdout
px = lambda x, y: raw[(y * w + x) * 3:(y * w + x) * 3 + 3]
white, black = b"\xff\xff\xff", b"\x00\x00\x00"
row = round(0.5 * (h - 1) / 9)        # halfway between the first two row lines, above the text and bars
col = round(15.5 * (w - 1) / 16)   # in the last, black colour bar
bad = []
for k in range(17):
    x = round(k * (w - 1) / 16)
    if px(x, row) != white: bad.append("column line %d at x %d" % (k, x))
    for n in (x - 1, x + 1):
        if 0 <= n < w and px(n, row) != black: bad.append("beside column line %d at x %d" % (k, n))
for k in range(10):
    y = round(k * (h - 1) / 9)
    if px(col, y) != white: bad.append("row line %d at y %d" % (k, y))
    for n in (y - 1, y + 1):
        # Above the bottom line runs the band of the moving marker and counter.
        if 0 <= n < h - 1 - h // 18 and px(col, n) != black: bad.append("beside row line %d at y %d" % (k, n))
if bad: print("\n".join(bad[:8]))
sys.exit(1 if bad else 0)
PY
echo "the test card's grid lines fall on round(k x 1279 / 16) and round(k x 719 / 9) of monitor 2"


# Minimised, the main window still drives the outputs: the card's marker moves on.
wine ./wintool.exe syscommand Tavrin minimise
frames 10 || fail "the frames stopped with the main window minimised"
band() { import -window root "$work/screen.png"; convert "$work/screen.png" -crop 1280x40+0+679 +repage "$work/$1.png"; }
band minimised-a
frames 10 || fail "the frames stopped with the main window minimised"
band minimised-b
[ "$(compare -metric AE "$work/minimised-a.png" "$work/minimised-b.png" null: 2>&1)" != 0 ] ||
  fail "the test card's marker and counter stood still with the main window minimised"
wine ./wintool.exe syscommand Tavrin restore
frames 10
echo "with the main window minimised the card's marker and counter move on"

# The Outputs window's Close, then the session keeps no output.
main_front
click 1821 174
wait_gone '^Tavrin Output 1$' 10 || fail "Close in the Outputs window left the output"
echo "Close in the Outputs window closed the output"
exit_through_menu
trap cleanup EXIT

# An output the command line cannot read is said, and Tavrin starts without it.
wine "$exe" --output 0@two >/dev/null 2>&1 </dev/null &
WPID=$!
expect_message_box "--output takes WHAT@MONITOR"
WID=$(wait_win '^Tavrin$' 60 "${WPID:-}") || fail "the main window did not appear after the message"
client_origin
xdotool search --onlyvisible --name '^Tavrin Output' >/dev/null 2>&1 && fail "an output opened from --output 0@two"
exit_through_menu
cleanup
echo "10 passed, 0 failed"
