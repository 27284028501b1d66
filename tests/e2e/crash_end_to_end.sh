#!/usr/bin/env bash
# A block that crashes, hangs or faults on its own thread, next to a healthy
# block, in the real tavrin.exe started from the command line. The crashing
# test block is told how to fail through TAVRIN_CRASHER.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/e2e-lib.sh" "$@"
cd "$bin_dir" || exit 1
rm -f imgui.ini

good="$(win_path "$(pwd)/colour_field.qvbdll")"
crasher="$(win_path "$(pwd)/crasher.qvbdll")"
dumps="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Tavrin/CrashDumps"
fault_rgb="115 13 13"  # the fault picture's colour

# Tile 0 (the healthy block) at (880, 100), right of the Properties window;
# tile 1 (the crasher) at (1500, 100). No panel window reaches either point,
# whatever the length of the block paths.
start() {
  # Runs that crash or are ended leave their set-up behind: each start gets an
  # autosave folder of its own, so no offer to restore comes up.
  TAVRIN_AUTOSAVE_DIR="$(win_path "$(mktemp -d)")" wine "$exe" "$@" >/dev/null 2>&1 </dev/null &
  WPID=$!
  trap 'kill $WPID 2>/dev/null' EXIT
}

# The main window, then the crashed block's tile showing the fault picture.
wait_fault_picture() {
  WID=$(wait_win '^Tavrin$' 60 "${WPID:-}") || fail "$1the main window did not appear"
  client_origin
  local t=$SECONDS
  until [ "$(client_pixel 1500 100)" = "$fault_rgb" ]; do
    ((SECONDS - t > 60)) && fail "$1the crashed block's tile never showed the fault picture ($(client_pixel 1500 100))"
    sleep 0.2
  done
}

# --- A crash in render: the healthy tile goes on, the crashed one stops ---
touch "$shots/crash-start-stamp"
log="$BUILD_DIR/crash-block-log.txt"
rm -f "$log"
TAVRIN_CRASHER="MorvaneRenderFrameToRenderTarget:access:30" start --log "$(win_path "$log")" "$good" "$crasher"
wait_fault_picture ""
echo "the crashed block's tile shows the fault picture"
first=$(client_pixel 880 100)
t=$SECONDS
until [ "$(client_pixel 880 100)" != "$first" ]; do
  ((SECONDS - t > 10)) && fail "the healthy block's tile stopped changing after the crash (stays $first)"
  sleep 0.1
done
echo "the healthy block's tile still animates ($first, then $(client_pixel 880 100))"
import -window root "$shots/crash.png"
# The dump is written from copies beside the frames that follow the fault.
t=$SECONDS
until dump=$(find "$dumps" -name 'crasher.qvbdll-*.dmp' -newer "$shots/crash-start-stamp" 2>/dev/null | head -1) &&
  [ -n "$dump" ] && [ -s "$dump" ]; do
  ((SECONDS - t > 30)) && fail "no minidump of the crash in $dumps"
  sleep 0.2
done
echo "minidump: $dump"
# --log kept what the block said while it opened, and its last words.
grep -q "crasher.qvbdll  \[0 0\]  crasher.cpp:2  opening" "$log" || fail "the block log file lacks the open's line: $(cat "$log")"
grep -q "crasher.qvbdll  \[2 0\]  crasher.cpp:1  about to fault in MorvaneRenderFrameToRenderTarget" "$log" ||
  fail "the block log file lacks the line sent just before the crash: $(cat "$log")"
echo "the --log file has the block's lines up to the crash"
# The Properties window grew by the Stopped line and its "Unload Library" went
# under the instance windows; the crashed instance's own window has one below
# its fault line: the lowest button where the instance windows' rows start.
lowest_button() {
  import -window root "$shots/probe.png" 2>/dev/null
  convert "$shots/probe.png" -crop "1x1200+$((CX + 24))+$CY" +repage -depth 8 txt:- | python3 -c '
import re, sys
rows = [int(m.group(1)) for m in (re.match(r"0,(\d+): \((\d+),(\d+),(\d+)", l) for l in sys.stdin) if m
        and 28 <= int(m.group(2)) <= 45 and 60 <= int(m.group(3)) <= 80 and 100 <= int(m.group(4)) <= 125]
print(rows[-1] - 4 if rows else "")'
}
# The windows settle over a few frames once the fault line is in (a loaded
# machine draws them slowly): the button is looked for again before each
# click, and clicked only where two looks agree. A click that lands on a
# window's title bar folds it; the next look finds that bar and opens it again.
t=$SECONDS
until [ "$(client_pixel 1500 100)" = "0 0 0" ]; do
  ((SECONDS - t > 40)) && fail "clicking the instance window's Unload Library (at 24, ${y:-none}) did not take the crashed block away"
  y=$(lowest_button)
  [ -n "$y" ] || continue
  sleep 0.3
  [ "$(lowest_button)" = "$y" ] || continue
  xdotool mousemove $((CX + 24)) $((CY + y))
  sleep 0.1; xdotool mousedown 1; sleep 0.1; xdotool mouseup 1
  pixel_turns 1500 100 is "0 0 0" 3 || true
done
import -window root "$shots/crash-unloaded.png"
echo "the crashed instance's window's Unload Library took the block away"
xdotool windowfocus "$WID"
exit_through_menu
echo "File > Exit after a crash: exit code 0"

# --- --no-dumps: the crash stops the block as before, and no minidump is written ---
touch "$shots/crash-no-dumps-stamp"
TAVRIN_CRASHER="MorvaneRenderFrameToRenderTarget:access:10" start --no-dumps "$good" "$crasher"
wait_fault_picture "--no-dumps: "
[ -z "$(find "$dumps" -name 'crasher.qvbdll-*.dmp' -newer "$shots/crash-no-dumps-stamp" 2>/dev/null)" ] ||
  fail "--no-dumps: a minidump was written"
echo "--no-dumps: the crash stopped the block and wrote no minidump"
xdotool windowfocus "$WID"
exit_through_menu

# --- --no-guard: the crash ends Tavrin with the exception's code, as without a guard ---
TAVRIN_CRASHER="MorvaneRenderFrameToRenderTarget:access:10" start --no-guard "$good" "$crasher"
t=$SECONDS
while kill -0 "$WPID" 2>/dev/null; do ((SECONDS - t > 60)) && fail "--no-guard: Tavrin outlived the crash"; sleep 0.2; done
wait "$WPID"
code=$?
trap - EXIT
[ "$code" -ne 0 ] || fail "--no-guard: a crash ended Tavrin with exit code 0"
echo "--no-guard: the crash ended Tavrin (exit code $code)"

# --- Faults Tavrin cannot take back: it names the block and ends with code 3 ---
for kind in thread wait; do
  TAVRIN_CRASHER="MorvaneRenderFrameToRenderTarget:$kind:10" start --hang-limit 1 "$good" "$crasher"
  text=$(box_text 60) || {
    # What the screen held, so a failure here can be explained.
    import -window root "$shots/crash-$kind-no-box.png" 2>/dev/null
    fail "$kind: no message box (windows: $(xdotool search --name . getwindowname %@ 2>/dev/null | sort | uniq -c | tr '\n' ';'); tavrin.exe $(kill -0 "$WPID" 2>/dev/null && echo runs || echo has ended))"
  }
  [[ "$text" == *"crasher.qvbdll"* ]] || fail "$kind: the message box does not name the block: $text"
  echo "$kind: ${text//$'\n'/ }"
  import -window root "$shots/crash-$kind-box.png"
  xdotool key Return
  wait_exit "$WPID"
  code=$?
  trap - EXIT
  [ "$code" -eq 3 ] || fail "$kind: exit code $code, not 3"
done
echo "1 passed, 0 failed"
