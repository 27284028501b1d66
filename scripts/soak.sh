#!/usr/bin/env bash
# The long runs. With a number (or nothing): that many frames (10000) of two
# blocks edited, switched and rediscovered; exit code 1 when what the process
# holds grew after warm-up.
# With --all-inputs [MINUTES]: an hour (or MINUTES) of every input at once
# (H.264 and HAP video, an image sequence, OSC at 1,000 messages a second,
# Art-Net at 44 frames a second, automation, chase of Art-Net timecode at 30
# frames a second on the same port, the remote control, sound from a
# private PulseAudio's pipe source) inside a private network
# namespace; exit code 1 when private bytes, handles or threads grew after the
# first minute, or a frame took over 10 times the median.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ "${1:-}" = --all-inputs ]; then
  minutes="${2:-60}"
  if (($# > 2)) || ! [[ "$minutes" =~ ^[0-9]{1,4}$ ]] || ((10#$minutes < 1 || 10#$minutes > 1440)); then
    echo "usage: $(basename "$0") --all-inputs [MINUTES]   MINUTES from 1 to 1440 (default 60)" >&2
    exit 2
  fi
  export BUILD_DIR="${BUILD_DIR:-$here/../build}"
  # A prefix of its own (as run-program.sh takes), whose server starts inside the namespace.
  export WINEPREFIX="${WINEPREFIX:-$BUILD_DIR/wineprefix-programs}"
  if [ -z "${TAVRIN_IN_NETNS:-}" ]; then
    TAVRIN_BUILD_TESTS=ON bash "$here/build.sh" tavrin_soak_inputs
    clips="$BUILD_DIR/soak-clips"
    [ -f "$clips/ready.txt" ] || bash "$here/../tests/data/make_video_fixtures.sh" "$clips" >/dev/null
  fi
  source "$here/private-network.sh"
  in_private_network "$0" "$@"
  clips="Z:$BUILD_DIR/soak-clips"
  # The sound: a private PulseAudio's pipe source, fed a tone with clicks at 120 BPM round and round.
  source "$here/private-pulse.sh"
  start_private_pulse soak Soak 2
  feed_pid=""
  trap 'kill $feed_pid $pulse_pid 2>/dev/null; rm -rf "$pulse"' EXIT
  sox -D -n -r 48000 -c 2 -b 16 "$pulse/click.wav" synth 0.01 sine 3000 vol 0.8 pad 0 0.49
  sox -D "$pulse/click.wav" "$pulse/clicks.wav" repeat 59
  sox -D -m "$pulse/clicks.wav" "|sox -D -n -r 48000 -c 2 -p synth 30 sine 220 vol 0.2" "$pulse/music.wav"
  python3 "$here/../tests/e2e/pipe_feed.py" "$pulse/music.wav" "$pulse/soak.fifo" 0 loop 2>/dev/null &
  feed_pid=$!
  status=0
  bash "$here/run-program.sh" tavrin_soak_inputs "${clips//\//\\}" "$minutes" || status=$?
  exit "$status"
fi
source "$here/frame-count-arg.sh"
check_frame_count "renders two blocks for a long run and checks that nothing grows" 10000 "$@"
exec bash "$here/run-program.sh" tavrin_soak "$@"
