#!/usr/bin/env bash
# A render split into chunks adds up to the single render, through the real
# tavrin.exe: 24 frames of the recording block (its colour is its time) at
# 30 frames a second rendered whole, then as 2, 3 and 4 chunks with
# --start-frame. The chunks' PNGs fill one folder byte for byte as the single
# render's; their HAP movies joined with --join-movies decode (ffmpeg's
# framemd5) frame for frame as the single render's movie; each chunk hands
# the block exactly the single render's times (as the block logs them, to 17
# digits). A block whose picture carries three renders of state gives a
# chunk the single render's pictures with --preroll and not without.
# --join-movies refuses, with exit code 2, a reason and no file: another
# size, rate or codec, a truncated movie, a file that is not one; and
# --start with --start-frame is refused.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/e2e-lib.sh" "$@"
cd "$bin_dir" || exit 1
command -v ffmpeg >/dev/null || fail "ffmpeg is not installed (run scripts/install-deps.sh)"
work="$BUILD_DIR/chunks-work"
rm -rf "$work" && mkdir -p "$work"
printf 'text\tpaint-time\t1\n' >"$work/paint-time.txt"
printf 'text\tpaint-trail\t1\n' >"$work/paint-trail.txt"
export TAVRIN_RECORDER_SETUP TAVRIN_RECORDER_LOG
TAVRIN_RECORDER_SETUP="$(win_path "$work/paint-time.txt")"
frames=24
# Runs tavrin.exe with these arguments; its console output in $work/out.txt, its exit code in RC.
run() {
  wine "$exe" "$@" >"$work/out.txt" 2>&1 </dev/null &
  local pid=$! t=$SECONDS
  while kill -0 $pid 2>/dev/null; do ((SECONDS - t > 120)) && { kill $pid; fail "tavrin.exe $* did not end"; }; sleep 0.1; done
  wait $pid
  RC=$?
  grep -v ':fixme:' "$work/out.txt" >"$work/said.txt"
}
# render FOLDER LOG [ARGS...]: the recorder rendered at 32 x 32, 30 frames a second.
render() {
  local folder=$1 calls=$2
  shift 2
  TAVRIN_RECORDER_LOG="$(win_path "$calls")"
  run --render "$(win_path "$folder")" --fps 30 --size 32x32 "$@" recorder.qvbdll
  ((RC == 0)) || fail "the render into $folder ($*) ended with $RC: $(cat "$work/said.txt")"
}
# The render's times: each of its frames steps by exactly 1/30.
times_of() { awk '$1 == "MorvaneSetTime" && $3 == "0.033333333333333333" {print $2}' "$1"; }

render "$work/whole-png" "$work/whole-png.calls" --frames $frames
render "$work/whole-hap" "$work/whole-hap.calls" --frames $frames --format hap
times_of "$work/whole-png.calls" >"$work/whole.times"
[ "$(wc -l <"$work/whole.times")" = $frames ] || fail "the single render did not render $frames frames"
ffmpeg -loglevel error -i "$work/whole-hap/recorder-0.mov" -f framemd5 "$work/whole.md5" || fail "ffmpeg cannot read the single render's movie"

for chunks in 2 3 4; do
  size=$((frames / chunks))
  rm -rf "$work/png-$chunks" "$work/times-$chunks"
  movies=()
  for ((c = 0; c < chunks; ++c)); do
    render "$work/png-$chunks" "$work/png-$chunks-$c.calls" --frames $size --start-frame $((c * size))
    render "$work/hap-$chunks-$c" "$work/hap-$chunks-$c.calls" --frames $size --start-frame $((c * size)) --format hap
    times_of "$work/png-$chunks-$c.calls" >>"$work/times-$chunks"
    movies+=("$(win_path "$work/hap-$chunks-$c/recorder-0.mov")")
  done
  diff -r "$work/whole-png" "$work/png-$chunks" >/dev/null ||
    fail "$chunks chunks' PNGs are not the single render's: $(diff -rq "$work/whole-png" "$work/png-$chunks" | head -3)"
  cmp -s "$work/whole.times" "$work/times-$chunks" ||
    fail "$chunks chunks handed the block other times than the single render: $(diff "$work/whole.times" "$work/times-$chunks" | head -4)"
  run --join-movies "$(win_path "$work/joined-$chunks.mov")" "${movies[@]}"
  ((RC == 0)) || fail "joining $chunks chunks ended with $RC: $(cat "$work/said.txt")"
  grep -q "Joined $chunks movies, $frames frames" "$work/said.txt" || fail "the join did not say what it did: $(cat "$work/said.txt")"
  ffmpeg -loglevel error -i "$work/joined-$chunks.mov" -f framemd5 "$work/joined-$chunks.md5" || fail "ffmpeg cannot read the joined movie"
  diff <(grep -v '^#' "$work/whole.md5") <(grep -v '^#' "$work/joined-$chunks.md5") >/dev/null ||
    fail "the $chunks chunks' joined movie does not decode as the single render's"
  echo "$chunks chunks: the PNG folder byte for byte, the joined HAP movie frame for frame (framemd5), the block's times exactly the single render's"
done

# A block with state: frame 12 on shows the time of three renders before.
TAVRIN_RECORDER_SETUP="$(win_path "$work/paint-trail.txt")"
render "$work/trail-whole" "$work/trail.calls" --frames $frames
render "$work/trail-cold" "$work/trail.calls" --frames 12 --start-frame 12
render "$work/trail-warm" "$work/trail.calls" --frames 12 --start-frame 12 --preroll 0.1
for k in $(seq 12 23); do
  name="recorder-0_$(printf %05d "$k").png"
  cmp -s "$work/trail-whole/$name" "$work/trail-warm/$name" || fail "with --preroll 0.1, frame $k is not the single render's"
done
cmp -s "$work/trail-whole/recorder-0_00012.png" "$work/trail-cold/recorder-0_00012.png" &&
  fail "without a pre-roll the stateful block's first frame should not be the single render's"
[ "$(ls "$work/trail-warm" | wc -l)" = 12 ] || fail "the pre-roll's frames were written: $(ls "$work/trail-warm")"
echo "a block with state: --preroll 0.1 (3 frames, not written) gives the chunk the single render's pictures; without, not"
TAVRIN_RECORDER_SETUP="$(win_path "$work/paint-time.txt")"

# Movies that do not join.
render "$work/small" "$work/small.calls" --frames 2 --format hap --size 16x16
render "$work/slow" "$work/slow.calls" --frames 2 --format hap --fps 25
render "$work/alpha" "$work/alpha.calls" --frames 2 --format hap --alpha
head -c 3000 "$work/whole-hap/recorder-0.mov" >"$work/cut.mov"
echo "not a movie" >"$work/text.mov"
first="$(win_path "$work/whole-hap/recorder-0.mov")"
for bad in "small/recorder-0.mov:16 x 16" "slow/recorder-0.mov:another frame rate" "alpha/recorder-0.mov:Hap5" \
  "cut.mov:not a movie" "text.mov:not a movie" "missing.mov:cannot open"; do
  file=${bad%%:*} why=${bad#*:}
  rm -f "$work/bad.mov" "$work/bad.mov.partial"
  run --join-movies "$(win_path "$work/bad.mov")" "$first" "$(win_path "$work/$file")"
  ((RC == 2)) || fail "joining $file ended with $RC, not 2"
  grep -q "$why" "$work/said.txt" || fail "joining $file did not say \"$why\": $(cat "$work/said.txt")"
  [ ! -e "$work/bad.mov" ] && [ ! -e "$work/bad.mov.partial" ] || fail "joining $file left a file"
done
echo "--join-movies refuses another size, rate and codec, a truncated movie, a text and a missing file: exit 2, the reason, no file"
run --render "$(win_path "$work/both")" --frames 2 --fps 30 --start 1 --start-frame 30 recorder.qvbdll
((RC == 2)) || fail "--start with --start-frame ended with $RC, not 2"
echo "--start with --start-frame: exit 2"
echo "6 passed, 0 failed"
