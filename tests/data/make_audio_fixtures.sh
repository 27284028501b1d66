#!/usr/bin/env bash
# Sounds made by Debian's sox for the audio analysis's tests, with sox's own
# measure of each (its `stats`: RMS and peak level in dBFS) in stats.txt:
# a second of silence; two seconds of sines at -6 dBFS at 100 Hz, 1 kHz and
# 8 kHz (one in each band); and a click track at 120 BPM (16 clicks of 4 ms
# at 3 kHz, the first 0.3 s in); and half a second of silence before a second
# of the 1 kHz sine. All 48 kHz, mono, 16-bit; the 1 kHz sine also as FLAC
# and MP3.
# Usage: make_audio_fixtures.sh OUTDIR
set -euo pipefail
out="$1"
command -v sox >/dev/null 2>&1 || { echo "sox is not installed (run scripts/install-deps.sh)" >&2; exit 1; }
mkdir -p "$out"
make=(sox -D -n -r 48000 -c 1 -b 16)  # no dither: silence is all zeros
"${make[@]}" "$out/silence.wav" trim 0 1
for hz in 100 1000 8000; do
  "${make[@]}" "$out/sine-$hz.wav" synth 2 sine "$hz" vol 0.5
done
# Half a second of silence, then a second of the 1 kHz sine: what an offline render's frames hear.
"${make[@]}" "$out/silence-then-sine.wav" synth 1 sine 1000 vol 0.5 pad 0.5 0
"${make[@]}" "$out/beat.wav" synth 0.004 sine 3000 vol 0.8 pad 0 0.496
sox -D "$out/beat.wav" "$out/clicks-body.wav" repeat 15
sox -D "$out/clicks-body.wav" "$out/clicks-120.wav" pad 0.3 0
rm -f "$out/beat.wav" "$out/clicks-body.wav"
# The 1 kHz sine in formats Windows decodes, not Tavrin: FLAC by sox, MP3 by ffmpeg.
sox -D "$out/sine-1000.wav" "$out/sine-1000.flac"
ffmpeg -loglevel error -y -i "$out/sine-1000.wav" -c:a libmp3lame -b:a 192k "$out/sine-1000.mp3"
: >"$out/stats.txt"
for f in "$out"/*.wav; do
  stats=$(sox "$f" -n stats 2>&1)
  rms=$(awk '/^RMS lev dB/ {print $4}' <<<"$stats")
  peak=$(awk '/^Pk lev dB/ {print $4}' <<<"$stats")
  echo "$(basename "$f") $rms $peak" >>"$out/stats.txt"
done
echo "audio fixtures in $out"
