#!/usr/bin/env bash
# Where a farm render stands, from what its chunks left in FOLDER/.farm:
# each chunk done, failed (its exit code and last console lines, and the
# command that runs it again alone) or not finished, and the join.
# Exit code 0 when every chunk (and the join, for HAP) is done, 1 otherwise.
# Usage: chunk-status.sh FOLDER
set -euo pipefail
farm="$1/.farm"
[ -f "$farm/job.env" ] || { echo "no farm render in $1" >&2; exit 2; }
# shellcheck disable=SC1091
source "$farm/job.env"
chunks=$(((frames + chunk - 1) / chunk))
done_count=0 failed=()
for ((k = 0; k < chunks; ++k)); do
  if [ -f "$farm/chunk-$k.exit" ] && [ "$(cat "$farm/chunk-$k.exit")" = 0 ]; then
    done_count=$((done_count + 1))
  elif [ -f "$farm/chunk-$k.failed" ]; then
    failed+=("$k")
    sed 's/^/  /' "$farm/chunk-$k.failed"
  fi
done
echo "$done_count of $chunks chunks done; ${#failed[@]} failed${failed:+ (${failed[*]})}"
again="$(cd "$(dirname "$0")/.." && pwd)/slurm-render.sh --session $session --out $out --frames $frames --fps $fps --chunk $chunk --format $format"
[ "$alpha" = 1 ] && again+=" --alpha"
[ -n "$size" ] && again+=" --size $size"
[ "$preroll" != 0 ] && again+=" --preroll $preroll"
for k in "${failed[@]}"; do echo "run it again alone: $again --only $k"; done
state=1
if [ "$format" = hap ]; then
  if [ -f "$farm/join.exit" ]; then
    echo "join: exit code $(cat "$farm/join.exit")"
    [ "$(cat "$farm/join.exit")" = 0 ] && ((done_count == chunks)) && state=0
  else
    echo "join: not run"
  fi
else
  ((done_count == chunks)) && state=0
fi
exit "$state"
