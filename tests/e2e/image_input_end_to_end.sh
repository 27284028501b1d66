#!/usr/bin/env bash
# An image input fed a picture through the real tavrin.exe: "Image file" is
# chosen in the instance window's Source list, the picture picked in the
# dialog, and the recording block (told to sample its input and paint its
# tile with the first pixel) shows the picture's colour; Ctrl+Z takes the
# pick back and Ctrl+Y gives it again; the session saved
# with File > "Save Session.." brings it back when Tavrin opens it again.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/e2e-lib.sh" "$@"
cd "$bin_dir" || exit 1
rm -f imgui.ini
wine reg delete 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\ComDlg32\LastVisitedMRU' /f >/dev/null 2>&1

work="$BUILD_DIR/image-input-work"
rm -rf "$work" && mkdir -p "$work"
convert -size 64x32 xc:'rgb(255,0,255)' "$work/magenta.png" || fail "ImageMagick could not make the picture"
printf 'property\tportal\timage\t\t-\t0\t-\ntext\tsample-image\tportal:0,0;63,31\ntext\tpaint-sampled\t1\n' >"$work/setup.txt"
export TAVRIN_RECORDER_SETUP TAVRIN_RECORDER_LOG
TAVRIN_RECORDER_SETUP="$(win_path "$work/setup.txt")"
log="$work/calls.txt"
TAVRIN_RECORDER_LOG="$(win_path "$log")"
magenta="255 0 255"

# The recorder's own log counts the frames the clicks wait on.
val() { [ "$1" = frame ] && logged_frames; }
start() { start_logged "$@"; }
# Waits until the block logs the picture's pixels from its input and its tile shows them.
wait_picture() {
  local t=$SECONDS
  until grep -q '^image portal size 64 x 32$' "$log" && grep -q '^image portal 63,31 FFFF00FF$' "$log"; do
    ((SECONDS - t > 20)) && fail "$1: the block never saw the picture: $(grep '^image portal' "$log" | tail -3)"
    sleep 0.1
  done
  want_pixel 880 100 "$magenta" "$1: the tile"
}

start "$(win_path "$(pwd)/recorder.qvbdll")"
# Before: the test colour, the host's image at the window's size.
grep -q '^image portal size ' "$log" || fail "the block sampled nothing from its input"
grep -q '^image portal 0,0 FFFF00FF$' "$log" && fail "the input had the picture before it was chosen"
# The instance window sits under the Properties window: its Source list at
# (146, 333); the list's third entry, "Image file", at (76, 390); then the
# "Choose.." button at (71, 356).
click 146 333
click 76 390
choose_file_with 71 356 "Choose a Picture" "$work/magenta.png"
wait_picture "chosen in the window"
import -window root "$shots/image-input.png"
echo "Image file, picked in the dialog: the block samples the picture and its tile shows it"

# The pick is an undo step: Ctrl+Z gives the input its earlier source, Ctrl+Y the picture again.
latest_sample() { REPLY=$(grep '^image portal 0,0 ' "$log" | tail -1 | cut -d' ' -f4); }
xdotool windowfocus "$WID"
tap ctrl+z
t=$SECONDS
until latest_sample && [ -n "$REPLY" ] && [ "$REPLY" != FFFF00FF ]; do
  ((SECONDS - t > 20)) && fail "Ctrl+Z left the picture in the input"
  sleep 0.1
done
tap ctrl+y
t=$SECONDS
until latest_sample && [ "$REPLY" = FFFF00FF ]; do
  ((SECONDS - t > 20)) && fail "Ctrl+Y did not give the input its picture again (it samples $REPLY)"
  sleep 0.1
done
echo "Ctrl+Z takes the picked picture back, Ctrl+Y gives it again"

saved="$work/saved.tavrin"
save_session_through_menu "$saved"
python3 - "$saved" <<'PY' || fail "the saved session does not hold the image input: $(cat "$saved")"
import json, sys
images = json.load(open(sys.argv[1]))["blocks"][0]["instances"][0]["images"]
assert images[0]["property"] == "portal" and images[0]["source"] == "file", images
assert images[0]["path"].endswith("magenta.png"), images
PY
echo "the saved session holds the image input"
exit_through_menu

start "$(win_path "$saved")"
wait_picture "the session opened again"
echo "the session opened again: the picture is back"
exit_through_menu
echo "4 passed, 0 failed"
