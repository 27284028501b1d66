#!/usr/bin/env bash
# A render farm on a real scheduler: a single-node Slurm pool (Debian's munge,
# slurmctld and slurmd) started inside a private network namespace and
# stopped after. scripts/slurm-render.sh renders a session of the recording
# block (its colour is its time) as 48 frames in 4 chunks, to PNG and to HAP
# (a join job after the chunks): the PNG folder is byte for byte a single
# render's, the joined movie decodes (ffmpeg's framemd5) frame for frame as
# the single render's. Then a block that crashes at 0.9 s makes chunk 2
# fail: --status names it with Tavrin's exit code and its console lines, and
# the join does not run; chunk 2 run again alone with --only (the block
# fixed) completes the movie, frame for frame the single render's.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# Everything below runs inside the namespace, the prefix's Wine server with it.
BUILD_DIR="${BUILD_DIR:-$(cd "$2/.." && pwd)}"
export BUILD_DIR
source "$here/../../scripts/private-network.sh"
in_private_network "$0" "$@"
source "$here/e2e-lib.sh" "$@"
source "$here/../../scripts/private-slurm.sh"
command -v ffmpeg >/dev/null || fail "ffmpeg is not installed (run scripts/install-deps.sh)"
cd "$bin_dir" || exit 1
work="$BUILD_DIR/slurm-work"
rm -rf "$work" && mkdir -p "$work"
start_private_slurm 2 || fail "no Slurm pool"
trap 'stop_private_slurm; rm -rf "$slurm"' EXIT
# The tasks use this run's prefix (the namespace has its own server for it).
export TAVRIN_FARM_PREFIX="$WINEPREFIX" TAVRIN_RECORDER_SETUP
printf 'text\tpaint-time\t1\n' >"$work/paint-time.txt"
printf 'text\tpaint-time\t1\ntext\tcrash-at\t0.9\n' >"$work/crash.txt"
TAVRIN_RECORDER_SETUP="$(win_path "$work/paint-time.txt")"
python3 -c "
import json, sys
json.dump({'tavrinSession': 1, 'outputWidth': 32, 'outputHeight': 32,
           'blocks': [{'path': sys.argv[2], 'instances': [{}]}]}, open(sys.argv[1], 'w'))" \
  "$work/show.tavrin" "$(win_path "$bin_dir/recorder.qvbdll")"

# The single renders to compare with.
for format in png hap; do
  wine "$exe" --render "$(win_path "$work/single-$format")" --frames 48 --fps 30 --format $format \
    "$(win_path "$work/show.tavrin")" >"$work/single.txt" 2>&1 </dev/null || fail "the single $format render failed: $(tail -3 "$work/single.txt")"
done
ffmpeg -loglevel error -i "$work/single-hap/recorder-0.mov" -f framemd5 - | grep -v '^#' >"$work/single.md5"

# Submits, then waits until Slurm holds none of the jobs it printed.
farm() {
  bash "$here/../../scripts/slurm-render.sh" --session "$work/show.tavrin" --frames 48 --fps 30 --chunk 12 "$@" \
    >"$work/submit.txt" 2>&1 || fail "slurm-render.sh $* refused: $(cat "$work/submit.txt")"
  local ids t=$SECONDS
  ids=$(grep -o 'job [0-9]*' "$work/submit.txt" | cut -d' ' -f2 | paste -sd,)
  [ -n "$ids" ] || fail "slurm-render.sh submitted nothing: $(cat "$work/submit.txt")"
  while squeue -h -j "$ids" 2>/dev/null | grep -q .; do
    ((SECONDS - t > 240)) && fail "the jobs $ids did not end: $(squeue -j "$ids" 2>&1 | tail -4)"
    sleep 0.5
  done
}
md5_of() { ffmpeg -loglevel error -i "$1" -f framemd5 - | grep -v '^#'; }

farm --out "$work/farm-png" --format png
bash "$here/../../scripts/slurm-render.sh" --status "$work/farm-png" >"$work/status.txt" || fail "the PNG render is not done: $(cat "$work/status.txt")"
diff -r -x .farm "$work/single-png" "$work/farm-png" >/dev/null ||
  fail "the farm's PNGs are not the single render's: $(diff -rq -x .farm "$work/single-png" "$work/farm-png" | head -3)"
echo "Slurm, 4 chunks of 12 to PNG: the folder byte for byte the single render's"

farm --out "$work/farm-hap" --format hap
bash "$here/../../scripts/slurm-render.sh" --status "$work/farm-hap" >"$work/status.txt" || fail "the HAP render is not done: $(cat "$work/status.txt")"
md5_of "$work/farm-hap/recorder-0.mov" | cmp -s - "$work/single.md5" || fail "the farm's joined movie does not decode as the single render's"
echo "Slurm, 4 chunks of 12 to HAP and a join job: the movie frame for frame the single render's"

TAVRIN_RECORDER_SETUP="$(win_path "$work/crash.txt")"
farm --out "$work/farm-crash" --format hap
bash "$here/../../scripts/slurm-render.sh" --status "$work/farm-crash" >"$work/status.txt" && fail "a render with a failed chunk says it is done"
grep -q "chunk 2 (frames 24 to 35): tavrin.exe exited with 1" "$work/status.txt" || fail "the failed chunk is not named with its exit code: $(cat "$work/status.txt")"
grep -q "stopped" "$work/status.txt" || fail "the failed chunk's console lines are not shown: $(cat "$work/status.txt")"
grep -q "3 of 4 chunks done; 1 failed (2)" "$work/status.txt" || fail "the other chunks are not done: $(cat "$work/status.txt")"
grep -q "join: not run" "$work/status.txt" && [ ! -e "$work/farm-crash/recorder-0.mov" ] || fail "the join ran after a failed chunk"
echo "a chunk that crashes is named with its exit code and console lines, and the join does not run"
TAVRIN_RECORDER_SETUP="$(win_path "$work/paint-time.txt")"
farm --out "$work/farm-crash" --format hap --only 2
bash "$here/../../scripts/slurm-render.sh" --status "$work/farm-crash" >"$work/status.txt" || fail "chunk 2 run again did not finish the render: $(cat "$work/status.txt")"
md5_of "$work/farm-crash/recorder-0.mov" | cmp -s - "$work/single.md5" || fail "the movie after chunk 2 was run again is not the single render's"
echo "chunk 2 run again alone: the join runs and the movie is the single render's"
echo "4 passed, 0 failed"
