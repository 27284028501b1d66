#!/usr/bin/env bash
# Offline renders through the real tavrin.exe. From the command line: the
# recording block, whose colour is its time, gives N PNGs where frame k shows
# time start + k / fps; two renders of the demo block are byte for byte the
# same; a HAP movie is read by ffprobe and ffmpeg and matches the PNGs within
# DXT1's error; an unwritable folder and a block crashing at frame 5 each end
# with a message and a non-zero exit. Through the window: File > "Render to
# Files..", then Esc, stops the render and leaves only whole files.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/e2e-lib.sh" "$@"
cd "$bin_dir" || exit 1
rm -f imgui.ini
command -v ffprobe >/dev/null && command -v ffmpeg >/dev/null || fail "ffmpeg is not installed (run scripts/install-deps.sh)"

work="$BUILD_DIR/render-work"
rm -rf "$work" && mkdir -p "$work"
printf 'text\tpaint-time\t1\n' >"$work/paint-time.txt"
export TAVRIN_RECORDER_SETUP=""

# Runs a command-line render; its console output in $work/out.txt, its exit code in RC.
render() {
  wine "$exe" --render "$@" >"$work/out.txt" 2>&1 </dev/null &
  local pid=$! t=$SECONDS
  while kill -0 $pid 2>/dev/null; do ((SECONDS - t > 120)) && { kill $pid; fail "the render did not end: $(tail -3 "$work/out.txt")"; }; sleep 0.1; done
  wait $pid
  RC=$?
  grep -v ':fixme:' "$work/out.txt" >"$work/said.txt"
}
# The colour of a pixel of a PNG, "r g b a".
png_pixel() { convert "$1" -crop 1x1+"$2"+"$3" rgba:- | od -An -tu1 | xargs; }

# 1. Frame k shows time start + k / fps (in whole ms: red, green, blue bytes).
TAVRIN_RECORDER_SETUP="$(win_path "$work/paint-time.txt")"
render "$(win_path "$work/times")" --frames 12 --fps 25 --start 1.5 --size 64x32 --log "$(win_path "$work/log.txt")" recorder.qvbdll
((RC == 0)) || fail "the render ended with $RC: $(cat "$work/said.txt")"
[ "$(ls "$work/times" | wc -l)" = 12 ] || fail "12 frames were asked for: $(ls "$work/times")"
for k in $(seq 0 11); do
  f="$work/times/recorder-0_$(printf %05d "$k").png"
  [ "$(identify -format '%w %h' "$f")" = "64 32" ] || fail "frame $k is not 64 x 32"
  want=$(python3 -c "ms = round((1.5 + $k / 25) * 1000); print(ms & 255, (ms >> 8) & 255, (ms >> 16) & 255, 255)")
  [ "$(png_pixel "$f" 10 10)" = "$want" ] || fail "frame $k shows $(png_pixel "$f" 10 10), the time's colour is $want"
done
grep -q 'Rendered 12 frames' "$work/said.txt" || fail "the console was not told the outcome: $(cat "$work/said.txt")"
grep -q 'Rendered 12 frames' "$work/log.txt" || fail "the log was not told the outcome"
echo "12 PNGs, frame k showing time 1.5 + k / 25, the outcome on the console and in the log"

# 1a. A session that keeps output windows renders as one that keeps none, on a
# display without the monitor they name, and the block is handed exactly the
# render's frames: 8 MorvaneSetTime calls, none before or after.
recorder_path=$(win_path "$(pwd)/recorder.qvbdll" | sed 's/\\/\\\\/g')
for kind in plain outputs; do
  outputs=""
  [ $kind = outputs ] && outputs=', "outputs": [ { "show": 0, "monitor": 1 }, { "show": "testcard", "monitor": 2 } ]'
  printf '{ "tavrinSession": 1, "outputWidth": 64, "outputHeight": 32,\n  "blocks": [ { "path": "%s", "instances": [ {} ] } ]%s }\n' \
    "$recorder_path" "$outputs" >"$work/$kind.tavrin"
  TAVRIN_RECORDER_LOG="$(win_path "$work/$kind.calls")" render "$(win_path "$work/session-$kind")" --frames 8 --fps 30 "$(win_path "$work/$kind.tavrin")"
  ((RC == 0)) || fail "the render of a session with $kind ended with $RC: $(cat "$work/said.txt")"
  calls=$(grep -c '^MorvaneSetTime ' "$work/$kind.calls")
  ((calls == 8)) || fail "a render of 8 frames ($kind) handed the block $calls MorvaneSetTime calls: $(grep '^MorvaneSetTime ' "$work/$kind.calls" | tail -4)"
done
grep -q "the session's 2 output windows are left out" "$work/said.txt" || fail "the outputs left out were not said: $(cat "$work/said.txt")"
diff -r "$work/session-plain" "$work/session-outputs" >/dev/null || fail "a session's outputs changed the rendered frames"
echo "a session with outputs on monitors 1 and 2 renders (the outputs left out, said) the frames of one without; 8 frames, 8 MorvaneSetTime calls"
TAVRIN_RECORDER_SETUP=""

# 2. The demo block, twice: the same bytes.
for run in a b; do
  render "$(win_path "$work/demo-$run")" --frames 4 --fps 30 --start 2 --size 320x180 demo_scene.qvbdll
  ((RC == 0)) || fail "the demo render ended with $RC: $(cat "$work/said.txt")"
done
diff -r "$work/demo-a" "$work/demo-b" >/dev/null || fail "two renders of the demo block differ"
[ "$(ls "$work/demo-a" | wc -l)" = 4 ] || fail "the demo render did not write 4 frames"
echo "two renders of the demo block are byte-identical"

# 3. HAP: read by ffprobe and ffmpeg, close to the PNGs of the same frames.
render "$(win_path "$work/hap")" --frames 6 --fps 30 --start 2 --size 320x180 --format hap demo_scene.qvbdll
((RC == 0)) || fail "the HAP render ended with $RC: $(cat "$work/said.txt")"
mov="$work/hap/demo_scene-0.mov"
probe=$(ffprobe -v error -count_frames -show_entries stream=codec_name,codec_tag_string,width,height,nb_read_frames,r_frame_rate -of compact=p=0 "$mov")
[ "$probe" = "codec_name=hap|codec_tag_string=Hap1|width=320|height=180|r_frame_rate=30/1|nb_read_frames=6" ] ||
  fail "ffprobe reads the movie as: $probe"
ffmpeg -v error -i "$mov" -f rawvideo -pix_fmt rgba "$work/hap.rgba" || fail "ffmpeg could not decode the movie"
render "$(win_path "$work/png6")" --frames 6 --fps 30 --start 2 --size 320x180 demo_scene.qvbdll
for k in $(seq 0 5); do convert "$work/png6/demo_scene-0_$(printf %05d "$k").png" rgba:- || fail "ImageMagick could not read frame $k"; done >"$work/png.rgba"
# DXT1 keeps 4 colours per 4 x 4 block, their ends in 5-6-5 bits: a smooth
# area is off by up to half a 5-bit step (4 levels), a block across an edge
# (the demo's thin lines) by much more. So: on average within 2 levels a
# channel, and 99% of channels within 12 (measured here: 0.8 and 5; largest 49).
python3 - "$work/hap.rgba" "$work/png.rgba" <<'PY' || fail "the HAP frames are not the PNGs within DXT1's error"
import sys
a, b = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read()
assert len(a) == len(b) == 6 * 320 * 180 * 4, (len(a), len(b))
for k in range(6):
    frame = slice(k * 320 * 180 * 4, (k + 1) * 320 * 180 * 4)
    d = sorted(abs(x - y) for i, (x, y) in enumerate(zip(a[frame], b[frame])) if i % 4 != 3)
    mean, p99 = sum(d) / len(d), d[int(len(d) * 0.99)]
    print(f"frame {k}: mean {mean:.2f}, 99th percentile {p99}, largest {d[-1]}")
    assert mean <= 2 and p99 <= 12
PY
# The recorder's flat colour per frame survives DXT1 within 2 levels (a flat
# block's colour is made of two 5-6-5 ends): frame k of the movie is time k / 25.
TAVRIN_RECORDER_SETUP="$(win_path "$work/paint-time.txt")"
render "$(win_path "$work/hap-times")" --frames 8 --fps 25 --size 64x32 --format hap recorder.qvbdll
TAVRIN_RECORDER_SETUP=""
ffmpeg -v error -i "$work/hap-times/recorder-0.mov" -f rawvideo -pix_fmt rgba - | python3 -c "
import sys
data = sys.stdin.buffer.read()
assert len(data) == 8 * 64 * 32 * 4, len(data)
for k in range(8):
    ms = round(k / 25 * 1000)
    px = tuple(data[k * 64 * 32 * 4:][:4])
    want = (ms & 255, (ms >> 8) & 255, 0, 255)
    assert all(abs(a - b) <= 2 for a, b in zip(px, want)), (k, px, want)
" || fail "the HAP movie's frames are not the times in order"
render "$(win_path "$work/hap5")" --frames 2 --fps 24 --size 64x64 --format hap --alpha demo_scene.qvbdll
[ "$(ffprobe -v error -show_entries stream=codec_tag_string,r_frame_rate -of compact=p=0 "$work/hap5/demo_scene-0.mov")" = "codec_tag_string=Hap5|r_frame_rate=24/1" ] ||
  fail "--alpha did not give a Hap5 movie"
echo "HAP: ffprobe reads hap / Hap1, 6 frames at 30 fps; ffmpeg's decode matches the PNGs within DXT1's error; --alpha gives Hap5"

# 4. Failures name their reason and end non-zero.
touch "$work/a-file"
render "$(win_path "$work/a-file/frames")" --frames 3 --fps 25 recorder.qvbdll
((RC != 0)) || fail "a folder that cannot be made ended with 0"
grep -q 'cannot render: cannot make the folder' "$work/said.txt" || fail "the unwritable folder was not named: $(cat "$work/said.txt")"
TAVRIN_CRASHER=MorvaneRenderFrameToRenderTarget:access:5 render "$(win_path "$work/crash")" --frames 20 --fps 25 --size 64x32 crasher.qvbdll
((RC != 0)) || fail "a block crashing in the render ended with 0"
grep -q 'The render stopped: at frame 5, instance crasher-0 stopped: ' "$work/said.txt" || fail "the crash was not named: $(cat "$work/said.txt")"
[ "$(ls "$work/crash")" = "$(printf 'crasher-0_%05d.png\n' 0 1 2 3 4)" ] || fail "the crashed render left: $(ls "$work/crash")"
echo "an unwritable folder and a crash at frame 5 each end non-zero with their reason; frames 0 to 4 stay"

# No display: the render cannot start, says so and exits 2 (a script must not take it for a success).
DISPLAY= render "$(win_path "$work/no-display")" --frames 2 --fps 25 recorder.qvbdll
((RC == 2)) || fail "a render without a display ended with $RC: $(cat "$work/said.txt")"
grep -q 'cannot render: no window could be made' "$work/said.txt" || fail "no reason without a display: $(cat "$work/said.txt")"
[ ! -e "$work/no-display" ] || fail "a render without a display made its folder"
echo "without a display the render exits 2 with its reason"

# A full disk: a 400 kB file system of its own (a private mount namespace,
# with Wine's server started inside it, since the server opens the files).
for _ in 1 2; do
wineserver -k 2>/dev/null; wineserver -w
unshare -m bash -c '
  mount -t tmpfs -o size=400k tmpfs "$1" || exit 99
  wine "$2" --render "$3" --frames 300 --fps 25 --size 320x180 demo_scene.qvbdll >"$4" 2>&1 </dev/null
  rc=$?
  ls "$1/frames" >"$5"
  wineserver -k 2>/dev/null; wineserver -w
  exit $rc' _ "$(mkdir -p "$work/full" && echo "$work/full")" "$exe" "$(win_path "$work/full/frames")" "$work/out.txt" \
  "$work/full-list.txt"
rc=$?
# Tavrin always says why a render stopped; a run that said nothing at all
# and made no folder was never started by Wine (silent with its messages
# off), and is tried once more.
{ ((rc == 0 || rc == 99)) || grep -qv ':fixme:' "$work/out.txt" || [ -s "$work/full-list.txt" ]; } && break
echo "Wine did not start the full-disk render (exit code $rc, nothing said); once more"
done
((rc != 99)) || fail "no private file system for the full-disk case (unshare -m and mount need root)"
((rc != 0)) || fail "a render onto a full disk ended with 0"
grep -v ':fixme:' "$work/out.txt" | grep -q 'The render stopped: cannot write .*demo_scene-0_[0-9]*\.png: ' ||
  fail "the full disk was not named: $(grep -v fixme "$work/out.txt")"
grep -v '^demo_scene-0_[0-9]\{5\}\.png$' "$work/full-list.txt" && fail "a full disk left other files: $(cat "$work/full-list.txt")"
n=$(wc -l <"$work/full-list.txt")
((n > 0 && n < 300)) || fail "the full disk took $n frames"
grep -v ':fixme:' "$work/out.txt" | grep -q " frames were rendered; $n whole files remain in " ||
  fail "the message does not count the $n files left: $(grep -v fixme "$work/out.txt" | tail -1)"
echo "a full disk stops the render with the file and the reason, non-zero, leaving $n whole frames"

# 5. Minimised from the start, the render still runs and ends with 0.
TAVRIN_RECORDER_SETUP="$(win_path "$work/paint-time.txt")"
wine ./wintool.exe launch-minimised tavrin.exe --render "$(win_path "$work/minimised")" --frames 5 --fps 25 --size 64x32 recorder.qvbdll >/dev/null 2>&1
rc=$?
((rc == 0)) || fail "the minimised render ended with $rc"
[ "$(png_pixel "$work/minimised/recorder-0_00004.png" 1 1)" = "160 0 0 255" ] || fail "the minimised render's last frame is wrong"
echo "a render started minimised writes its frames and ends with 0"

# 5a. --audio: a WAV file made by sox (half a second of silence, then a 1 kHz
# sine at -6 dBFS) drives the recorder's level through a session's mapping;
# each frame is handed the level of its own interval: 0, then 0.354.
command -v sox >/dev/null 2>&1 || fail "the program 'sox' is not installed (run scripts/install-deps.sh)"
sox -D -n -r 48000 -c 1 -b 16 "$work/step.wav" synth 1 sine 1000 vol 0.5 pad 0.5 0 || fail "sox made no sound"
printf 'property\tlevel\tfloat\t5\t-\t0\t0,10\t-1\t0\n' >"$work/level.txt"
python3 -c 'import json, sys; json.dump({"tavrinSession": 1, "outputWidth": 64, "outputHeight": 32, "blocks": [{"path": sys.argv[1], "instances": [{"audio": [
  {"property": "level", "source": "level", "low": 0, "high": 1}]}]}]}, open(sys.argv[2], "w"))' \
  "$(win_path "$(pwd)/recorder.qvbdll")" "$work/sound.tavrin"
export TAVRIN_RECORDER_LOG
TAVRIN_RECORDER_SETUP="$(win_path "$work/level.txt")"
TAVRIN_RECORDER_LOG="$(win_path "$work/sound-calls.txt")"
render "$(win_path "$work/sound")" --frames 30 --fps 30 --size 64x32 --audio "$(win_path "$work/step.wav")" \
  "$(win_path "$work/sound.tavrin")"
((RC == 0)) || fail "the render with --audio ended with $RC: $(cat "$work/said.txt")"
python3 - "$work/sound-calls.txt" <<'PY' || fail "the frames were not handed their interval's level (see $work/sound-calls.txt)"
import sys
level, checked = None, 0
for line in open(sys.argv[1], errors="replace"):
    if line.startswith("MorvaneSetFloatPropertyValueByIndex "):
        level = float(line.split()[1])
    elif line.startswith("MorvaneSetTime ") and level is not None:
        t = float(line.split()[1])
        want = 0.0 if t <= 0.5 + 1e-9 else 0.354
        assert abs(level - want) <= 0.01, (t, level, want)
        checked += 1
assert checked >= 29, checked
PY
echo "--audio: each of 30 frames was handed its own interval's level (0, then 0.354)"
TAVRIN_RECORDER_SETUP=""
TAVRIN_RECORDER_LOG=""

# 6. Closing the window stops a render after its frame: the movie is whole.
printf 'text\tpaint-time\t1\nresult\trender-busy-us\t20000\n' >"$work/slow.txt"
TAVRIN_RECORDER_SETUP="$(win_path "$work/slow.txt")"
wine "$exe" --render "$(win_path "$work/closed")" --frames 5000 --fps 25 --size 64x32 --format hap recorder.qvbdll >/dev/null 2>&1 </dev/null &
pid=$!
t=$SECONDS
until [ "$(stat -c %s "$work/closed/recorder-0.mov.partial" 2>/dev/null || echo 0)" -gt 2000 ]; do
  ((SECONDS - t > 60)) && fail "the movie never grew"; sleep 0.1
done
wine ./wintool.exe syscommand Tavrin close >/dev/null 2>&1
wait_exit $pid
rc=$?
((rc != 0)) || fail "a render stopped by closing the window ended with 0"
[ "$(ls "$work/closed")" = recorder-0.mov ] || fail "closing left: $(ls "$work/closed")"
n=$(ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 "$work/closed/recorder-0.mov")
((n > 0 && n < 5000)) || fail "the stopped movie holds $n frames"
echo "closing the window mid-render leaves a whole movie of $n frames and a non-zero exit"

# 7. Through the window: File > "Render to Files..", a folder and 1000 frames,
# Render, then Esc: the render stops and every file it left is whole.
TAVRIN_RECORDER_SETUP="$(win_path "$work/slow.txt")"
rm -f imgui.ini
V="$work/frames.txt"
val() { [ "$1" = frame ] || return 1; REPLY=$(cat "$V" 2>/dev/null); [ -n "$REPLY" ]; }
wine "$exe" --frame-count "$(win_path "$V")" recorder.qvbdll >/dev/null 2>&1 </dev/null &
WPID=$!
trap 'kill $WPID 2>/dev/null' EXIT
WID=$(wait_win '^Tavrin$' 60 "${WPID:-}") || fail "the main window did not appear"
client_origin
t=$SECONDS
until val frame && ((REPLY >= 30)); do ((SECONDS - t > 60)) && fail "no frames"; sleep 0.1; done
xdotool windowfocus "$WID"
xdotool key alt+f Down Down Down Down Return
frames 3
# The Folder field at (906, 236), Frames at (721, 259), Render at (708, 375).
# Ctrl+A is held over frames of its own: Dear ImGui reads keys once a frame.
select_all() { xdotool keydown ctrl; frames 2; key a; xdotool keyup ctrl; frames 2; }
click 906 236
select_all
xdotool type --delay 10 "$(win_path "$work/window")"
click 721 259
select_all
xdotool type --delay 30 1000
frames 3
click 708 375
t=$SECONDS
until [ "$(ls "$work/window" 2>/dev/null | grep -c '\.png$')" -ge 5 ]; do
  ((SECONDS - t > 60)) && fail "the render from the window wrote no frames"; sleep 0.1
done
at 1500 800
xdotool key Escape
# Stopped: no new file for two seconds (a frame takes 20 ms here).
t=$SECONDS
until [ "$(ls "$work/window" | wc -l)" = "$(sleep 2; ls "$work/window" | wc -l)" ]; do
  ((SECONDS - t > 30)) && fail "Esc did not stop the render"
done
count=$(ls "$work/window" | wc -l)
((count >= 5 && count < 1000)) || fail "the cancelled render left $count files"
# Frames are written in order: the cancelled render stopped at one, with no gap before it.
[ -f "$work/window/recorder-0_$(printf %05d $((count - 1))).png" ] || fail "the cancelled render's frames have a gap"
ls "$work/window" | grep -v '^recorder-0_[0-9]\{5\}\.png$' && fail "the cancelled render left other files"
for f in "$work/window"/*.png; do convert "$f" null: 2>/dev/null || fail "$f is not a whole PNG"; done
import -window root "$shots/render-cancelled.png"
exit_through_menu
echo "Render to Files.. from the window, then Esc: $count whole frames, nothing else"
echo "11 passed, 0 failed"
