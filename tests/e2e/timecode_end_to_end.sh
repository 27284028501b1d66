#!/usr/bin/env bash
# Chase from Art-Net timecode through the real tavrin.exe, every packet kept
# on this machine: the script runs itself again inside a private network
# namespace with only the loopback interface, Wine's server started in there.
#  1. Started with --timecode artnet --timecode-offset 01:00:00:00 beside
#     --dmx artnet:1: the clock holds until timecode comes; OLA's
#     ola_timecode, through OLA's daemon on loopback, sets it to the time sent
#     less the offset, and OLA's DMX reaches the block through the same port.
#  2. A running timecode at 25 frames a second (a sender written here) gives
#     increasing times at the display's rate; a pause freewheels, then holds;
#     a jump back is a seek with a negative delta.
#  3. The Transport window: play is greyed, Space does nothing, a typed
#     offset moves the clock, and chase switched off in its list gives the
#     clock back to the transport.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/private-network.sh" "$@"
source "$(dirname "${BASH_SOURCE[0]}")/e2e-lib.sh" "$@"
source "$(dirname "${BASH_SOURCE[0]}")/ola-artnet.sh"
sender="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/timecode_send.py"
for tool in olad ola_timecode ola_set_dmx setpriv python3; do
  command -v "$tool" >/dev/null 2>&1 || fail "the program '$tool' is not installed (run scripts/install-deps.sh)"
done
cd "$bin_dir" || exit 1
rm -f imgui.ini
work="$BUILD_DIR/timecode-work"
rm -rf "$work" && mkdir -p "$work"
# The recorder stamps each MorvaneSetTime with the machine's clock too, so a
# frame that took long on a busy machine is told from a jump.
use_recorder $'property\tlevel\tfloat\t1\t-\t0\t0,10' $'result\tsettime-wall\t1'
ola_dir="$(mktemp -d /tmp/tavrin-ola.XXXXXX)"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$ola_dir"' EXIT

# The clock the block was last given, and that frame's delta.
clock_now() {
  local line
  line=$(grep '^MorvaneSetTime ' "$log" | tail -1)
  REPLY=$(echo "$line" | cut -d' ' -f2)
  DELTA=$(echo "$line" | cut -d' ' -f3)
}
# Waits until the clock is within $2 of $1 (seconds); fails naming $3.
wait_clock_near() {
  local t=$SECONDS
  until clock_now; python3 -c "import sys; sys.exit(0 if abs(float(sys.argv[1]) - float(sys.argv[2])) <= float(sys.argv[3]) else 1)" \
    "${REPLY:-0}" "$1" "$2"; do
    ((SECONDS - t > ${4:-20})) && fail "$3: the clock is ${REPLY:-none}, wanted $1 within $2"
    sleep 0.05
  done
}
# The times the block was given from line $1 of the log on.
times_since() { tail -n +"$1" "$log" | grep '^MorvaneSetTime ' | cut -d' ' -f2,3,4; }
log_lines() { REPLY=$(wc -l <"$log"); }

# --- 1. OLA: timecode and DMX on one port ---------------------------------
ola_prepare "$ola_dir"
start_logged --timecode artnet --timecode-offset 01:00:00:00 --dmx artnet:1 "$(win_path "$(pwd)/recorder.qvbdll")"
# start_logged set its own EXIT trap: the daemons go with Tavrin.
trap 'kill $WPID "${pids[@]}" 2>/dev/null; rm -rf "$ola_dir"' EXIT
clock_now; held=$REPLY
logged_frames; f0=$REPLY
until logged_frames; ((REPLY > f0 + 30)); do sleep 0.05; done
clock_now
[ "$REPLY" = "$held" ] || fail "before any timecode the clock moved from $held to $REPLY"
echo "until timecode arrives the clock holds at $held"

ola_start "$ola_dir" "$work/olad.log"
# OLA drops what comes before its Art-Net port is up: sent again until it shows.
t=$SECONDS
until clock_now; python3 -c "import sys; sys.exit(0 if 130.15 <= float(sys.argv[1]) <= 131.0 else 1)" "$REPLY"; do
  ((SECONDS - t > 30)) && fail "ola_timecode never set the clock (it is $REPLY); OLA's log: $(tail -3 "$work/olad.log")"
  ola_timecode -f EBU 01:02:10:05 >/dev/null 2>&1
  sleep 0.3
done
# One frame received: it runs on for the freewheel (10 frames, 0.4 s), then holds.
sleep_frames() { logged_frames; local f=$REPLY; until logged_frames; ((REPLY > f + $1)); do sleep 0.02; done; }
sleep 1.5
clock_now; a=$REPLY
sleep_frames 20
clock_now; b=$REPLY
[ "$a" = "$b" ] || fail "after one timecode frame the clock did not hold ($a then $b)"
python3 -c "import sys; sys.exit(0 if 130.2 <= float(sys.argv[1]) <= 130.2 + 0.4 + 0.1 else 1)" "$a" ||
  fail "one frame of 01:02:10:05 with the offset 01:00:00:00 left the clock at $a, not 130.2 plus at most the freewheel"
echo "ola_timecode's 01:02:10:05 less the offset set the clock to 130.2; it ran on for the freewheel and holds at $a"

log_lines; from=$REPLY
t=$SECONDS
until tail -n +"$from" "$log" | grep -q '^MorvaneSetFloatPropertyValueByIndex 10 0$'; do
  ((SECONDS - t > 20)) && fail "OLA's DMX never reached the block beside timecode"
  ola_set_dmx -u 1 -d 0,0 >/dev/null 2>&1
  ola_set_dmx -u 1 -d 255,255 >/dev/null 2>&1
  sleep 0.3
done
echo "OLA's DMX on universe 1 drives the block through the same port as timecode"

# --- 2. a running timecode, a pause, a jump back --------------------------
log_lines; from=$REPLY
python3 "$sender" 01:05:00:00 --type 1 --count 75
# Its last frame is 01:05:02:24 (302.96 s); with the freewheel the clock may be up to 0.4 s past it.
wait_clock_near 303.1 0.35 "after 3 s of timecode from 01:05:00:00"
times_since "$from" >"$work/running.txt"
python3 - "$work/running.txt" <<'PY' || fail "a running timecode did not give increasing times at the display rate (see $work/running.txt)"
import sys
rows = [tuple(map(float, line.split())) for line in open(sys.argv[1]) if line.strip()]
# The first frames jump from where the clock held to 300 s; after that every
# frame moves on by about the time it took (the machine's clock, 4th field),
# never back and never by a jump, however long a frame took.
start = next(i for i, r in enumerate(rows) if r[0] >= 300.0) + 1
steady = [r for r in rows[start:] if r[0] <= 302.9]
assert len(steady) > 30, "too few frames while timecode ran: %d" % len(steady)
bad = [(a[0], b[0]) for a, b in zip(steady, steady[1:]) if b[0] < a[0]]
off = [(b[0], b[0] - a[0], b[2] - a[2]) for a, b in zip(steady, steady[1:]) if abs((b[0] - a[0]) - (b[2] - a[2])) > 0.045]
assert not bad and not off, "went back %s; moved otherwise than real time (time, step, real) %s" % (bad[:3], off[:3])
print("timecode running: %d frames over %.1f s of clock time, the largest step %.4f s" %
      (len(steady), steady[-1][0] - steady[0][0], max(b[0] - a[0] for a, b in zip(steady, steady[1:]))))
PY
# The pause: the clock went on a little past the last frame (03:00 + 0.4 s at most), then holds.
sleep 1.2
clock_now; a=$REPLY
sleep_frames 20
clock_now
[ "$a" = "$REPLY" ] || fail "after timecode stopped the clock did not hold ($a then $REPLY)"
python3 -c "import sys; sys.exit(0 if 302.9 <= float(sys.argv[1]) <= 303.5 else 1)" "$a" ||
  fail "after the last frame 01:05:02:24 the clock stopped at $a, not within the freewheel"
echo "a pause in timecode freewheels and then holds at $a"
log_lines; from=$REPLY
python3 "$sender" 01:01:00:00 --type 1 --count 10
wait_clock_near 60.5 0.35 "after a jump back to 01:01:00:00"
jump=$(times_since "$from" | awk '$2 < -200 {print $1, $2; exit}')
[ -n "$jump" ] || fail "the jump back passed no negative delta: $(times_since "$from" | head -3)"
echo "a jump back to 01:01:00:00 is a seek: $jump (time, delta)"

# --- 3. the Transport window ----------------------------------------------
# F5 shows it at the top middle; its places (from the client area's corner)
# are those of the screenshot it leaves: Play at 666,76, the Timecode
# section's chase list at 816,238 and its Offset field at 750,260 (after its label).
key F5
frames 5
import -window root "$shots/timecode-transport.png"
# Greyed while chasing: a click on Pause and Space change nothing (the
# transport would otherwise be paused once chase is off).
click 666 76
key space
# A typed offset: 01:01:10:00 received less 01:01:00:00 is 10 s.
click 750 260
xdotool key ctrl+a; frames
xdotool type --delay 20 01:01:00:00; frames
xdotool key Return; frames 5
# Tavrin takes one message a frame, so on a busy machine the typed keys may
# still be coming in when the timecode does: it is sent until the clock
# shows the new offset (only the typed one makes 10.5 of 01:01:10:00).
t=$SECONDS
until python3 "$sender" 01:01:10:00 --type 1 --count 10; clock_now
  python3 -c "import sys; sys.exit(0 if abs(float(sys.argv[1]) - 10.5) <= 0.35 else 1)" "${REPLY:-0}"; do
  ((SECONDS - t > 30)) && fail "after the offset 01:01:00:00 was typed and 01:01:10:00 received: the clock is ${REPLY:-none}, wanted 10.5 within 0.35"
  sleep 0.3
done
echo "an offset typed into the Timecode section moves the clock: 01:01:10:00 less 01:01:00:00 is $REPLY"
# Chase off from its list: the transport takes the clock on from where it stands, playing.
click 816 238
frames 3
import -window root "$shots/timecode-chase-list.png"
click 700 257
frames 5
clock_now; a=$REPLY
sleep 1
clock_now
python3 -c "import sys; sys.exit(0 if float(sys.argv[2]) - float(sys.argv[1]) >= 0.5 else 1)" "$a" "$REPLY" ||
  fail "with chase switched off the clock did not run on ($a, then $REPLY a second later): still chasing, or paused by the greyed controls"
echo "chase switched off in the Transport window: the transport runs the clock on from $a (Pause and Space had changed nothing)"
exit_through_menu
# File > Exit's check took the trap: the daemons are ended here.
kill "${pids[@]}" 2>/dev/null
rm -rf "$ola_dir"
echo "9 passed, 0 failed"
