#!/usr/bin/env bash
# A block whose document takes 3 s to open, started from the command line and
# then opened again from its session through File > "Open Session..": from
# the first frames on, the block clock keeps to the wall clock. Counted as
# frame time, the start or the load would hold the averaged frame rate down
# for a hundred frames, and the clock (which steps by it) would race ahead: a
# video input would skip its frames and count them dropped.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/e2e-lib.sh" "$@"
cd "$bin_dir" || exit 1
rm -f imgui.ini
work="$BUILD_DIR/clock-work"
rm -rf "$work" && mkdir -p "$work"
use_recorder $'result\tload-sleep-ms\t3000'

clock_now() { REPLY=$(grep '^MorvaneSetTime ' "$log" | tail -1 | cut -d' ' -f2); }
opened() { REPLY=$(grep -c '^MorvaneLoadQVB' "$log" 2>/dev/null); }
# How far the clock moved per second of wall time over the next 1.5 s.
clock_rate() {
  local c0 w0 c1
  clock_now; c0=$REPLY; ms; w0=$REPLY
  while ms; ((REPLY - w0 < 1500)); do sleep 0.05; done
  clock_now; c1=$REPLY; ms
  python3 -c "import sys; print('%.2f' % ((float(sys.argv[2]) - float(sys.argv[1])) / ((int(sys.argv[4]) - int(sys.argv[3])) / 1000)))" \
    "$c0" "$c1" "$w0" "$REPLY"
}
keeps_time() { python3 -c "import sys; sys.exit(0 if 0.6 <= float(sys.argv[1]) <= 1.5 else 1)" "$1"; }
too_fast() { python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) > 1.5 else 1)" "$1"; }
# The fault is a clock that races ahead: a window above 1.5 fails at once.
# A slow one (frames that took longer than the average they step by, as on a
# busy machine right after a load) is measured again, up to three windows.
clock_keeps_time() {
  local try
  for try in 1 2 3; do
    rate=$(clock_rate)
    too_fast "$rate" && return 1
    keeps_time "$rate" && return 0
    echo "note: the clock moved $rate s a second in window $try (slow frames): measured again" >&2
  done
  return 1
}

export TAVRIN_AUTOSAVE_DIR
TAVRIN_AUTOSAVE_DIR="$(win_path "$work/autosave")"
start_logged "$(win_path "$(pwd)/recorder.qvbdll")"
clock_keeps_time || fail "after a 3 s start the clock moved $rate s a second"
echo "after a 3 s start the clock moves $rate s a second"

save_session_through_menu "$work/clock.tavrin"
opened; before=$REPLY
xdotool key alt+f Down Down Down Return
wait_win '^Open Tavrin Session$' >/dev/null || fail "File > Open Session.. showed no dialog"
type_checked "Open Tavrin Session" "$(win_path "$work/clock.tavrin")"
xdotool key Return
t=$SECONDS
until opened; ((REPLY > before)); do ((SECONDS - t > 30)) && fail "the session was not opened again"; sleep 0.05; done
# Its first frames: three more SetTime calls than when the new document opened.
logged_frames; f0=$REPLY
until logged_frames; ((REPLY >= f0 + 3)); do ((SECONDS - t > 30)) && fail "no frames after the session opened"; sleep 0.02; done
clock_keeps_time || fail "after the session's 3 s load the clock moved $rate s a second"
echo "after a session that took 3 s to open the clock moves $rate s a second"
xdotool windowfocus "$WID"
exit_through_menu
echo "1 passed, 0 failed"
