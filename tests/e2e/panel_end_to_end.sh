#!/usr/bin/env bash
# Drives the Properties panel of the real tavrin.exe as a person would: the
# "Load Block.." button and its dialog, a colour editor dragged with the mouse,
# and a new "Output Width" typed in; checks what the block received and what
# its tile shows on screen. With TAVRIN_E2E_ISOLATED=1 the block is opened
# through File > "Open QVB Isolated.." and runs in a process of its own.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/e2e-lib.sh" "$@"

V="$BUILD_DIR/e2e-probe.txt"
rm -f "$V" "$V.tmp"
export TAVRIN_PROBE_FILE
TAVRIN_PROBE_FILE="$(win_path "$V")"

wine reg delete 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\ComDlg32\LastVisitedMRU' /f >/dev/null 2>&1
cd "$bin_dir" || exit 1
rm -f imgui.ini  # window positions from an earlier run would move the widgets
wine "$exe" >/dev/null 2>&1 </dev/null &
WPID=$!
trap 'kill $WPID 2>/dev/null' EXIT

WID=$(wait_win '^Tavrin$' 60 "${WPID:-}") || fail "the main window did not appear"
client_origin

isolated=${TAVRIN_E2E_ISOLATED:-0}
if ((isolated)); then
  no_blockhosts || fail "tavrin-blockhost.exe was running before the test"
  # File > "Open QVB Isolated.." is the second item.
  xdotool windowfocus "$WID"
  xdotool key alt+f Down Return
  wait_win '^Load Vornal Block$' >/dev/null || fail "File > Open QVB Isolated.. showed no dialog"
else
  # The "Properties" window sits at (10, 10): its rows start at (18, 37), 23 apart.
  # Without a block there are no frames to count yet, so the press and release
  # are spaced out and the click is tried again until the dialog shows.
  t=$SECONDS
  until xdotool search --onlyvisible --name '^Load Vornal Block$' >/dev/null 2>&1; do
    ((SECONDS - t > 30)) && fail "the Load Block.. button showed no dialog"
    at 50 92; sleep 0.3; xdotool mousedown 1; sleep 0.3; xdotool mouseup 1
    for _ in $(seq 20); do xdotool search --onlyvisible --name '^Load Vornal Block$' >/dev/null 2>&1 && break; sleep 0.1; done
  done
fi
sleep 0.5
xdotool type --delay 10 "$(win_path "$(pwd)/panel_probe.qvbdll")"
xdotool key Return
wait_gone '^Load Vornal Block$' || fail "the dialog did not close"
t=$SECONDS
until val frame; do ((SECONDS - t > 10)) && fail "the loaded block never rendered"; sleep 0.05; done
frames 5
want tint "0.500,0.500,0.500,1.000"
if ((isolated)); then
  [ "$(blockhosts | wc -w)" -eq 1 ] || fail "the block is not running in a tavrin-blockhost.exe of its own"
  echo "the block runs in tavrin-blockhost.exe ($(blockhosts))"
fi
want_pixel 600 400 "128 128 128" "the probe's tile before the edit"

# "Instance 0 Properties" opens 10 below the Properties window (which ends at
# y 235 with one library listed), at y 245: its rows start at (18, 272), and
# the colour editor's first field (red) is on the second row. Dragging it 50
# pixels to the right raises red from 128 to 178.
drag 25 298 75 5
want tint "0.698,0.502,0.502,1.000"
want_pixel 600 400 "178 128 128" "the tile after the colour edit"
echo "colour editor: the block got 0.698 and its tile turned (178,128,128)"

# A new "Output Width": the field selects its text when clicked.
click 100 46
xdotool type --delay 20 200
key Return
want_pixel 600 400 "0 0 0" "right of a 200-wide tile"
want_pixel 100 400 "178 128 128" "inside a 200-wide tile"
echo "output width 200: the tile shrank"
import -window root "$shots/panel.png"

exit_through_menu
if ((isolated)); then
  no_blockhosts || fail "tavrin-blockhost.exe outlived File > Exit"
  echo "File > Exit ended the block's process too"
fi
echo "1 passed, 0 failed"
