#!/usr/bin/env bash
# Blocks in folders named in Cyrillic, in CJK and with "é" and blanks, loaded
# through the real tavrin.exe's command line and its open-file dialog; the
# message boxes name such paths as they were typed.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/e2e-lib.sh" "$@"
cd "$bin_dir" || exit 1
rm -f imgui.ini

work="$BUILD_DIR/any-path-work"
cyrillic="$work/Иван блоки"
cjk="$work/測試"
latin1="$work/Blöcke é"
rm -rf "$work" && mkdir -p "$cyrillic" "$cjk" "$latin1"
for folder in "$cyrillic" "$cjk" "$latin1"; do cp recorder.qvbdll "$folder/"; done
echo "this is not a block" >"$latin1/not a block.qvbdll"

# File > Open QVB.. with a path typed into the dialog.
open_through_dialog() {
  xdotool windowfocus "$WID"
  xdotool key alt+f Return
  wait_win '^Load Vornal Block$' >/dev/null || fail "File > Open QVB.. showed no dialog"
  type_checked "Load Vornal Block" "$1"
  xdotool key Return
}

missing="$(win_path "$cjk/missing.qvbdll")"
wine "$exe" "$(win_path "$cyrillic/recorder.qvbdll")" "$missing" >/dev/null 2>&1 </dev/null &
WPID=$!
trap 'kill $WPID 2>/dev/null' EXIT
expect_message_box "$missing" "The file does not exist."
WID=$(wait_win '^Tavrin$' 30 "${WPID:-}") || fail "the main window did not appear"
client_origin
want_pixel 880 100 "255 0 0" "the tile of the block from the Cyrillic folder"
echo "the command line loaded the block from $cyrillic"

open_through_dialog "$(win_path "$cjk/recorder.qvbdll")"
wait_gone '^Load Vornal Block$' || fail "the dialog did not close"
want_pixel 1500 100 "255 0 0" "the tile of the block from the CJK folder"
echo "the dialog loaded the block from $cjk"

open_through_dialog "$(win_path "$latin1/not a block.qvbdll")"
expect_message_box "$(win_path "$latin1/not a block.qvbdll")" "The file is not a Windows DLL."

open_through_dialog "$(win_path "$latin1/recorder.qvbdll")"
wait_gone '^Load Vornal Block$' || fail "the dialog did not close"
want_pixel 880 700 "255 0 0" "the tile of the block from the folder with \"é\""
echo "the dialog loaded the block from $latin1"
import -window root "$shots/any-path.png"

xdotool windowfocus "$WID"
exit_through_menu
echo "1 passed, 0 failed"
