#!/usr/bin/env bash
# What live sound costs: a private PulseAudio's pipe source of 48 kHz stereo
# (a sine and noise from sox, fed at the pace it plays) captured by
# Tavrin's own capture code under Wine, with frames at 60 a second analysing
# it; prints the capture's CPU and the frame's cost. An argument sets the
# seconds of each measure (10).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  echo "usage: capture-bench.sh [SECONDS]   (1 to 3600: how long each measure runs; 10 unless given)"
  exit 0
fi
seconds="${1:-10}"
[ $# -le 1 ] && [[ "$seconds" =~ ^[0-9]+$ ]] && ((seconds >= 1 && seconds <= 3600)) || {
  echo "usage: capture-bench.sh [SECONDS]   (1 to 3600: how long each measure runs; 10 unless given)" >&2
  exit 2
}
export BUILD_DIR="${BUILD_DIR:-$here/../build}"
TAVRIN_BUILD_TESTS=ON bash "$here/build.sh" tavrin_capture_bench
source "$here/private-pulse.sh"
start_private_pulse bench Bench 2
feed_pid=""
trap 'kill $feed_pid $pulse_pid 2>/dev/null; rm -rf "$pulse"' EXIT
sox -D -n -r 48000 -c 2 -b 16 "$pulse/music.wav" synth $((2 * seconds + 10)) sine 440 whitenoise vol 0.3
python3 "$here/../tests/e2e/pipe_feed.py" "$pulse/music.wav" "$pulse/bench.fifo" 0 2>/dev/null &
feed_pid=$!
bash "$here/run-program.sh" tavrin_capture_bench Bench "$seconds"
