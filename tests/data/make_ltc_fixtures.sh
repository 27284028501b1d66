#!/usr/bin/env bash
# LTC as sound from Debian's libltc (an encoder that is not Tavrin's), for the
# decoder's tests: at each rate and both sample rates, forwards and quiet
# (-42 dBFS) across a minute's start, and backwards and clipped (a 0 dBFS
# square wave amplified four times) back across it. The file names say how
# each was made: ltc-FPS-RATE-DIRECTION-LEVEL.wav, 90 frames each.
# Usage: make_ltc_fixtures.sh OUTDIR
set -euo pipefail
out="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mkdir -p "$out"
[ -f /usr/include/ltc.h ] || { echo "libltc-dev is not installed (run scripts/install-deps.sh)" >&2; exit 1; }
compiler="$(command -v cc || command -v gcc || command -v clang)" || { echo "no native C compiler" >&2; exit 1; }
maker="$out/ltc_wav_maker"
"$compiler" -O2 -o "$maker" "$here/tools/LtcWavMaker.c" -lltc -lm
for fps in 24 25 29.97 30; do
  for rate in 44100 48000; do
    "$maker" "$out/ltc-$fps-$rate-forward-quiet.wav" "$fps" "$rate" 90 00:00:58:00 -42
    "$maker" "$out/ltc-$fps-$rate-backward-clipped.wav" "$fps" "$rate" 90 00:01:01:10 0 4 reverse
  done
done
echo "LTC fixtures in $out"
