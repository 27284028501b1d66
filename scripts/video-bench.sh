#!/usr/bin/env bash
# The video sources' benchmark on 1920 x 1080 clips ffmpeg makes here (HAP,
# Hap Q, H.264 and a still); an argument sets the frames of each part (240).
set -euo pipefail
here="$(dirname "${BASH_SOURCE[0]}")"
root="$(cd "$here/.." && pwd)"
source "$here/frame-count-arg.sh"
check_frame_count "measures video sources: HAP decoding and upload, the frame loop on HAP, H.264 through Media Foundation" 240 "$@"
clips="${BUILD_DIR:-$root/build}/video-bench"
if [ ! -f "$clips/ready" ]; then
  mkdir -p "$clips"
  src=(-hide_banner -loglevel error -f lavfi -i "testsrc2=size=1920x1080:rate=30" -frames:v 120)
  ffmpeg "${src[@]}" -c:v hap -format hap -chunks 8 -y "$clips/hap1.mov"
  ffmpeg "${src[@]}" -c:v hap -format hap_q -chunks 8 -y "$clips/hapq.mov"
  ffmpeg "${src[@]}" -c:v libx264 -pix_fmt yuv420p -preset veryfast -y "$clips/h264.mp4"
  ffmpeg -hide_banner -loglevel error -f lavfi -i "testsrc2=size=1920x1080" -frames:v 1 -y "$clips/still.png"
  touch "$clips/ready"
fi
exec bash "$here/run-program.sh" tavrin_video_bench "Z:${clips//\//\\}" "$@"
