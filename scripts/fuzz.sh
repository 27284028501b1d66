#!/usr/bin/env bash
# Builds the fuzz targets natively with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs them: every target when none is named,
# SECONDS each (60 when not said). Each first runs every reproducer kept in
# tests/fuzz/found/TARGET/ (faults found before, now fixed), then fuzzes from
# its seed corpus (made once from the tests' own fixtures) and what earlier
# runs found. Exits 1 when a target finds a fault and prints the reproducer's
# path and the sanitizer's report.
# Usage: fuzz.sh [TARGET|all] [SECONDS]
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
targets_all=(osc dmx snappy hap quicktime pe values session timecode ltc remote commands midi wav)
what="${1:-all}"
seconds="${2:-60}"
case "$seconds" in '' | *[!0-9]*) echo "usage: fuzz.sh [TARGET|all] [SECONDS]" >&2; exit 2 ;; esac
if [ "$what" = all ]; then targets=("${targets_all[@]}")
else
  [[ " ${targets_all[*]} " == *" $what "* ]] || { echo "fuzz.sh: no target '$what' (${targets_all[*]})" >&2; exit 2; }
  targets=("$what")
fi
bash "$root/scripts/install-deps.sh" test >/dev/null || exit 2
out="${FUZZ_BUILD_DIR:-$root/build/fuzz}"
# Made again when an older one compiles C with another compiler than clang (only clang has libFuzzer).
if [ -f "$out/CMakeCache.txt" ] && ! grep -q '^CMAKE_C_COMPILER:[A-Z]*=.*clang' "$out/CMakeCache.txt"; then
  rm -rf "$out/CMakeCache.txt" "$out/CMakeFiles" "$out/build.ninja"
fi
if [ ! -f "$out/build.ninja" ]; then
  cmake -S "$root/tests/fuzz" -B "$out" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    >/dev/null || exit 2
fi
cmake --build "$out" -- -j"$(nproc)" >"$out/build.log" 2>&1 || { cat "$out/build.log"; exit 2; }

# The seeds, once: the video tests' clips and a HAP frame cut from each HAP movie.
seeds="$out/seeds"
# Made again when a target has no seeds yet (one added since they were made).
missing_seeds=0
for t in "${targets[@]}"; do [ -d "$seeds/$t" ] || missing_seeds=1; done
if [ ! -f "$seeds/.made" ] || [ "$missing_seeds" = 1 ]; then
  rm -rf "$seeds" && mkdir -p "$seeds"
  clips="$out/clips"
  bash "$root/tests/data/make_video_fixtures.sh" "$clips" >/dev/null || exit 2
  for movie in "$clips"/hap*.mov; do
    ffmpeg -hide_banner -loglevel error -i "$movie" -map 0:v -c copy -frames:v 1 -f data -y "${movie%.mov}.hapframe" || exit 2
  done
  bash "$root/tests/data/make_ltc_fixtures.sh" "$clips/ltc" >/dev/null || exit 2
  bash "$root/tests/data/make_audio_fixtures.sh" "$clips/audio" >/dev/null || exit 2
  # Sound in the other encodings WAV files come in, from sox too.
  for encoding in "-b 8" "-b 24" "-e floating-point -b 32" "-e floating-point -b 64"; do
    sox -D -n -r 44100 -c 2 $encoding "$clips/audio/tone${encoding// /}.wav" synth 0.05 sine 440 || exit 2
  done
  # Debian's own Python: python3-snappy is installed for it.
  /usr/bin/python3 "$root/tests/fuzz/make_seeds.py" "$seeds" "$clips" "${SEED_BIN_DIR:-$root/build/bin}" || exit 2
  touch "$seeds/.made"
fi

passed=0 failed=0
for t in "${targets[@]}"; do
  corpus="$out/corpus/$t" findings="$out/findings/$t" kept="$root/tests/fuzz/found/$t"
  mkdir -p "$corpus" "$findings"
  dict=()
  [ -f "$root/tests/fuzz/$t.dict" ] && dict=(-dict="$root/tests/fuzz/$t.dict")
  log="$findings/run.log"
  # Faults found before must stay fixed.
  if compgen -G "$kept/*" >/dev/null; then
    if ! "$out/${t}_fuzz" "${dict[@]}" "$kept"/* >"$log" 2>&1; then
      failed=$((failed + 1)); echo "FAIL  $t: a kept reproducer fails again"; tail -40 "$log"; continue
    fi
  fi
  rm -f "$findings"/crash-* "$findings"/leak-* "$findings"/timeout-* "$findings"/oom-*
  "$out/${t}_fuzz" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" "$seeds/$t" >"$log" 2>&1
  code=$?
  found=$(ls "$findings"/crash-* "$findings"/leak-* "$findings"/timeout-* "$findings"/oom-* 2>/dev/null | head -1)
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
  if [ "$code" != 0 ] || [ -n "$found" ]; then
    failed=$((failed + 1))
    echo "FAIL  $t: a fault after ${runs:-?} runs; reproducer: ${found:-none written}"
    grep -E -A40 '^==[0-9]+==ERROR|runtime error|^SUMMARY' "$log" | head -60
    echo "      (keep it: copy the reproducer into tests/fuzz/found/$t/ with the fix)"
  else
    passed=$((passed + 1))
    echo "ok    $t: ${runs:-0} runs in $seconds s, nothing found ($(ls "$corpus" | wc -l) inputs in its corpus)"
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
