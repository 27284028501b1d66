#!/usr/bin/env bash
# The last job of a HAP farm render: each instance's movie joined from every
# chunk's, in order, into the job's output folder (tavrin.exe --join-movies:
# frames copied, nothing decoded). Runs only once every chunk succeeded.
# Usage: join-chunks.sh JOB.env
source "$(dirname "${BASH_SOURCE[0]}")/farm-env.sh" "$1"
[ "$format" = hap ] || { echo "a PNG render has nothing to join"; exit 0; }
rc=0
found=0
for movie in "$farm/chunk-0"/*.mov; do
  [ -e "$movie" ] || continue
  found=1
  name="$(basename "$movie")"
  parts=()
  for ((k = 0; k < chunks; ++k)); do
    [ -f "$farm/chunk-$k/$name" ] || { echo "chunk $k has no $name" >&2; rc=2; continue 2; }
    parts+=("$(z_path "$farm/chunk-$k/$name")")
  done
  wine "$tavrin" --join-movies "$(z_path "$out/$name")" "${parts[@]}" 2>&1 </dev/null | grep -v ':fixme:' || true
  [ -f "$out/$name" ] || rc=2
done
((found)) || { echo "chunk 0 left no movie to join" >&2; rc=2; }
echo "$rc" >"$farm/join.exit"
exit "$rc"
