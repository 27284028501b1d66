#!/usr/bin/env bash
# Automation through the real tavrin.exe, as the recording block sees it: a
# right-click on a slider > "Automate..", then "On", sweeps the value as a
# sine of the transport's time, handed to the block before each render; a
# rate typed into the Automation window takes effect; a paused transport
# freezes the value; Ctrl+Z takes the rate back. Then a session with an
# automation, rendered offline at a fixed step, hands the block exactly the
# wave's value at each frame's time, and a tint swept once a beat of the
# session's 90 BPM tempo.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/e2e-lib.sh" "$@"
cd "$bin_dir" || exit 1
rm -f imgui.ini

work="$BUILD_DIR/automation-work"
rm -rf "$work" && mkdir -p "$work"
use_recorder $'property\tlevel\tfloat\t1\t-\t0\t0,10' $'property\ttint\tcolour\t0, 0, 0, 1\t-\t0\t-' \
  $'property\tcaption\tstring\thi\t-\t0\t-'
block="$(win_path "$(pwd)/recorder.qvbdll")"

MARK=0
mark() { MARK=$(wc -l <"$log"); }
# Checks the frames since the mark: each render's time and the level the block
# held when it rendered, against a sine over 0..10 (centre 0.5, depth 1) at
# RATE Hz and PHASE cycles. With "still", all frames also show one time.
expect_wave() {
  frames 12 || fail "$4: no frames came"
  tail -n +"$((MARK + 1))" "$log" | python3 -c "
import math, sys
rate, phase, still = float(sys.argv[1]), float(sys.argv[2]), sys.argv[3] == 'still'
level, pairs = None, []
for line in sys.stdin:
    f = line.split()
    if f and f[0] == 'MorvaneSetFloatPropertyValueByIndex': level = float(f[1])
    if f and f[0] == 'MorvaneSetTime' and level is not None: pairs.append((float(f[1]), level))
pairs = pairs[1:]  # the first may have been drawn before the change
bad = [(t, v) for t, v in pairs if abs(v - 10 * (0.5 + 0.5 * math.sin(2 * math.pi * (rate * t + phase)))) > 2e-3]
ok = len(pairs) >= 8 and not bad and (not still or len(set(pairs)) == 1) and (still or len(set(v for _, v in pairs)) > 4)
if not ok: print('frames (time, level):', pairs[:6], 'off the wave:', bad[:4])
sys.exit(0 if ok else 1)" "$1" "$2" "$3" || fail "$4"
  echo "$4"
}

# --- through the window --------------------------------------------------------
start_logged "$block"
xdotool windowfocus "$WID"
# The level slider's row (the instance window under the Properties window),
# its menu's second item, then the Automation window's "On".
at 126 316; frames; xdotool click 3; frames 5
click 156 348
frames 5
click 799 173
frames 2
mark
expect_wave 0.25 0 moving "Automate.. > On sweeps the level as a 0.25 Hz sine of the clock, in the block before each render"
import -window root "$shots/automation-on.png"
# Rate 1, typed.
at 870 220; frames; xdotool click 1; frames
xdotool key ctrl+a; frames
xdotool type --delay 20 1; frames
xdotool key Return; frames 5
mark
expect_wave 1 0 moving "a rate of 1 typed into the Automation window: a 1 Hz sine"
key space
frames 4
mark
expect_wave 1 0 still "the paused transport holds the value"
xdotool key ctrl+z
frames 4
mark
expect_wave 0.25 0 still "Ctrl+Z takes the rate back to 0.25 (the clock still paused)"
exit_through_menu

# --- an offline render of a session with an automation ------------------------
python3 - "$work/auto.tavrin" "$block" <<'PY'
import json, sys
# The tint goes round once a beat of a 90 BPM tempo: 1.5 cycles a second.
session = {"tavrinSession": 1, "outputWidth": 32, "outputHeight": 32, "tempo": {"bpm": 90},
           "blocks": [{"path": sys.argv[2], "instances": [{"automation": [
    {"property": "level", "on": True, "shape": "sine", "rate": 0.5, "phase": 0.125, "centre": 0.5, "depth": 1},
    {"property": "tint", "on": True, "shape": "saw", "rate": 1, "rateIn": "beat"}]}]}]}
json.dump(session, open(sys.argv[1], "w"))
PY
rm -f "$log"
wine "$exe" --render "$(win_path "$work/frames")" --frames 20 --fps 10 --size 32x32 "$(win_path "$work/auto.tavrin")" \
  >"$work/out.txt" 2>&1 </dev/null &
pid=$!
t=$SECONDS
while kill -0 $pid 2>/dev/null; do ((SECONDS - t > 120)) && { kill $pid; fail "the render did not end"; }; sleep 0.1; done
wait $pid || fail "the render ended with $?: $(grep -v fixme "$work/out.txt" | tail -3)"
python3 - "$log" <<'PY' || fail "the render did not hand the block the wave's values"
import math, sys
level, tint, pairs = None, None, []
for line in open(sys.argv[1]):
    f = line.split()
    if f and f[0] == 'MorvaneSetFloatPropertyValueByIndex': level = float(f[1])
    if f and f[0] == 'MorvaneSetPropertyValueById' and f[-1] == '"tint"': tint = float(f[1].strip('",'))
    if f and f[0] == 'MorvaneSetTime': pairs.append((float(f[1]), level, tint))
def saw(cycles): return cycles - math.floor(cycles)
want = [(k / 10, 10 * (0.5 + 0.5 * math.sin(2 * math.pi * (0.5 * k / 10 + 0.125))), saw(1.5 * k / 10)) for k in range(20)]
# The render's 20 frames, one after another (a live frame may come before and after them).
runs = [pairs[i:i + 20] for i in range(len(pairs) - 19)
        if all(abs(pairs[i + k][0] - want[k][0]) < 1e-12 for k in range(20))]
frames = runs[0] if runs else pairs[:20]
# A tint a frame just short of a whole beat may read as the next beat's start.
near = lambda a, b: abs(a - b) < 1e-3 or abs(abs(a - b) - 1) < 1e-3
ok = bool(runs) and all(a[1] is not None and abs(a[1] - b[1]) < 1e-4 and a[2] is not None and near(a[2], b[2])
                        for a, b in zip(frames, want))
if not ok: print('rendered:', frames[:5], 'wanted:', want[:5])
sys.exit(0 if ok else 1)
PY
echo "the offline render of the session handed the block the wave's value at each of 20 frame times, and the tint once a beat of 90 BPM"
echo "PASS"
