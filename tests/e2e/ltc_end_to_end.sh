#!/usr/bin/env bash
# Chase from LTC on a capture device through the real tavrin.exe: a private
# PulseAudio daemon's pipe source (named "LTC" by its device.description)
# is fed, at the pace it plays, a WAV that Debian's libltc made (25 frames a
# second from 10:00:00:00, then silence). Wine shows the source as a capture
# device; Tavrin started with --timecode ltc:LTC --timecode-offset 10:00:00:00
# follows the LTC from 0 at the speed of real time; chase switched off and
# the default capture device (the pipe source) picked from the Transport
# window's list, it follows on,
# then freewheels and holds once the line goes quiet.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/e2e-lib.sh" "$@"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
for tool in python3; do
  command -v "$tool" >/dev/null 2>&1 || fail "the program '$tool' is not installed (run scripts/install-deps.sh)"
done
maker="$bin_dir/ltc-fixtures/ltc_wav_maker"
[ -x "$maker" ] || fail "no LTC encoder at $maker (the ltc_fixtures test makes it)"
cd "$bin_dir" || exit 1
rm -f imgui.ini
work="$BUILD_DIR/ltc-work"
rm -rf "$work" && mkdir -p "$work"
use_recorder $'property\tlevel\tfloat\t1\t-\t0\t0,10'

start_pulse ltc LTC
pids=("$pulse_pid")
trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$pulse"' EXIT
# 14 s of line: after the first check at 4 s, chase is switched off and
# picked again through the window, which a loaded machine takes three
# seconds or more to do, and the capture device opens after that; the line
# must still be running then for the pick to be tested at all.
"$maker" "$work/ltc.wav" 25 48000 350 10:00:00:00 -12 || fail "libltc's encoder made no WAV"
# The pipe source is PulseAudio's default source too: the chase list's
# "LTC: default capture device" stands at one place, whatever order the
# devices are listed in.
start_logged --timecode ltc:LTC --timecode-offset 10:00:00:00 "$(win_path "$(pwd)/recorder.qvbdll")"
# start_logged set its own EXIT trap: the daemons go with Tavrin.
trap 'kill $WPID "${pids[@]}" 2>/dev/null; rm -rf "$pulse"' EXIT
clock_now() { REPLY=$(grep '^MorvaneSetTime ' "$log" | tail -1 | cut -d' ' -f2); }
log_lines() { REPLY=$(wc -l <"$log"); }
clock_now; held=$REPLY
log_lines; from=$REPLY
ms; fed_at=$REPLY
python3 "$here/pipe_feed.py" "$work/ltc.wav" "$pulse/ltc.fifo" 3 &
FEED=$!
pids+=("$FEED")
# 4 s into the LTC the clock is where the line is.
t=$SECONDS
until clock_now; python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) >= 4.0 else 1)" "$REPLY"; do
  ((SECONDS - t > 20)) && fail "the clock never followed the LTC line (it is $REPLY; it held at $held)"
  sleep 0.05
done
clock=$REPLY
ms; now=$REPLY
# Capture adds about a quarter of a second under Wine, and a busy machine may start the feed late: within 1 s.
python3 -c "import sys; sys.exit(0 if abs(float(sys.argv[1]) - (int(sys.argv[3]) - int(sys.argv[2])) / 1000) < 1.0 else 1)" \
  "$clock" "$fed_at" "$now" || fail "4 s into the LTC the clock is at $clock, $(( now - fed_at )) ms after the line started"
echo "the clock follows LTC from the capture device: $clock s after $(( now - fed_at )) ms of line"
# The Transport window's chase list: chase off, then "LTC: default capture
# device" picked from it (the window's places as in the timecode test).
log_lines; before_off=$REPLY
key F5
frames 5
click 816 238
frames 3
import -window root "$shots/ltc-chase-list.png"
click 700 257
frames 5
click 816 238
frames 3
click 700 296
frames 5
# Picked again, the first frame sets the clock (a small jump either way from
# where the transport had taken it); from then on it follows again.
log_lines; picked=$REPLY
# A feed that stops moving means nothing captures the pipe any more (PulseAudio then stops reading it).
t=$SECONDS
while kill -0 "$FEED" 2>/dev/null; do
  ((SECONDS - t > 30)) && fail "the LTC line stalled: nothing captured PulseAudio's pipe source (the clock is at $(clock_now; echo "$REPLY"))"
  sleep 0.1
done
# The line went quiet at 10:00:14:00: the clock ran on for the freewheel and
# holds. What the feed wrote last may still be in the pipe and the capture's
# buffers when it ends, so the clock is read until it has stood for a second.
t=$SECONDS
clock_now; a=$REPLY
until sleep 1; clock_now; [ "$a" = "$REPLY" ]; do
  ((SECONDS - t > 15)) && fail "after the LTC stopped the clock did not hold ($a, then $REPLY)"
  a=$REPLY
done
sed -n "${from},${before_off}p" "$log" | grep '^MorvaneSetTime ' | cut -d' ' -f2 >"$work/times-first.txt"
tail -n +"$picked" "$log" | grep '^MorvaneSetTime ' | cut -d' ' -f2 >"$work/times-again.txt"
# Where the clock stood when the pick was made and where the line took it:
# a pick a loaded machine made late leaves less of the line to follow.
retaken=$(python3 - "$work/times-again.txt" <<'PY'
import sys
t = [float(x) for x in open(sys.argv[1]) if x.strip()]
jump = next((i + 1 for i in range(len(t) - 1) if abs(t[i + 1] - t[i]) > 0.25), None)
print("picked at %.3f s, taken by the line at %s" % (t[0] if t else -1, "%.3f s" % t[jump] if jump else "no jump"))
PY
)
python3 -c "import sys; sys.exit(0 if 13.8 <= float(sys.argv[1]) <= 14.5 else 1)" "$a" ||
  fail "after 14 s of LTC the clock holds at $a, not 14 s plus at most the freewheel ($retaken)"
python3 - "$work/times-first.txt" "$work/times-again.txt" <<'PY' || fail "the clock went back while following LTC (see $work/times-*.txt)"
import sys
for k, path in enumerate(sys.argv[1:]):
    t = [float(x) for x in open(path) if x.strip()]
    start = next(i for i, v in enumerate(t) if v > 0.2)
    if k == 1:
        # Picked again, the transport ran on until the device opened and the first
        # frame came: that frame sets the clock, however many frames it took (a
        # jump of less than a quarter second is one of the first ten frames).
        start = next((i + 1 for i in range(len(t) - 1) if abs(t[i + 1] - t[i]) > 0.25), 10)
    bad = [(a, b) for a, b in zip(t[start:], t[start + 1:]) if b < a]
    assert not bad, (path, bad[:3])
PY
echo "when the line goes quiet the clock freewheels and holds at $a"
exit_through_menu
# File > Exit's check took the trap: the daemons are ended here.
kill "${pids[@]}" 2>/dev/null
rm -rf "$pulse"
echo "3 passed, 0 failed"
