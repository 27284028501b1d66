#!/usr/bin/env bash
# A video file fed to an image input through the real tavrin.exe: "Video
# file" is chosen in the instance window's Source list and a HAP movie, then
# an H.264 MP4 (both made here by ffmpeg), picked in the dialog. The clock is
# paused and stepped to 0.1 s, and the recording block (told to sample its
# input and paint its tile with the pixel) shows frame 1 of each; the session
# saved through the menu keeps the video.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/e2e-lib.sh" "$@"
cd "$bin_dir" || exit 1
rm -f imgui.ini
wine reg delete 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\ComDlg32\LastVisitedMRU' /f >/dev/null 2>&1

work="$BUILD_DIR/video-input-work"
rm -rf "$work" && mkdir -p "$work"
bash "$here/../data/make_video_fixtures.sh" "$work/clips" || fail "ffmpeg could not make the clips"
printf 'property\tportal\timage\t\t-\t0\t-\ntext\tsample-image\tportal:20,20\ntext\tpaint-sampled\t1\n' >"$work/setup.txt"
export TAVRIN_RECORDER_SETUP TAVRIN_RECORDER_LOG
TAVRIN_RECORDER_SETUP="$(win_path "$work/setup.txt")"
log="$work/calls.txt"
TAVRIN_RECORDER_LOG="$(win_path "$log")"

val() { [ "$1" = frame ] && logged_frames; }
start_logged "$(win_path "$(pwd)/recorder.qvbdll")"

# Paused at 0, then steps of 1/60 s to 0.1 s, frame 1 of a 12-frame-a-second
# clip. A step key held across a slow frame repeats (Dear ImGui's repeat,
# after 0.275 s), so the clock is read after each press and stepped back
# when a press took two.
xdotool windowfocus "$WID"
key space
key Home
clock_steps() { grep '^MorvaneSetTime ' "$log" | tail -1 | cut -d' ' -f2 | python3 -c "import sys; print(round(float(sys.stdin.read()) * 60))"; }
for _ in $(seq 20); do
  steps=$(clock_steps)
  ((steps == 6)) && break
  if ((steps < 6)); then tap period; else tap comma; fi
done
now=$(grep '^MorvaneSetTime ' "$log" | tail -1 | cut -d' ' -f2)
python3 -c "import sys; sys.exit(0 if abs(float(sys.argv[1]) - 0.1) < 1e-9 else 1)" "$now" || fail "the clock is at $now s, not 0.1 s"

# Frame 1's colour as ffmpeg decodes the clip, at the sampled pixel (20, 20).
truth() { python3 -c "
import sys
d = open(sys.argv[1], 'rb').read()
at = (64 * 48 + 20 * 64 + 20) * 4
print(d[at], d[at + 1], d[at + 2])" "$work/clips/$1.rgba"; }

# Picks a file in the dialog the Choose.. button at (71, 356) opens.
choose() { choose_file_with 71 356 "Choose a Video" "$1"; }

# The Source list at (146, 333); its sixth entry, "Video file", at (76, 441).
click 146 333
click 76 441
choose "$work/clips/hap1.mov"
want_pixel 880 100 "$(truth hap1)" "the HAP movie's frame 1 on the tile"
import -window root "$shots/video-input-hap.png"
echo "a HAP movie picked for the image input: the tile shows its frame 1 at 0.1 s"

choose "$work/clips/h264.mp4"
# H.264 through Media Foundation: within a few levels of ffmpeg's decode.
pixel_turns 880 100 is "$(truth h264)" || fail "the MP4's frame 1 is not on the tile: $REPLY, not $(truth h264)"
echo "an H.264 MP4 picked for the image input: the tile shows its frame 1 at 0.1 s"

saved="$work/saved.tavrin"
save_session_through_menu "$saved"
python3 - "$saved" <<'PY' || fail "the saved session does not hold the video: $(cat "$saved")"
import json, sys
image = json.load(open(sys.argv[1]))["blocks"][0]["instances"][0]["images"][0]
assert image["source"] == "video" and image["path"].endswith("h264.mp4"), image
assert image["speed"] == 1 and image["loop"] is True and image["offset"] == 0, image
PY
echo "the saved session holds the video input"
exit_through_menu
echo "3 passed, 0 failed"
