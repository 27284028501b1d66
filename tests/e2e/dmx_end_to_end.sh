#!/usr/bin/env bash
# Live DMX through the real tavrin.exe, every packet kept on this machine: the
# script runs itself again inside a private network namespace that has only
# the loopback interface, with Wine's server (which owns Wine's sockets)
# started in there too.
#  1. OLA's daemon sends Art-Net (port-address 1) to Tavrin started with
#     --dmx artnet:1: the probe block receives exactly the mapped values, and
#     a start address typed into the DMX window (F4) moves its channels.
#  2. A sender written here sends sACN (universe 3): the highest priority
#     source wins, a late packet is dropped, a source that stops gives way;
#     Art-Net's port, held by a program that does not share it, gets a
#     message naming the port while sACN runs on.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/private-network.sh" "$@"
source "$(dirname "${BASH_SOURCE[0]}")/e2e-lib.sh" "$@"
source "$(dirname "${BASH_SOURCE[0]}")/ola-artnet.sh"
sender="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/dmx_send.py"
for tool in olad ola_set_dmx setpriv ss; do
  command -v "$tool" >/dev/null 2>&1 || fail "the program '$tool' is not installed (run scripts/install-deps.sh)"
done
cd "$bin_dir" || exit 1
rm -f imgui.ini
work="$BUILD_DIR/dmx-work"
rm -rf "$work" && mkdir -p "$work"
V="$work/probe.txt"
export TAVRIN_PROBE_FILE
TAVRIN_PROBE_FILE="$(win_path "$V")"
ola_dir="$(mktemp -d /tmp/tavrin-ola.XXXXXX)"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$ola_dir"' EXIT

start_tavrin() {
  rm -f "$V"
  wine "$exe" "$@" panel_probe.qvbdll >>"$work/tavrin.log" 2>&1 </dev/null &
  WPID=$!
  pids+=("$WPID")
}
wait_tavrin() {
  WID=$(wait_win '^Tavrin$' 60 "${WPID:-}") || fail "the main window did not appear"
  client_origin
  local t=$SECONDS
  until val frame; do ((SECONDS - t > 20)) && fail "the probe block never rendered"; sleep 0.05; done
}

# --- 1. Art-Net from OLA -------------------------------------------------------
ola_prepare "$ola_dir"
run_olad() { ola_start "$ola_dir" "$work/olad.log"; }
# Why OLA sent nothing, from its log: its configuration first, then its last words.
ola_reason() {
  local why
  why=$(grep -iE "permission denied|couldn't mkdir|config|artnet|port" "$work/olad.log" | tail -3)
  echo "${why:-$(tail -3 "$work/olad.log")}"
}

start_tavrin --dmx artnet:1
wait_tavrin
run_olad
# OLA sends only when values change, and drops what is set before its Art-Net
# port is patched: until the block shows them, the values go out again, each
# time after a different frame.
t=$SECONDS
until val tint && [ "$REPLY" = "1.000,0.000,0.502,1.000" ]; do
  ((SECONDS - t > 30)) && fail "Art-Net from OLA never arrived (tint is $REPLY); OLA's log says: $(ola_reason)"
  ola_set_dmx -u 1 -d 0,0,0,0,0,0,0,7 >/dev/null 2>&1
  ola_set_dmx -u 1 -d 255,0,128,255,128,0 >/dev/null 2>&1
  frames 5
done
want level "5.000"
echo "Art-Net from OLA: channels 1 to 4 drove the colour, 5 and 6 the 16-bit level"

# The DMX window's start address, typed as a person would (its first
# instance's field is the third row of a window placed at 820, 30).
key F4
frames 5
at 850 106
frames
xdotool click 1; frames
xdotool key ctrl+a; frames
xdotool type --delay 20 3; frames
xdotool key Return; frames
want tint "0.502,1.000,0.502,0.000"
want level "0.000"
import -window root "$shots/dmx-window.png"
echo "start address 3 in the DMX window moved the colour to channels 3 to 6"
ola_set_dmx -u 1 -d 0,0,64,128,192,255,1,0 >/dev/null 2>&1 || fail "OLA did not take the second values"
want tint "0.251,0.502,0.753,1.000"
want level "0.039"
echo "new values from OLA arrive at the new channels"
exit_through_menu
trap 'kill "${pids[@]}" 2>/dev/null' EXIT  # File > Exit's check took it
kill "$OLAD" 2>/dev/null

# --- 2. sACN from a sender written here, Art-Net's port held ------------------
python3 - <<'PY' &
import socket, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("0.0.0.0", 6454))  # no SO_REUSEADDR: nobody else may have the port
time.sleep(120)
PY
HOLDER=$!
pids+=("$HOLDER")
t=$SECONDS
until ss -Hlun 'sport = :6454' | grep -q .; do ((SECONDS - t > 10)) && fail "the port holder never bound 6454"; sleep 0.05; done
start_tavrin --dmx sacn:3 --dmx artnet:1
expect_message_box "UDP port 6454" "Art-Net"
wait_tavrin
send() { python3 "$sender" sacn 3 "$@"; }
# Each step's packets come from one run of the sender, so no source falls
# silent (2.5 s) between the packets a step compares.
send 51,102,153,204,0,0 --priority 100 --cid 1 --count 3 --late 255,0,0,255,0,0
want tint "0.200,0.400,0.600,0.800"
frames 10
want tint "0.200,0.400,0.600,0.800"
echo "sACN universe 3 arrives while Art-Net's port is held elsewhere, and a late packet is dropped"
python3 "$sender" sacn 3 255,255,255,255,255,255 --priority 150 --cid 2 --count 1200 --interval 0.05 &
KEEPER=$!
pids+=("$KEEPER")
want tint "1.000,1.000,1.000,1.000"
send 0,0,0,0,0,0 --priority 100 --cid 1 --count 3 --sequence-from 10
frames 10
want tint "1.000,1.000,1.000,1.000"
echo "a source of priority 150 that keeps sending holds the universe against one of 100"
kill "$KEEPER"; wait "$KEEPER" 2>/dev/null
send 255,255,255,255,255,255 --priority 150 --cid 2 --count 0 --sequence-from 250 --terminate
send 0,0,255,255,0,0 --priority 100 --cid 1 --count 3 --sequence-from 20
want tint "0.000,0.000,1.000,1.000"
echo "once the priority 150 source says it stops, the other one drives the universe"
exit_through_menu
kill "${pids[@]}" 2>/dev/null  # the port holder and whatever else is left
echo "6 passed, 0 failed"
