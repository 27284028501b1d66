#!/usr/bin/env bash
# Drives the real tavrin.exe's window through what people do with it: resize
# it, minimise and restore it, start it minimised from a shortcut, close it
# with its close box. Also checks the exported hybrid-graphics values and that
# a crashing program in this prefix ends instead of waiting on a dialog.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/e2e-lib.sh" "$@"
cd "$bin_dir" || exit 1
wine reg delete 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\ComDlg32\LastVisitedMRU' /f >/dev/null 2>&1
rm -f imgui.ini

# The hybrid-graphics drivers' two exported values.
for symbol in NvOptimusEnablement AmdPowerXpressRequestHighPerformance; do
  value=$(wine ./wintool.exe export-value "$exe" "$symbol" 2>&1 | tr -d '\r')
  [ "$value" = "1" ] || fail "$symbol: '$value', not 1"
done
echo "exports: NvOptimusEnablement and AmdPowerXpressRequestHighPerformance are 1"

# A crash ends the process instead of waiting on a dialog. (Wine 8 hands back
# the exception's code as the exit code most times, and now and then 0: the
# ending in time is what tells.)
ms; t0=$REPLY
timeout 60 wine ./wintool.exe crash >/dev/null 2>&1
code=$?
ms
[ "$code" -ne 124 ] || fail "a crashing program was still running after 60 s: a crash dialog waits"
echo "a crash ended the program in $((REPLY - t0)) ms (exit code $code)"

block="$(win_path "$(pwd)/recorder.qvbdll")"
load_block() {
  xdotool key alt+f Return
  wait_win '^Load Vornal Block$' >/dev/null || fail "File > Open QVB.. showed no dialog"
  sleep 0.5
  xdotool type --delay 10 "$block"
  xdotool key Return
  wait_gone '^Load Vornal Block$' || fail "the dialog did not close"
}
# Waits until the main window's X window is this wide.
wait_width() {
  local t=$SECONDS w
  while :; do
    w=$(xwininfo -id "$WID" 2>/dev/null | awk '/Width:/{print $2}')
    [ "$w" = "$1" ] && return 0
    ((SECONDS - t > 10)) && fail "the window is ${w:-gone} wide, not $1"
    sleep 0.05
  done
}
close_box() {  # Wine draws the caption itself; the close box is its rightmost button
  eval "$(xdotool getwindowgeometry --shell "$WID")"
  xdotool mousemove $((X + WIDTH - 14)) $((Y + 13))
  sleep 0.2; xdotool mousedown 1; sleep 0.2; xdotool mouseup 1
}

# --- Resizing, minimising and restoring a running Tavrin ---
wine "$exe" >/dev/null 2>&1 </dev/null &
WPID=$!
trap 'kill $WPID 2>/dev/null' EXIT
WID=$(wait_win '^Tavrin$' 60 "${WPID:-}") || fail "the main window did not appear"
xdotool windowfocus "$WID"
client_origin
load_block
load_block
want_pixel 1200 400 "0 255 0" "the second tile at the start"

# Narrower than the two tiles: the back buffer follows, so the tiles keep
# their size (956 wide) and the second is cut at the window's edge, instead of
# the whole picture being squeezed into the window.
xdotool windowsize "$WID" 1000 700
wait_width 1000
want_pixel 940 400 "255 0 0" "the first tile's right end in a 1000-wide window"
want_pixel 980 400 "0 255 0" "the second tile's cut start in a 1000-wide window"
want_pixel 500 600 "0 0 0" "below the tiles in a 1000-wide window"
import -window root "$shots/window-narrow.png"
xdotool windowsize "$WID" 1920 1110
wait_width 1920
want_pixel 1200 400 "0 255 0" "the second tile after widening again"
echo "resize: the back buffer and the tiles followed the window"

wine ./wintool.exe syscommand Tavrin minimise || fail "no window to minimise"
wait_width 160
wine ./wintool.exe syscommand Tavrin restore || fail "no window to restore"
wait_width 1920
want_pixel 1200 400 "0 255 0" "the second tile after minimise and restore"
want_pixel 400 400 "255 0 0" "the first tile after minimise and restore"
echo "minimise and restore: the tiles came back"
exit_through_menu

# --- Started minimised, as from a shortcut set to run minimised ---
wine ./wintool.exe launch-minimised "$exe" >/dev/null 2>&1 </dev/null &
LPID=$!
trap 'kill $LPID 2>/dev/null; wineserver -k' EXIT
WID=$(wait_win '^Tavrin$' 60) || fail "the minimised window did not appear"
wait_width 160
wine ./wintool.exe syscommand Tavrin restore || fail "no window to restore"
wait_width 1920
xdotool windowfocus "$WID"
client_origin
load_block
want_pixel 400 400 "255 0 0" "the tile of a Tavrin started minimised"
import -window root "$shots/window-started-minimised.png"
echo "started minimised: restored, loaded a block, and its tile shows"

close_box
wait_exit $LPID
code=$?
trap - EXIT
[ "$code" -eq 0 ] || fail "exit code $code after the close box"
echo "the close box ended Tavrin with exit code 0"
echo "1 passed, 0 failed"
