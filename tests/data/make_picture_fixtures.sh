#!/usr/bin/env bash
# Pictures for the image-source tests, made by encoders that are not
# Tavrin's: ffmpeg (OpenEXR, ZIP-compressed float) and ImageMagick (JPEG).
# Usage: make_picture_fixtures.sh OUTDIR
set -euo pipefail
out="$1"
mkdir -p "$out"
# 4 x 2 of (128, 64, 32) / 255 in 32-bit float channels.
ffmpeg -hide_banner -loglevel error -f lavfi -i "color=c=0x804020:s=4x2" -frames:v 1 -pix_fmt gbrpf32le \
  -compression zip1 -y "$out/colour.exr"
head -c 200 "$out/colour.exr" >"$out/truncated.exr"
# What ffmpeg itself reads back from it: the first pixel's red, green and blue.
ffmpeg -hide_banner -loglevel error -i "$out/colour.exr" -f rawvideo -pix_fmt gbrpf32le -y "$out/colour.raw"
python3 - "$out/colour.raw" >"$out/colour.exr.txt" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
plane = len(data) // 3  # planes G, B, R
g, b, r = (struct.unpack_from("<f", data, k * plane)[0] for k in range(3))
print("%.9g %.9g %.9g" % (r, g, b))
PY
# 16 x 8 of #336699 at the highest quality.
convert -size 16x8 xc:'#336699' -quality 100 "$out/colour.jpg"
echo "pictures made in $out"
