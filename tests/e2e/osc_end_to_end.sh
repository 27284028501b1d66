#!/usr/bin/env bash
# OSC through the real tavrin.exe from an independent sender, every packet
# kept on this machine: the script runs itself again inside a private network
# namespace that has only the loopback interface, with Wine's server started
# in there too. "Copy OSC Address" gives a row's address; liblo's oscsend
# sends to the port the OSC window (F6) starts
# listening on; the recording block receives exactly the values sent (kept in
# range), a list entry and a layer chosen by name, a text; the transport
# pauses and jumps; an unknown address changes nothing; --osc listens from
# the start; and a port held elsewhere or no port at all is said in a message.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/private-network.sh" "$@"
source "$(dirname "${BASH_SOURCE[0]}")/e2e-lib.sh" "$@"
command -v oscsend >/dev/null 2>&1 || fail "the program 'oscsend' is not installed (run scripts/install-deps.sh)"
cd "$bin_dir" || exit 1
rm -f imgui.ini

work="$BUILD_DIR/osc-work"
rm -rf "$work" && mkdir -p "$work"
use_recorder "${recorder_kinds[@]}"
block="$(win_path "$(pwd)/recorder.qvbdll")"

MARK=0
mark() { MARK=$(wc -l <"$log"); }
# Sends one message (oscsend's own arguments), then waits until the block is
# handed the call LINE (a fixed string) after the mark.
send_expect() {
  local line=$1 t=$SECONDS
  shift
  mark
  oscsend localhost "$PORT" "$@" || fail "oscsend could not send $*"
  until tail -n +"$((MARK + 1))" "$log" | grep -qF -- "$line"; do
    ((SECONDS - t > 15)) && fail "after OSC $*, the block was never handed: $line"
    sleep 0.05
  done
  echo "OSC $* reached the block as: $line"
}

# --- the OSC window starts listening -------------------------------------------
start_logged "$block"
xdotool windowfocus "$WID"
key F6
frames 5
PORT=9000  # the window's port
# Its Start button, beside the port field (the window opens at 440, 164).
t=$SECONDS
until ss -Hlun "sport = :$PORT" | grep -q .; do
  ((SECONDS - t > 20)) && fail "the OSC window's Start never opened UDP port $PORT"
  click 821 236
  sleep 0.3
done
echo "the OSC window's Start listens on UDP port $PORT"

# The level's row (the instance window's fourth) > "Copy OSC Address" (its menu's first item).
at 126 380; frames; xdotool click 3; frames 5
click 156 395
t=$SECONDS
until [ "$(wine ./wintool.exe clipboard-text 2>/dev/null | tr -d '\r')" = /tavrin/0/level ]; do
  ((SECONDS - t > 10)) && fail "Copy OSC Address put '$(wine ./wintool.exe clipboard-text 2>/dev/null)' on the clipboard"
  sleep 0.2
done
echo "Copy OSC Address put /tavrin/0/level on the clipboard"
send_expect 'MorvaneSetFloatPropertyValueByIndex 2.5 ' /tavrin/0/level f 2.5
send_expect 'MorvaneSetFloatPropertyValueByIndex 10 ' /tavrin/0/level i 50   # kept in range
send_expect 'MorvaneSetFloatPropertyValueByIndex 1 ' /tavrin/0/level T
send_expect '"0.2500, 0.5000, 0.7500, 1.0000" "tint"' /tavrin/0/tint ffff 0.25 0.5 0.75 1
send_expect '"2" "mode"' /tavrin/0/mode s Loud
send_expect '"over OSC" "caption"' /tavrin/0/caption s "over OSC"
send_expect '"1" "layerlayerlayer"' /tavrin/0/layer s Main

# An address that names nothing changes nothing, and the next one still arrives.
oscsend localhost "$PORT" /tavrin/3/level f 7 || fail "oscsend could not send"
oscsend localhost "$PORT" /tavrin/0/nothing f 7 || fail "oscsend could not send"
send_expect 'MorvaneSetFloatPropertyValueByIndex 4 ' /tavrin/0/level f 4
grep -q 'MorvaneSetFloatPropertyValueByIndex 7 ' "$log" && fail "a message to an unknown address reached the block"
import -window root "$shots/osc-window.png"

# The transport: paused, one time over many frames with delta 0; then a jump to 5 s.
mark
oscsend localhost "$PORT" /tavrin/transport/pause || fail "oscsend could not send"
frames 15
tail -n +"$((MARK + 1))" "$log" | grep '^MorvaneSetTime ' | tail -n 8 | python3 -c "
import sys
calls = [tuple(float(x) for x in l.split()[1:3]) for l in sys.stdin]
sys.exit(0 if len(calls) == 8 and len(set(calls)) == 1 and calls[0][1] == 0 else 1)" ||
  fail "after /tavrin/transport/pause the clock still moves: $(grep '^MorvaneSetTime ' "$log" | tail -3 | tr '\n' ';')"
echo "/tavrin/transport/pause froze the clock (delta 0)"
send_expect 'MorvaneSetTime 5 ' /tavrin/transport/time f 5
exit_through_menu

# --- --osc listens from the start ---------------------------------------------
PORT=9123
start_logged --osc "$PORT" "$block"
send_expect 'MorvaneSetFloatPropertyValueByIndex 3 ' /tavrin/0/level i 3
exit_through_menu

# A port another program holds, and one that is no port, are said, and Tavrin runs on.
python3 -c "import socket, time; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(('0.0.0.0', 9124)); time.sleep(60)" &
HOLDER=$!
t=$SECONDS
until ss -Hlun 'sport = :9124' | grep -q .; do ((SECONDS - t > 10)) && fail "the port holder never bound 9124"; sleep 0.05; done
wine "$exe" --osc 9124 "$block" >/dev/null 2>&1 </dev/null &
WPID=$!
expect_message_box "UDP port 9124" "another program holds it"
WID=$(wait_win '^Tavrin$' 60 "${WPID:-}") || fail "the main window did not appear after the message"
exit_through_menu
kill $HOLDER 2>/dev/null
wine "$exe" --osc 70000 "$block" >/dev/null 2>&1 </dev/null &
WPID=$!
expect_message_box "--osc takes the UDP port"
WID=$(wait_win '^Tavrin$' 60 "${WPID:-}") || fail "the main window did not appear after the message"
exit_through_menu
echo "PASS"
