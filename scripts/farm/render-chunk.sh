#!/usr/bin/env bash
# One chunk of a farm render, as a Slurm array task: frames K × C on of the
# job (job.env), rendered by tavrin.exe --render --start-frame on a display
# of its own. Leaves chunk-K.console, chunk-K.exit and, when it failed,
# chunk-K.failed (the exit code and Tavrin's last console lines) in the
# job's .farm folder, and exits with Tavrin's code.
# Usage: render-chunk.sh JOB.env   (SLURM_ARRAY_TASK_ID, or TAVRIN_FARM_CHUNK, names the chunk)
source "$(dirname "${BASH_SOURCE[0]}")/farm-env.sh" "$1"
k="${SLURM_ARRAY_TASK_ID:-${TAVRIN_FARM_CHUNK:?no chunk named (SLURM_ARRAY_TASK_ID)}}"
first=$((k * chunk))
count=$((frames - first < chunk ? frames - first : chunk))
((count >= 1)) || { echo "chunk $k lies past the job's $frames frames" >&2; exit 2; }
folder="$out"
[ "$format" = hap ] && folder="$farm/chunk-$k"
args=(--render "$(z_path "$folder")" --frames "$count" --fps "$fps" --start-frame "$first" --format "$format")
[ "$alpha" = 1 ] && args+=(--alpha)
[ -n "$size" ] && args+=(--size "$size")
[ "$preroll" != 0 ] && args+=(--preroll "$preroll")
# A display of the task's own; numbers taken one task at a time on the node.
# Only it goes at the end: the prefix's Wine server serves the node's other tasks.
xvfb_pid=""
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null' EXIT
unset DISPLAY
exec 8>"$WINEPREFIX.display.lock"
flock 8
start_private_xvfb 120
flock -u 8
rc=0
wine "$tavrin" "${args[@]}" "$(z_path "$session")" >"$farm/chunk-$k.console" 2>&1 </dev/null || rc=$?
grep -v ':fixme:' "$farm/chunk-$k.console" >"$farm/chunk-$k.console.tmp" || true
mv "$farm/chunk-$k.console.tmp" "$farm/chunk-$k.console"
echo "$rc" >"$farm/chunk-$k.exit"
if ((rc != 0)); then
  {
    echo "chunk $k (frames $first to $((first + count - 1))): tavrin.exe exited with $rc"
    tail -n 5 "$farm/chunk-$k.console"
  } >"$farm/chunk-$k.failed"
  cat "$farm/chunk-$k.failed" >&2
fi
exit "$rc"
