#!/usr/bin/env bash
# The scripts a person types take only what they understand: help is shown
# and ends well, anything else gives the usage and a non-zero exit before
# anything is installed, built or started.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
passed=0 failed=0
expect() {  # expected exit code, text the output must hold, command...
  local want="$1" text="$2" out code
  shift 2
  out="$("$@" 2>&1 </dev/null)"
  code=$?
  if [ "$code" = "$want" ] && grep -qF -- "$text" <<<"$out"; then
    passed=$((passed + 1)); echo "ok    $* -> $code"
  else
    failed=$((failed + 1)); echo "FAIL  $* -> $code (wanted $want and \"$text\"): $out"
  fi
}
for script in bench soak render-bench video-bench inputs-bench output-bench; do
  expect 0 "usage: $script.sh [FRAMES]" bash "$root/scripts/$script.sh" --help
  expect 2 "'abc' is not a number of frames" bash "$root/scripts/$script.sh" abc
  expect 2 "'0' is not a number of frames" bash "$root/scripts/$script.sh" 0
  expect 2 "'-5' is not a number of frames" bash "$root/scripts/$script.sh" -5
  expect 2 "usage: $script.sh" bash "$root/scripts/$script.sh" 10 20
done
expect 0 "usage: fault-stall.sh [ROUNDS]" bash "$root/scripts/fault-stall.sh" --help
expect 2 "'x' is not a number of rounds" bash "$root/scripts/fault-stall.sh" x
expect 2 "usage: install-deps.sh [run|test]" bash "$root/scripts/install-deps.sh" everything
expect 2 "MINUTES from 1 to 1440" bash "$root/scripts/soak.sh" --all-inputs 0
expect 2 "MINUTES from 1 to 1440" bash "$root/scripts/soak.sh" --all-inputs soon
expect 2 "SECONDS of timecode from 5 to 3600" bash "$root/scripts/timecode-sync.sh" soon
expect 2 "SECONDS of timecode from 5 to 3600" bash "$root/scripts/timecode-sync.sh" 1
for script in capture-bench farm-bench; do
  expect 0 "usage: $script.sh" bash "$root/scripts/$script.sh" --help
  expect 2 "usage: $script.sh" bash "$root/scripts/$script.sh" abc
  expect 2 "usage: $script.sh" bash "$root/scripts/$script.sh" 10 20
done
expect 0 "slurm-render.sh --session FILE" bash "$root/scripts/slurm-render.sh" --help
expect 2 "unknown argument --nope" bash "$root/scripts/slurm-render.sh" --nope
expect 2 "slurm-render.sh --session FILE" bash "$root/scripts/slurm-render.sh" --frames 10
expect 2 "--chunk takes a whole number" bash "$root/scripts/slurm-render.sh" --session "$root/README.md" --out /tmp/x \
  --frames 10 --fps 30 --chunk zero
expect 2 "usage: soak.sh" bash "$root/scripts/soak.sh" --all-inputs 5 6
expect 2 "fuzz.sh: no target 'nope'" bash "$root/scripts/fuzz.sh" nope
expect 2 "usage: fuzz.sh [TARGET|all] [SECONDS]" bash "$root/scripts/fuzz.sh" osc ten
# A farm render of a session whose state runs across frames warns, naming
# what needs a pre-roll, unless it has one or is one chunk.
farm_check=$(mktemp -d)
mkdir -p "$farm_check/build/bin" && touch "$farm_check/build/bin/tavrin.exe"
cat >"$farm_check/show.tavrin" <<'JSON'
{ "tavrinSession": 1, "outputWidth": 64, "outputHeight": 64, "tempo": {"bpm": 120, "follow": true},
  "blocks": [ { "path": "glow.qvbdll", "instances": [ { "audio": [
    { "property": "level", "source": "level", "attack": 0.2, "release": 0.5 },
    { "property": "flash", "source": "onset" },
    { "property": "plain", "source": "low" } ] } ] } ] }
JSON
farm() { TAVRIN_FARM_BUILD="$farm_check/build" bash "$root/scripts/slurm-render.sh" --session "$farm_check/show.tavrin" \
  --out "$farm_check/out" --frames 100 --fps 25 --prepare-only "$@"; }
expect 0 'property "level": a sound mapping with smoothing (attack 0.2 s, release 0.5 s)' farm --chunk 25
expect 0 'property "flash": a sound mapping on onsets' farm --chunk 25
expect 0 "the tempo follows the sound" farm --chunk 25
quiet_farm() { ! farm "$@" 2>&1 | grep -q "warning"; }
expect 0 "" quiet_farm --chunk 25 --preroll 2
expect 0 "" quiet_farm --chunk 100
if farm --chunk 25 2>&1 | grep -q '"plain"'; then failed=$((failed + 1)); echo "FAIL  a mapping without smoothing was named"
else passed=$((passed + 1)); echo "ok    a mapping without smoothing is not named"; fi
rm -rf "$farm_check"

# A private PulseAudio: a description with a blank is the source's whole
# description, the daemon and its folder go with stop_private_pulse, and a
# name or description it cannot take is refused before any daemon starts.
pulse_check() {  # NAME DESCRIPTION: 0 when the source came up described so and everything was gone after
  bash -c 'source "$1/scripts/private-pulse.sh"
    start_private_pulse "$2" "$3" 1 || exit 3
    pactl list sources | grep -qF "Description: $3" || { stop_private_pulse; exit 4; }
    folder=$pulse; pid=$pulse_pid
    stop_private_pulse
    ! kill -0 "$pid" 2>/dev/null && [ ! -e "$folder" ]' _ "$root" "$1" "$2"
}
expect 0 "" pulse_check liveline "Live Line"
expect 3 "a source name is letters" pulse_check "live line" "Live Line"
expect 3 "no quotes" pulse_check liveline "Live 'Line'"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
