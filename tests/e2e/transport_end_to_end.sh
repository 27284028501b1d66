#!/usr/bin/env bash
# The transport through the real tavrin.exe, as the recording block sees it:
# Space pauses (one time over many frames, delta 0), "." and "," step by one
# frame, Home returns to 0, keys typed into a text field stay there, the
# Transport window's fixed step 25 makes frame k's time exactly k / 25, and a
# saved session brings the fixed step back.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/e2e-lib.sh" "$@"
cd "$bin_dir" || exit 1
rm -f imgui.ini

work="$BUILD_DIR/transport-work"
rm -rf "$work" && mkdir -p "$work"
log="$work/calls.txt"
export TAVRIN_RECORDER_LOG
TAVRIN_RECORDER_LOG="$(win_path "$log")"

val() { [ "$1" = frame ] && logged_frames; }
start() { start_logged "$@"; }
# The mark: what the log holds now, and the last call, which frames drawn
# before a key took effect repeat.
mark() { MARK=$(wc -l <"$log"); PREV=$(grep '^MorvaneSetTime ' "$log" | tail -1 | cut -d' ' -f2-3); }
# What the block was handed since the mark, checked by a Python expression
# over `calls`, a list of (time, delta) as the doubles the block printed.
expect_calls() {
  frames 12 || fail "$2: no frames came"
  tail -n +"$((MARK + 1))" "$log" | python3 -c "
import sys
calls = [tuple(float(x) for x in l.split()[1:3]) for l in sys.stdin if l.startswith('MorvaneSetTime ')]
prev = tuple(float(x) for x in '${PREV:-}'.split())
while calls and calls[0] == prev: calls.pop(0)
t0 = float('${T0:-0}')
ok = bool(calls) and ($1)
if not ok: print(calls[:8], '...', calls[-4:])
sys.exit(0 if ok else 1)" || fail "$2"
  echo "$2"
}
last_time() { T0=$(grep '^MorvaneSetTime ' "$log" | tail -1 | cut -d' ' -f2); }

start "$(win_path "$(pwd)/recorder.qvbdll")"
xdotool windowfocus "$WID"
key F5
mark
key space
frames 4
mark
PREV=
expect_calls "len(calls) >= 10 and len(set(calls)) == 1 and calls[0][1] == 0" "Space pauses: one time, delta 0, over many frames"
last_time
mark
tap period
expect_calls "calls[0] == (t0 + 1/60, 1/60) and all(c == (t0 + 1/60, 0.0) for c in calls[1:])" "'.' steps forward by 1/60 s and passes the step"
mark
tap comma
expect_calls "calls[0] == (t0 + 1/60 - 1/60, -1/60)" "',' steps back by 1/60 s with a negative delta"
mark
key Home
expect_calls "calls[0][0] == 0 and calls[0][1] < 0 and all(c == (0.0, 0.0) for c in calls[1:])" "Home returns to 0, the jump passed as a negative delta"

# In the Time field (at 726, 99) keys are text: nothing steps or plays.
click 726 99
mark
tap period
key space
PREV=
expect_calls "all(c == (0.0, 0.0) for c in calls)" "keys typed into a text field do not drive the transport"
key Escape
click 1500 700

# Fixed step: the combo at (736, 191), its "25" entry at (656, 250).
click 736 191
click 656 250
mark
key space
expect_calls "len(calls) >= 10 and [t for t, d in calls] == [k / 25 for k in range(len(calls))] and all(d == 1 / 25 for t, d in calls)" \
  "fixed step 25: frame k shows exactly k / 25, delta 1/25"

saved="$work/saved.tavrin"
save_session_through_menu "$saved"
python3 - "$saved" <<'PY' || fail "the saved session does not hold the transport: $(cat "$saved")"
import json, sys
t = json.load(open(sys.argv[1]))["transport"]
assert t["fixedRate"] == 25 and t["speed"] == 1, t
PY
exit_through_menu

start "$(win_path "$saved")"
mark
expect_calls "all(d == 1 / 25 for t, d in calls) and all(abs(b[0] - a[0] - 1 / 25) < 1e-9 for a, b in zip(calls, calls[1:]))" \
  "the session opened again keeps the fixed step"
exit_through_menu
echo "8 passed, 0 failed"
