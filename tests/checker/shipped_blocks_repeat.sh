#!/usr/bin/env bash
# The blocks we ship pass every group of tavrin-check, ten runs in a row, each
# with a new fuzz seed and a golden image written before the first run, every
# other run with a float target for the fuzz frames: a check that passes them
# only sometimes would teach authors to ignore it. The one warning allowed is
# the demo's two controls that change nothing on their own: "count" draws the
# rows only once a transform list is given, and "caption" is only echoed.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/checker-lib.sh" "$1" "$2" checker-repeat
for block in demo_scene colour_field; do
  check_run "$block.qvbdll" --groups golden --write-golden "$(win "$out/$block.png")" >"$out/$block-golden.txt" 2>&1 </dev/null ||
    { failed=$((failed + 1)); echo "FAIL  $block: the golden image could not be written"; cat "$out/$block-golden.txt"; continue; }
  for run in 1 2 3 4 5 6 7 8 9 10; do
    start=$SECONDS
    target=()
    ((run % 2)) && target=(--float-target)
    run_checker "$out/$block-$run.txt" "$block.qvbdll" --frames 10 "${target[@]}" \
      --golden "$(win "$out/$block.png")" --json "$(win "$out/$block-$run.json")"
    verdict=$(python3 - "$out/$block-$run.json" "$block" <<'PY'
import json, sys
report = json.load(open(sys.argv[1]))
groups = {c["group"] for c in report["checks"]}
allowed = {"demo_scene": ('rendering', 'controls change the picture', 'warned',
                          'property "count" never changed the picture; property "caption" never changed the picture; '
                          'tried at 320 x 180, the other properties as discovered')}.get(sys.argv[2])
flagged = ["%s: %s: %s" % (c["group"], c["name"], c["reason"]) for c in report["checks"]
           if c["status"] not in ("passed",) and (c["group"], c["name"], c["status"], c["reason"]) != allowed]
missing = {"exports", "open and instances", "discovery", "buffer contract", "values", "rendering", "time", "resources",
           "log", "fuzz", "golden"} - groups
print("; ".join(flagged + ["no group %s" % g for g in sorted(missing)]) or "ok seed %d" % report["seed"])
PY
)
    if [ "$code" = 0 ] && [[ "$verdict" == ok* ]]; then
      passed=$((passed + 1)); echo "ok    $block run $run, $verdict ($((SECONDS - start)) s)"
    else
      failed=$((failed + 1)); echo "FAIL  $block run $run: exit code $code; $verdict"; sed 's/^/      /' "$out/$block-$run.txt"
    fi
  done
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
