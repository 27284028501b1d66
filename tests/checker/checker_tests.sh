#!/usr/bin/env bash
# Runs tavrin-check against a table of broken blocks, each with one fault, and
# against the blocks we ship: each broken block must flag exactly the check that
# names its fault, the good ones nothing. The JSON and JUnit reports are parsed
# and must agree with the exit code. Bad arguments and paths give exit code 2.
set -uo pipefail
checker="$1"
bin_dir="$2"
BUILD_DIR="${BUILD_DIR:-$(cd "$bin_dir/.." && pwd)}"
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wine-env.sh"
out="$BUILD_DIR/checker-reports"
rm -rf "$out"
mkdir -p "$out"
cd "$bin_dir" || exit 1
passed=0
failed=0
win() { local p="Z:$1"; echo "${p//\//\\}"; }

# block, the checks it must flag ("group:check:status", ';' between), the exit code
cases=(
  "faulty_none||0"
  "faulty_text_without_nul|buffer contract:texts end inside their buffer:failed|1"
  "faulty_write_past_buffer|buffer contract:nothing written past a buffer:failed|1"
  "faulty_unknown_type|discovery:known type texts:warned|0"
  "faulty_duplicate_layer_guids|discovery:layers:failed|1"
  "faulty_bad_value_text|discovery:value texts:failed;fuzz:fuzz rounds:failed|1"
  "faulty_enum_out_of_list|discovery:entry lists:failed|1"
  "faulty_crash_in_render|rendering:ran to the end:failed;resources:ran to the end:failed;fuzz:ran to the end:failed|1"
  "faulty_hang_in_render|rendering:ran to the end:failed;resources:ran to the end:failed;fuzz:ran to the end:failed|1"
  "faulty_keeps_texture|resources:device references after release:failed|1"
  "faulty_no_create|exports:required exports:failed|1"
  "faulty_ends_process|rendering:ran to the end:failed;resources:ran to the end:failed;fuzz:ran to the end:failed|1"
  "faulty_no_range|exports:property exports:warned|0"
  "faulty_leaks|resources:process memory:failed|1"
  "faulty_crash_at_4k|rendering:ran to the end:failed|1"
  "faulty_crash_out_of_range|fuzz:ran to the end:failed|1"
  "recorder||0"
  "colour_field||0"
  "demo_scene||0"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r block want code_wanted <<<"$entry"
  start=$SECONDS
  # Only the block that hangs waits for its watchdog; the rest get plenty of time.
  timeout=60
  [ "$block" = faulty_hang_in_render ] && timeout=8
  wine "$checker" "$block.qvbdll" --frames 10 --timeout "$timeout" --json "$(win "$out/$block.json")" \
    --junit "$(win "$out/$block.xml")" >"$out/$block.txt" 2>&1 </dev/null
  code=$?
  verdict=$(python3 - "$out/$block.json" "$out/$block.xml" "$code" "$want" <<'PY'
import json, sys, xml.etree.ElementTree as ET
report = json.load(open(sys.argv[1]))
suites = ET.parse(sys.argv[2]).getroot()
code, want = int(sys.argv[3]), sys.argv[4]
flagged = {(c["group"], c["name"], c["status"]) for c in report["checks"] if c["status"] in ("failed", "warned")}
wanted = {tuple(w.split(":")) for w in want.split(";") if w}
problems = []
if flagged != wanted:
    problems.append("flagged %s, wanted %s" % (sorted(flagged), sorted(wanted)))
junit_failures = int(suites.get("failures"))
if not ((code == 1) == report["failed"] == (junit_failures > 0)):
    problems.append("exit code %d, JSON failed=%s, JUnit failures=%d disagree" % (code, report["failed"], junit_failures))
if sum(int(s.get("tests")) for s in suites) != len(report["checks"]):
    problems.append("JUnit and JSON count different checks")
print("; ".join(problems) or "ok")
PY
)
  if [ "$verdict" = "ok" ] && [ "$code" = "$code_wanted" ]; then
    passed=$((passed + 1)); echo "ok    $block ($((SECONDS - start)) s)"
  else
    failed=$((failed + 1)); echo "FAIL  $block: exit code $code (wanted $code_wanted); $verdict"; sed 's/^/      /' "$out/$block.txt"
  fi
done

# What a block says while it is being opened reaches the report's log.
if python3 - "$out/faulty_none.json" <<'PY'
import json, sys
log = json.load(open(sys.argv[1]))["log"]
sys.exit(0 if "faulty block: opening its document" in log and "faulty block: log callback registered" in log else 1)
PY
then
  passed=$((passed + 1)); echo "ok    the log has what the block said while it was being opened"
else
  failed=$((failed + 1)); echo "FAIL  the log lacks what the block said while it was being opened"; cat "$out/faulty_none.json"
fi

# A block in a folder named in another script: the reports keep its path as it was typed.
mkdir -p "$out/Проверка 測試"
cp faulty_none.qvbdll "$out/Проверка 測試/"
wine "$checker" "$(win "$out/Проверка 測試/faulty_none.qvbdll")" --groups exports --json "$(win "$out/any-path.json")" \
  --junit "$(win "$out/any-path.xml")" >/dev/null 2>&1 </dev/null
if python3 - "$out/any-path.json" "$out/any-path.xml" "$(win "$out/Проверка 測試/faulty_none.qvbdll")" <<'PY'
import json, sys, xml.etree.ElementTree as ET
block = json.load(open(sys.argv[1], encoding="utf-8"))["block"]
suites = ET.parse(sys.argv[2]).getroot()
sys.exit(0 if block == sys.argv[3] and suites.get("name") == sys.argv[3] else 1)
PY
then
  passed=$((passed + 1)); echo "ok    a path in Cyrillic and CJK reaches the JSON and JUnit reports whole"
else
  failed=$((failed + 1)); echo "FAIL  a path in Cyrillic and CJK did not reach the reports whole"; cat "$out/any-path.json"
fi

# The fuzz group's seed repeats its run: the same round fails with the same values.
first=$(tr -d '\r' <"$out/faulty_crash_out_of_range.txt" | grep -o "during 'fuzz round [0-9]*' with [^\"]*" | head -1)
seed=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["seed"])' "$out/faulty_crash_out_of_range.json")
again=$(wine "$checker" faulty_crash_out_of_range.qvbdll --groups fuzz --seed "$seed" 2>&1 </dev/null |
  tr -d '\r' | grep -o "during 'fuzz round [0-9]*' with [^\"]*" | head -1)
if [ -n "$first" ] && [ "$first" = "$again" ]; then
  passed=$((passed + 1)); echo "ok    --seed $seed repeats: $first"
else
  failed=$((failed + 1)); echo "FAIL  --seed $seed gave '$again', the first run '$first'"
fi

# The checker's own input: each of these must end with exit code 2 and say why.
echo "this is not a block" >"$out/not-a-block.qvbdll"
# Each case: what it is, the words the checker must say, then its arguments
# (an array, so paths with blanks stay whole).
bad_case() {
  local what=$1 message=$2 text code
  shift 2
  text=$(wine "$checker" "$@" 2>&1 </dev/null)
  code=$?
  text=${text//$'\r'/}
  if [ "$code" = 2 ] && [[ "$text" == *"$message"* ]]; then
    passed=$((passed + 1)); echo "ok    $what: $text" | head -1
  else
    failed=$((failed + 1)); echo "FAIL  $what: exit code $code, said: $text"
  fi
}
bad_case "no arguments" "no block named"
bad_case "unknown option" "unknown option" recorder.qvbdll --fast
bad_case "missing file" "no such file" "$(win "$out/missing.qvbdll")"
bad_case "not a block" "not a library" "$(win "$out/not-a-block.qvbdll")"
bad_case "report in a missing folder" "cannot write" recorder.qvbdll --json "$(win "$out/no/such/folder/r.json")"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
