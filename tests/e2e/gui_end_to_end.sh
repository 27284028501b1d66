#!/usr/bin/env bash
# Drives the real tavrin.exe as a person would: File > Open QVB.., the
# open-file dialog, the tiles on screen, the About box and File > Exit.
# Needs DISPLAY and the Wine prefix the test command prepares.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/e2e-lib.sh" "$@"

wine reg delete 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\ComDlg32\LastVisitedMRU' /f >/dev/null 2>&1
cd "$bin_dir" || exit 1
wine "$exe" >/dev/null 2>&1 </dev/null &
WPID=$!
trap 'kill $WPID 2>/dev/null' EXIT

WID=$(wait_win '^Tavrin$' 60 "${WPID:-}") || fail "the main window did not appear"
xdotool windowfocus "$WID"
expect_colour "#000000" 0.5 "empty"

block="$(win_path "$(cd "$bin_dir" && pwd)/recorder.qvbdll")"

# File > Open QVB.. by its keys, again should they reach the window before
# it has the keyboard back from the last dialog (a loaded machine): its
# dialog within 30 s, or fail with $1.
open_load_dialog() {
  local t=$SECONDS
  until xdotool search --onlyvisible --name '^Load Vornal Block$' >/dev/null 2>&1; do
    echo "foreground: '$(wine ./wintool.exe foreground 2>/dev/null | tr -d '\r')', X focus $(xdotool getwindowfocus 2>/dev/null) (main $WID)"
    ((SECONDS - t > 30)) && fail "$1"
    xdotool windowfocus "$WID" 2>/dev/null
    xdotool key alt+f Return
    wait_win '^Load Vornal Block$' 5 >/dev/null && break
  done
}

# A cancelled dialog changes nothing. Escape once its file name field is
# there, and again if the dialog took the first one before it was ready.
open_load_dialog "File > Open QVB.. showed no dialog"
t=$SECONDS
until wine ./wintool.exe edit-text "Load Vornal Block" >/dev/null 2>&1; do
  ((SECONDS - t > 10)) && fail "the dialog showed no file name field"
  sleep 0.1
done
for _ in 1 2 3; do
  xdotool key Escape
  wait_gone '^Load Vornal Block$' 3 && break
done
xdotool search --onlyvisible --name '^Load Vornal Block$' >/dev/null 2>&1 && fail "the cancelled dialog stayed"
share=$(colour_share "#FF0000" cancelled)
[ "$share" = "0" ] || fail "a cancelled dialog loaded something ($share red)"

# A file that is no block: the menu says why, as the command line does.
echo "this is not a block" > "$BUILD_DIR/gui-not-a-block.qvbdll"
open_load_dialog "no open-file dialog"
type_checked "Load Vornal Block" "$(win_path "$BUILD_DIR/gui-not-a-block.qvbdll")"
xdotool key Return
expect_message_box "gui-not-a-block.qvbdll" "The file is not a Windows DLL."

# Load the block: its first instance paints the top-left tile red.
open_load_dialog "no open-file dialog"
type_checked "Load Vornal Block" "$block"
xdotool key Return
wait_gone '^Load Vornal Block$' || fail "the dialog did not close after choosing $block"
expect_colour "#FF0000" 0.10 "one-tile"

# The same file again: a second instance, green, in the top-right tile.
open_load_dialog "no open-file dialog the second time"
type_checked "Load Vornal Block" "$block"
xdotool key Return
wait_gone '^Load Vornal Block$' || fail "the dialog did not close the second time"
expect_colour "#00FF00" 0.15 "two-tiles"
# The panel covers part of it, more when the instance windows are wide: their
# width follows the block's path.
expect_colour "#FF0000" 0.05 "two-tiles"
# Instance 0 on the left, instance 1 on the right, nothing below them; each
# point right of the Properties window and above the instance windows, which
# no path length moves.
expect_pixel 0.46 0.09 "srgb(255,0,0)" two-tiles
expect_pixel 0.78 0.09 "srgb(0,255,0)" two-tiles
expect_pixel 0.9 0.8 "srgb(0,0,0)" two-tiles

# Both accelerators open the About box; Escape and Return close it.
xdotool key alt+question
wait_win '^About Tavrin$' >/dev/null || fail "Alt+? did not open the About box"
xdotool key Escape
wait_gone '^About Tavrin$' || fail "Escape did not close the About box"
xdotool key alt+slash
wait_win '^About Tavrin$' >/dev/null || fail "Alt+/ did not open the About box"
xdotool key Return
wait_gone '^About Tavrin$' || fail "Return did not close the About box"

# File > Exit ends the process cleanly.
exit_through_menu
echo "1 passed, 0 failed"
