#!/usr/bin/env bash
# Starts the real tavrin.exe with block paths on its command line: a good
# block, a missing file, a file that is no block, and the good block again.
# Each bad path is named in a message box; the good ones load in order.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/e2e-lib.sh" "$@"
cd "$bin_dir" || exit 1
rm -f imgui.ini

good="$(win_path "$(pwd)/recorder.qvbdll")"
missing="$(win_path "$BUILD_DIR/no-such-block.qvbdll")"
echo "this is not a block" > "$BUILD_DIR/not-a-block.qvbdll"
not_block="$(win_path "$BUILD_DIR/not-a-block.qvbdll")"

# An option Tavrin does not know is no block path: the usage on the console and exit 2, nothing loaded.
wine "$exe" --genlock house "$good" >"$BUILD_DIR/unknown-option.txt" 2>&1 </dev/null
rc=$?
((rc == 2)) || fail "an unknown option ended with $rc"
grep -q 'Tavrin does not know the option --genlock\.' "$BUILD_DIR/unknown-option.txt" || fail "the unknown option was not named: $(cat "$BUILD_DIR/unknown-option.txt")"
grep -q '^Usage: tavrin.exe' "$BUILD_DIR/unknown-option.txt" || fail "no usage for an unknown option"
echo "an unknown option gets the usage and exit 2"

wine "$exe" "$good" "$missing" "$not_block" "$good" >/dev/null 2>&1 </dev/null &
WPID=$!
trap 'kill $WPID 2>/dev/null' EXIT
expect_message_box "$missing" "The file does not exist."
expect_message_box "$not_block" "The file is not a Windows DLL."

WID=$(wait_win '^Tavrin$' 30 "${WPID:-}") || fail "the main window did not appear"
client_origin
# Both good loads made instances of the one block, in order: red, then green.
want_pixel 400 400 "255 0 0" "the first block's tile"
want_pixel 1400 400 "0 255 0" "the second block's tile"
import -window root "$shots/cmdline.png"
echo "the two good paths loaded, in order"

xdotool windowfocus "$WID"
exit_through_menu
echo "2 passed, 0 failed"
