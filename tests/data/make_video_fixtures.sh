#!/usr/bin/env bash
# Short clips for the video-source tests, made by ffmpeg: frame k of 12 is
# one flat colour (64 x 48, 12 frames a second), encoded as H.264 in MP4
# (tagged BT.709, limited range) and as every HAP variant in MOV, chunked and
# not. Beside each, what ffmpeg itself decodes it to (`NAME.rgba`, every
# frame), the truth the tests compare with.
# Usage: make_video_fixtures.sh OUTDIR
set -euo pipefail
out="$1"
rm -rf "$out" && mkdir -p "$out/frames"
for k in $(seq 0 11); do
  convert -size 64x48 "xc:rgb($((20 * k)),$((255 - 20 * k)),$(((k * 37) % 256)))" "$out/frames/f$(printf %02d "$k").png"
done
in=(-hide_banner -loglevel error -framerate 12 -i "$out/frames/f%02d.png")
ffmpeg "${in[@]}" -vf format=gbrp,scale=out_color_matrix=bt709:out_range=tv,format=yuv420p -c:v libx264 -pix_fmt yuv420p -g 4 \
  -colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range tv -y "$out/h264.mp4"
# Untagged, as ffmpeg makes them by default: standard definition converted
# with BT.601, and an HD clip converted with BT.709 (the matrix players take
# for HD); ffmpeg itself takes BT.601 for every untagged file, so the HD
# one's truth is decoded with BT.709 named (and cropped to the usual size).
ffmpeg "${in[@]}" -c:v libx264 -pix_fmt yuv420p -g 4 -y "$out/h264-untagged.mp4"
ffmpeg -hide_banner -loglevel error -framerate 12 -i "$out/frames/f%02d.png" -frames:v 2 \
  -vf scale=1280:720:flags=neighbor,format=gbrp,scale=out_color_matrix=bt709:out_range=tv,format=yuv420p \
  -c:v libx264 -pix_fmt yuv420p -y "$out/h264-hd-untagged.mp4"
ffmpeg "${in[@]}" -c:v hap -format hap -y "$out/hap1.mov"
ffmpeg "${in[@]}" -c:v hap -format hap -chunks 4 -y "$out/hap1-chunks.mov"
ffmpeg "${in[@]}" -c:v hap -format hap -compressor none -y "$out/hap1-plain.mov"
ffmpeg "${in[@]}" -c:v hap -format hap_alpha -y "$out/hap5.mov"
ffmpeg "${in[@]}" -c:v hap -format hap_q -y "$out/hapy.mov"
ffmpeg "${in[@]}" -c:v hap -format hap_q -chunks 2 -y "$out/hapy-chunks.mov"
for f in hap1 hap1-chunks hap1-plain hap5 hapy hapy-chunks; do
  ffmpeg -hide_banner -loglevel error -i "$out/$f.mov" -f rawvideo -pix_fmt rgba -y "$out/$f.rgba"
done
ffmpeg -hide_banner -loglevel error -i "$out/h264.mp4" -vf scale=in_color_matrix=bt709:in_range=tv,format=rgba -f rawvideo \
  -y "$out/h264.rgba"
ffmpeg -hide_banner -loglevel error -i "$out/h264-untagged.mp4" -f rawvideo -pix_fmt rgba -y "$out/h264-untagged.rgba"
ffmpeg -hide_banner -loglevel error -i "$out/h264-hd-untagged.mp4" \
  -vf scale=in_color_matrix=bt709:in_range=tv,format=rgba,crop=64:48:0:0 -f rawvideo -y "$out/h264-hd-untagged.rgba"
echo "12 frames, 64 x 48, 12 frames a second" >"$out/ready.txt"
