# Sourced: a PulseAudio daemon of the caller's own (socket, cookie and state
# in a folder of its own) with a pipe source called NAME whose
# device.description is DESCRIPTION, fed through $pulse/NAME.fifo (48 kHz,
# 16-bit, CHANNELS channels, 1 unless given), and a null sink, both the
# defaults: start_private_pulse NAME DESCRIPTION [CHANNELS]. Sets $pulse and
# $pulse_pid, or says why not and returns 1. Wine, started after, sees the
# source as a capture device and the sink as its output.
start_private_pulse() {
  local tool
  for tool in pulseaudio pactl; do
    command -v "$tool" >/dev/null 2>&1 || { echo "the program '$tool' is not installed (run scripts/install-deps.sh)" >&2; return 1; }
  done
  # The name is a PulseAudio name; the description is quoted twice (module
  # argument, then property list), so it may hold blanks but no quotes.
  [[ "$1" =~ ^[A-Za-z0-9_.-]+$ ]] || { echo "a source name is letters, digits, '_', '.' and '-': '$1'" >&2; return 1; }
  [[ "$2" != *[\"\'\\]* ]] || { echo "a source description holds no quotes or backslashes: '$2'" >&2; return 1; }
  pulse="$(mktemp -d /tmp/tavrin-pulse.XXXXXX)"
  export PULSE_RUNTIME_PATH="$pulse/run" PULSE_STATE_PATH="$pulse/state" PULSE_SERVER="unix:$pulse/run/native"
  mkdir -p "$pulse/run" "$pulse/state"
  HOME="$pulse" pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$pulse/run/native" \
    -L "module-pipe-source source_name=$1 file=$pulse/$1.fifo format=s16le rate=48000 channels=${3:-1} source_properties='device.description=\"$2\"'" \
    -L "module-null-sink" >"$pulse/pulse.log" 2>&1 &
  pulse_pid=$!
  local t=$SECONDS
  until pactl list short sources 2>/dev/null | grep -q "^[0-9]*[[:space:]]$1[[:space:]]"; do
    if ((SECONDS - t > 20)) || ! kill -0 "$pulse_pid" 2>/dev/null; then
      echo "PulseAudio did not start its pipe source: $(tail -3 "$pulse/pulse.log")" >&2
      stop_private_pulse
      return 1
    fi
    sleep 0.1
  done
  # The pipe source is the default source: "the default capture device" is it.
  pactl set-default-source "$1" || { echo "PulseAudio did not take the pipe source as its default" >&2; stop_private_pulse; return 1; }
}

# Ends the daemon start_private_pulse started and removes its folder.
stop_private_pulse() {
  [ -n "${pulse_pid:-}" ] && kill "$pulse_pid" 2>/dev/null && wait "$pulse_pid" 2>/dev/null
  [ -n "${pulse:-}" ] && rm -rf "$pulse"
  pulse_pid=""
}
