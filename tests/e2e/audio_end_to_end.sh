#!/usr/bin/env bash
# Sound drives a block through the real tavrin.exe: a private PulseAudio's
# pipe source (device.description "Sound") is what Wine offers as a capture
# device, and Tavrin started with --audio device:Sound listens to it. A
# right-click on the level slider > "Drive by Audio.." > "On" maps the
# sound's RMS onto the level's whole range (0 to 10): a -6 dBFS sine written
# into the pipe reaches the recording block as 3.54, and silence as 0. The
# Audio window (F9) shows the level meter and the spectrum moving; "Listen"
# plays the sound into PulseAudio's null sink, where parec hears it. Ctrl+Z
# takes the mapping back, and the slider is a person's again. A BPM typed
# and the sound's source are kept by File > Save Session. A cut WAV chosen
# with "Choose File.." leaves its reason in the Audio window and the device
# playing; the device taken away while capturing leaves its reason there,
# the meter silent and the frames running.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/e2e-lib.sh" "$@"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
for tool in python3 sox parec; do
  command -v "$tool" >/dev/null 2>&1 || fail "the program '$tool' is not installed (run scripts/install-deps.sh)"
done
cd "$bin_dir" || exit 1
rm -f imgui.ini
work="$BUILD_DIR/audio-work"
rm -rf "$work" && mkdir -p "$work"
use_recorder $'property\tlevel\tfloat\t1\t-\t0\t0,10' $'property\ttint\tcolour\t0, 0, 0, 1\t-\t0\t-'
sox -D -n -r 48000 -c 1 -b 16 "$work/sine.wav" synth 30 sine 1000 vol 0.5
sox -D -n -r 48000 -c 1 -b 16 "$work/quiet.wav" trim 0 30

start_pulse sound Sound
pids=("$pulse_pid")
trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$pulse"' EXIT
FEED=""
# Writes WAV into the pipe at the pace it plays, in place of what was being written.
feed() {
  [ -n "$FEED" ] && kill "$FEED" 2>/dev/null && wait "$FEED" 2>/dev/null
  python3 "$here/pipe_feed.py" "$work/$1.wav" "$pulse/sound.fifo" 0 2>/dev/null &
  FEED=$!
  pids+=("$FEED")
}
feed quiet
start_logged --audio device:Sound "$(win_path "$(pwd)/recorder.qvbdll")"
trap 'kill $WPID "${pids[@]}" 2>/dev/null; rm -rf "$pulse"' EXIT
xdotool windowfocus "$WID"

# The level the block was last handed, and a wait for it to come near a value.
level_now() { REPLY=$(grep '^MorvaneSetFloatPropertyValueByIndex ' "$log" | tail -1 | cut -d' ' -f2); }
want_level() {
  local t=$SECONDS
  until level_now; python3 -c "import sys; sys.exit(0 if abs(float(sys.argv[1] or 'nan') - float(sys.argv[2])) <= 0.15 else 1)" "$REPLY" "$1"; do
    ((SECONDS - t > 20)) && fail "$2: the block's level is $REPLY, not $1"
    sleep 0.05
  done
  echo "$2: the block's level is $REPLY"
}

# --- a mapping made in the window ----------------------------------------------
# The level row's menu, its third item, then the Drive by Audio window's "On".
at 126 316; frames; xdotool click 3; frames 5
click 156 365
frames 5
click 838 213
frames 3
feed sine
want_level 3.54 "a -6 dBFS sine into the capture device, its RMS over the level's range"
feed quiet
want_level 0 "silence"
feed sine
want_level 3.54 "the sine again"

# --- the Audio window ------------------------------------------------------------
key F9
frames 10
# The window stands at the right, 640 wide, from y 60 of the client area.
audio_window() {
  import -window root "$shots/$1.png" 2>/dev/null
  convert "$shots/$1.png" -crop "620x360+$((CX + 1280))+$((CY + 60))" +repage "$shots/$1-audio.png"
}
# Pixels of a colour (within 3 of it) in the Audio window's crop.
count_colour() {
  convert "$shots/$1-audio.png" -fuzz 1.5% -fill black +opaque "$2" -fill white -opaque "$2" \
    -format "%[fx:int(mean*w*h)]" info:
}
t=$SECONDS
while audio_window meter; meter=$(count_colour meter "rgb(70,200,90)"); bars=$(count_colour meter "rgb(80,150,240)");
  ((meter < 2000 || bars < 300)); do
  ((SECONDS - t > 15)) && fail "the Audio window shows no level ($meter green pixels) or no spectrum ($bars blue)"
  sleep 0.2
done
echo "the Audio window's meter ($meter pixels) and spectrum ($bars pixels) show the sine"
cp "$shots/meter-audio.png" "$work/audio-window.png"

# "Listen": the sound comes out of PulseAudio's default sink.
click 1289 142
frames 10
t=$SECONDS
until pactl list short sink-inputs 2>/dev/null | grep -q .; do
  ((SECONDS - t > 15)) && fail "Listen opened no stream on the default output"
  sleep 0.1
done
timeout 10 parec -d null.monitor --raw --format=s16le --rate=48000 --channels=1 2>/dev/null |
  head -c 96000 >"$work/heard.raw"
python3 - "$work/heard.raw" <<'PY' || fail "Listen: the default output's monitor did not hear the sine (see $work/heard.raw)"
import array, math, sys
s = array.array("h", open(sys.argv[1], "rb").read())
rms = math.sqrt(sum(v * v for v in s) / max(len(s), 1)) / 32768
print("Listen: the null sink's monitor hears RMS %.3f" % rms)
sys.exit(0 if len(s) >= 40000 and rms > 0.1 else 1)
PY
click 1289 142
frames 10
t=$SECONDS
while pactl list short sink-inputs 2>/dev/null | grep -q .; do
  ((SECONDS - t > 15)) && fail "Listen switched off left its stream open"
  sleep 0.1
done

# --- undo takes the mapping back -------------------------------------------------
xdotool key ctrl+z
frames 5
# The slider is a person's again: dragged, the level stays where it was put,
# also once the sound goes quiet (a mapping left on would pull it to 0).
drag 40 316 110 12
frames 20
level_now
dragged=$REPLY
python3 -c "import sys; sys.exit(0 if float(sys.argv[1] or 0) > 0.5 else 1)" "$dragged" ||
  fail "the drag after Ctrl+Z did not move the level ($dragged)"
# The meter's green: the sound the Audio window shows, waited for within 15 s.
meter_until() {
  local t=$SECONDS
  while audio_window meter-wait; ! (($(count_colour meter-wait "rgb(70,200,90)") $1)); do
    ((SECONDS - t > 15)) && fail "$2"
    sleep 0.2
  done
}
feed quiet
meter_until "< 1000" "the Audio window's meter did not go quiet with the sound"
frames 10
level_now
[ "$REPLY" = "$dragged" ] || fail "after Ctrl+Z the sound still drives the level: $dragged became $REPLY"
feed sine
meter_until ">= 2000" "the Audio window's meter did not show the sine again"
echo "Ctrl+Z took the mapping back: the slider put the level at $dragged and it stays through silence"

# --- a tempo typed, and the session keeps it -----------------------------------
click 1326 336
xdotool key ctrl+a; frames
xdotool type --delay 20 90; frames
xdotool key Return; frames 5
save_session_through_menu "$work/saved.tavrin"
python3 - "$work/saved.tavrin" <<'PY' || fail "the saved session does not keep the sound and the tempo: $(cat "$work/saved.tavrin")"
import json, sys
s = json.load(open(sys.argv[1]))
assert s["audioInput"] == {"device": "Sound"}, s.get("audioInput")
assert s["tempo"] == {"bpm": 90.0, "follow": False}, s.get("tempo")
assert "audio" not in s["blocks"][0]["instances"][0], "the undone mapping was saved"
PY
echo "File > Save Session keeps the sound and the BPM typed (90)"

# --- a file that is not one ----------------------------------------------------------
# A WAV whose data chunk says it is far longer than the file: refused with its
# reason in the Audio window, and the device it would have replaced goes on.
printf 'RIFF\x24\x00\x00\x00WAVEfmt ' >"$work/cut.wav"
audio_window before-bad
warned=$(count_colour before-bad "rgb(255,153,76)")
choose_file_with 1696 96 "Choose a Sound" "$work/cut.wav"
t=$SECONDS
while audio_window bad; (($(count_colour bad "rgb(255,153,76)") < warned + 100 || $(count_colour bad "rgb(70,200,90)") < 2000)); do
  ((SECONDS - t > 15)) && fail "a file that is not a WAV left no reason in the Audio window, or stopped the device's sound"
  sleep 0.2
done
echo "a cut WAV chosen: its reason in the Audio window, and the device's sine still on the meter"
cp "$shots/bad-audio.png" "$work/audio-window-bad-file.png"

# --- the device goes away ---------------------------------------------------------
audio_window before-loss
warned=$(count_colour before-loss "rgb(255,153,76)")
module=$(pactl list short modules | awk '$2 == "module-pipe-source" {print $1}')
pactl unload-module "$module" || fail "PulseAudio did not take its pipe source away"
t=$SECONDS
while audio_window loss; ((SECONDS - t > 20)) && fail "the Audio window gives no reason once the device is gone, or still a level"; \
  (($(count_colour loss "rgb(255,153,76)") < warned + 100 || $(count_colour loss "rgb(70,200,90)") > 1000)); do sleep 0.2; done
frames 10 || fail "the frames stopped once the device went away"
echo "the device taken away: a reason in the Audio window, the meter silent, and the frames run on"
cp "$shots/loss-audio.png" "$work/audio-window-device-gone.png"
exit_through_menu
kill "${pids[@]}" 2>/dev/null
rm -rf "$pulse"
echo "7 passed, 0 failed"
