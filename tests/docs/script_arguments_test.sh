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
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
