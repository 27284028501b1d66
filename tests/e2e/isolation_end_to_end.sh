#!/usr/bin/env bash
# Block libraries run isolated (--isolate) in the real tavrin.exe: a crash in
# the block's process, the process killed from outside, Ctrl+R bringing the
# library back, and no tavrin-blockhost.exe left behind when Tavrin ends,
# through File > Exit or killed.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/e2e-lib.sh" "$@"
cd "$bin_dir" || exit 1
rm -f imgui.ini

good="$(win_path "$(pwd)/colour_field.qvbdll")"
crasher="$(win_path "$(pwd)/crasher.qvbdll")"
fault_rgb="115 13 13"  # the fault picture's colour
cyan_rgb="0 255 255"   # what the crashing block draws while it lives

start() {
  wine "$exe" "$@" >/dev/null 2>&1 </dev/null &
  WPID=$!
  trap 'kill $WPID 2>/dev/null; wineserver -k 2>/dev/null' EXIT
}

# Tile 0 (the healthy block, in Tavrin's process) at (880, 100); tile 1 (the
# isolated crasher) at (1500, 100).
wait_tile() {  # rgb what
  local t=$SECONDS
  until [ "$(client_pixel 1500 100)" = "$1" ]; do
    ((SECONDS - t > 60)) && fail "$2 (the tile is $(client_pixel 1500 100))"
    sleep 0.1
  done
}
healthy_animates() {
  local first t=$SECONDS
  first=$(client_pixel 880 100)
  until [ "$(client_pixel 880 100)" != "$first" ]; do
    ((SECONDS - t > 10)) && fail "the healthy block's tile stopped changing ($first)"
    sleep 0.1
  done
}

no_blockhosts || fail "tavrin-blockhost.exe was running before the test"

# --- A crash inside the block's process ---
log="$BUILD_DIR/isolation-block-log.txt"
rm -f "$log"
TAVRIN_CRASHER="MorvaneRenderFrameToRenderTarget:access:30" start --log "$(win_path "$log")" "$good" --isolate "$crasher"
WID=$(wait_win '^Tavrin$' 60 "${WPID:-}") || fail "the main window did not appear"
client_origin
wait_tile "$fault_rgb" "the crashed block's tile never showed the fault picture"
echo "the isolated block crashed: its tile shows the fault picture"
healthy_animates
echo "the block in Tavrin's own process still animates"
[ -z "$(blockhosts)" ] || fail "the crashed block's process is still running"
# Its log lines came through from its process, up to its last words.
grep -q "crasher.qvbdll  \[0 0\]  crasher.cpp:2  opening" "$log" || fail "the log lacks the open's line: $(cat "$log")"
grep -q "crasher.qvbdll  \[2 0\]  crasher.cpp:1  about to fault in MorvaneRenderFrameToRenderTarget" "$log" ||
  fail "the log lacks the line sent just before the crash: $(cat "$log")"
echo "the block's log lines reached Tavrin's log from its process"
import -window root "$shots/isolation-crash.png"
xdotool windowfocus "$WID"
exit_through_menu
echo "File > Exit after the crash: exit code 0"

# --- Killed from outside, then Ctrl+R ---
start "$good" --isolate "$crasher"
WID=$(wait_win '^Tavrin$' 60 "${WPID:-}") || fail "the main window did not appear"
client_origin
wait_tile "$cyan_rgb" "the isolated block never drew"
first=$(blockhosts)
[ "$(echo "$first" | wc -w)" -eq 1 ] || fail "one tavrin-blockhost.exe expected, found: $first"
kill -9 "$first"
wait_tile "$fault_rgb" "the tile of the block whose process was killed never showed the fault picture"
healthy_animates
echo "tavrin-blockhost.exe killed from outside: its library stopped, the other goes on"
xdotool windowfocus "$WID"
xdotool key ctrl+r
wait_tile "$cyan_rgb" "Ctrl+R did not bring the isolated block back"
second=$(blockhosts)
[ -n "$second" ] && [ "$second" != "$first" ] || fail "no new tavrin-blockhost.exe after Ctrl+R ($first, then $second)"
echo "Ctrl+R started the block's process again ($first, then $second) and it draws"
import -window root "$shots/isolation-reloaded.png"

# --- Tavrin killed: its block processes end with it ---
kill -9 "$WPID"
wait "$WPID" 2>/dev/null
no_blockhosts || fail "tavrin-blockhost.exe outlived a killed Tavrin: $(blockhosts)"
trap - EXIT
echo "Tavrin killed: no tavrin-blockhost.exe left"
echo "1 passed, 0 failed"
