#!/usr/bin/env bash
# Runs tavrin-check against a table of broken blocks, each with one fault, and
# against the blocks we ship: each broken block must flag exactly the check that
# names its fault, the good ones nothing. The JSON and JUnit reports are parsed
# and must agree with the exit code. Bad arguments and paths give exit code 2.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/checker-lib.sh" "$1" "$2" checker-reports

# block, the checks it must flag ("group:check:status", ';' between), the exit
# code, and any options beyond the usual ones
cases=(
  "faulty_none||0"
  "faulty_text_without_nul|buffer contract:texts end inside their buffer:failed|1"
  "faulty_write_past_buffer|buffer contract:nothing written past a buffer:failed|1"
  "faulty_unknown_type|discovery:known type texts:warned|0"
  "faulty_duplicate_layer_guids|discovery:layers:failed|1"
  "faulty_bad_value_text|discovery:value texts:failed;fuzz:fuzz rounds:failed|1"
  "faulty_enum_out_of_list|discovery:entry lists:failed|1"
  "faulty_crash_in_render|rendering:ran to the end:failed;time:ran to the end:failed;resources:ran to the end:failed;fuzz:ran to the end:failed|1"
  "faulty_hang_in_render|rendering:ran to the end:failed;time:ran to the end:failed;resources:ran to the end:failed;fuzz:ran to the end:failed|1"
  "faulty_keeps_texture|resources:device references after release:failed|1"
  "faulty_no_create|exports:required exports:failed|1"
  "faulty_ends_process|rendering:ran to the end:failed;time:ran to the end:failed;resources:ran to the end:failed;fuzz:ran to the end:failed|1"
  "faulty_no_range|exports:property exports:warned|0"
  "faulty_leaks|resources:process memory:failed|1"
  "faulty_crash_at_4k|rendering:ran to the end:failed|1"
  "faulty_crash_out_of_range|fuzz:ran to the end:failed|1"
  "faulty_writes_nan||0"
  "faulty_writes_nan|fuzz:fuzz rounds:failed|1|--float-target"
  "faulty_one_pixel||0"
  "faulty_keeps_state|time:step back:warned|0"
  "faulty_not_still|time:paused:failed;time:step back:warned|1"
  "faulty_dead_control|rendering:controls change the picture:warned|0"
  "recorder||0"
)
# The blocks we ship pass too: checker_shipped_blocks_repeat runs them ten times.
for entry in "${cases[@]}"; do
  IFS='|' read -r block want code_wanted options <<<"$entry"
  name=$block${options:+$options}
  start=$SECONDS
  # Only the block that hangs waits for its watchdog; the rest get plenty of time.
  timeout=60
  [ "$block" = faulty_hang_in_render ] && timeout=8
  # shellcheck disable=SC2086 # the options are words
  run_checker "$out/$name.txt" "$block.qvbdll" --frames 10 --timeout "$timeout" \
    --json "$(win "$out/$name.json")" --junit "$(win "$out/$name.xml")" $options
  verdict=$(python3 - "$out/$name.json" "$out/$name.xml" "$code" "$want" <<'PY'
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
  # Its four groups hang side by side and are killed together, not one
  # limit after another (that took four limits).
  if [ "$block" = faulty_hang_in_render ] && ((SECONDS - start > 3 * timeout)) && [ "$verdict" = ok ]; then
    verdict="its hung groups took $((SECONDS - start)) s to end (limit $timeout s each, side by side)"
  fi
  if [ "$verdict" = "ok" ] && [ "$code" = "$code_wanted" ]; then
    passed=$((passed + 1)); echo "ok    $name ($((SECONDS - start)) s)"
  else
    failed=$((failed + 1)); echo "FAIL  $name: exit code $code (wanted $code_wanted); $verdict"; sed 's/^/      /' "$out/$name.txt"
  fi
done

# What a block says while it is being opened reaches the report's log once,
# though every group opens it, and the log group counts it.
if python3 - "$out/faulty_none.json" "$out/faulty_none.txt" <<'PY'
import json, re, sys
log = json.load(open(sys.argv[1]))["log"]
text = open(sys.argv[2], encoding="utf-8", errors="replace").read()
said = ["faulty block: opening its document", "faulty block: log callback registered"]
once = all(log.count(line) == 1 for line in said)
counted = re.search(r"log messages: (\d+) messages? collected while opening the block \(listed below\)", text)
listed = counted and all(("  " + line) in text for line in said)
sys.exit(0 if once and listed else 1)
PY
then
  passed=$((passed + 1)); echo "ok    the log has what the block said while it was being opened, once, and counted"
else
  failed=$((failed + 1)); echo "FAIL  the log lacks what the block said while it was being opened, or lists it again"
  cat "$out/faulty_none.json" "$out/faulty_none.txt"
fi

# A block in a folder named in another script: the reports keep its path as it was typed.
mkdir -p "$out/Проверка 測試"
cp faulty_none.qvbdll "$out/Проверка 測試/"
check_run "$(win "$out/Проверка 測試/faulty_none.qvbdll")" --groups exports --json "$(win "$out/any-path.json")" \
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

# A control that changes nothing and a list entry that draws nothing are named
# in the text, the JSON and the JUnit report alike.
if python3 - "$out/faulty_dead_control.txt" "$out/faulty_dead_control.json" "$out/faulty_dead_control.xml" <<'PY'
import json, sys, xml.etree.ElementTree as ET
said = ['property "speed" never changed the picture', 'property "mode" at "Wild" draws one flat colour, #3399E6FF']
text = open(sys.argv[1], encoding="utf-8", errors="replace").read()
reason = [c["reason"] for c in json.load(open(sys.argv[2]))["checks"] if c["name"] == "controls change the picture"][0]
junit = [c.findtext("system-out") for c in ET.parse(sys.argv[3]).getroot().iter("testcase")
         if c.get("name") == "controls change the picture"][0]
sys.exit(0 if all(s in text and s in reason and s in junit for s in said) and "tint" not in reason else 1)
PY
then
  passed=$((passed + 1)); echo "ok    a dead control and a list entry drawing one flat colour are named in every report"
else
  failed=$((failed + 1)); echo "FAIL  the dead control or the flat list entry went unnamed"; cat "$out/faulty_dead_control.txt"
fi

# A block with hundreds of properties gets an even sample of them, and says so.
for k in $(seq 0 299); do printf 'property\tp%d\tfloat\t0.5\t-\t0\t0,1\n' "$k"; done >"$out/many-setup.txt"
start=$SECONDS
TAVRIN_RECORDER_SETUP="$(win "$out/many-setup.txt")" check_run recorder.qvbdll --groups rendering \
  >"$out/many-properties.txt" 2>&1 </dev/null
if grep -q 'never changed the picture.*and 56 more (an even sample of 64 of 300)' "$out/many-properties.txt"; then
  passed=$((passed + 1)); echo "ok    300 properties: an even sample of 64 tried ($((SECONDS - start)) s)"
else
  failed=$((failed + 1)); echo "FAIL  300 properties were not sampled as said"; cat "$out/many-properties.txt"
fi

# The fuzz group's seed repeats its run: the same round fails with the same values.
first=$(tr -d '\r' <"$out/faulty_crash_out_of_range.txt" | grep -o "during 'fuzz round [0-9]*' with [^\"]*" | head -1)
seed=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["seed"])' "$out/faulty_crash_out_of_range.json")
again=$(check_run faulty_crash_out_of_range.qvbdll --groups fuzz --seed "$seed" 2>&1 </dev/null |
  tr -d '\r' | grep -o "during 'fuzz round [0-9]*' with [^\"]*" | head -1)
if [ -n "$first" ] && [ "$first" = "$again" ]; then
  passed=$((passed + 1)); echo "ok    --seed $seed repeats: $first"
else
  failed=$((failed + 1)); echo "FAIL  --seed $seed gave '$again', the first run '$first'"
fi

# A block that crashes taking a value in the values group is reported with the property and the value.
said=$(TAVRIN_CRASHER=MorvaneSetPropertyValueById:access:0 check_run crasher.qvbdll --groups values 2>&1 </dev/null | tr -d '\r')
if grep -q "crashed with exception 0xC0000005 during 'values read back' with setting \"speed\" to 0.5" <<<"$said"; then
  passed=$((passed + 1)); echo "ok    a crash in the values group names the property and the value"
else
  failed=$((failed + 1)); echo "FAIL  a crash in the values group did not name the property and the value"; echo "$said"
fi

# Golden images: the careful block's frame written, then the block whose frame
# differs in one pixel by 16 levels compared with it.
check() {  # what, then a command that succeeds when it holds
  local what=$1
  shift
  if "$@"; then passed=$((passed + 1)); echo "ok    $what"; else failed=$((failed + 1)); echo "FAIL  $what"; fi
}
golden_run() {  # block, name of the run, options...
  local block=$1 name=$2
  shift 2
  check_run "$block.qvbdll" --groups golden --json "$(win "$out/$name.json")" "$@" >"$out/$name.txt" 2>&1 </dev/null
  echo $?
}
check_reason() {  # name of the run, check, status, words its reason holds
  python3 - "$out/$1.json" "$2" "$3" "$4" <<'PY' || { sed 's/^/      /' "$out/$1.txt"; return 1; }
import json, sys
checks = [c for c in json.load(open(sys.argv[1]))["checks"] if c["name"] == sys.argv[2]]
sys.exit(0 if checks and checks[0]["status"] == sys.argv[3] and sys.argv[4] in checks[0]["reason"] else 1)
PY
}
pixel() { convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | grep -o '#[0-9A-F]\{8\}'; }
code=$(golden_run faulty_none golden-write --write-golden "$(win "$out/golden.png")")
check "--write-golden saves the frame (exit code $code)" \
  test "$code" = 0 -a "$(identify -format '%w x %h' "$out/golden.png" 2>/dev/null)" = "640 x 360"
check "the careful block renders the same frame twice" check_reason golden-write deterministic passed "the same picture"
code=$(golden_run faulty_one_pixel golden-strict --golden "$(win "$out/golden.png")" --tolerance 0)
check "one pixel off fails at tolerance 0 (exit code $code)" test "$code" = 1
check "the report gives the largest difference and the share of pixels" check_reason golden-strict \
  "matches the golden image" failed "largest channel difference 16 (tolerance 0), mean 1.74e-05, 1 of 230400 pixels"
red=$(convert "$out/golden-difference.png" -depth 8 txt:- | grep -c '#FF0000FF')
check "the difference image beside the report marks that one pixel ($red red, at 5,5: $(pixel "$out/golden-difference.png" 5 5))" \
  test "$red" = 1 -a "$(pixel "$out/golden-difference.png" 5 5)" = "#FF0000FF"
code=$(golden_run faulty_one_pixel golden-tolerant --golden "$(win "$out/golden.png")" --tolerance 16)
check "one pixel off passes at tolerance 16 (exit code $code)" test "$code" = 0
printf '{"values": {"tint": "1, 0, 0, 1"}}' >"$out/red.json"
code=$(golden_run faulty_none golden-values --write-golden "$(win "$out/red.png")" --values "$(win "$out/red.json")")
check "--values gives the golden frame its values (exit code $code, $(pixel "$out/red.png" 9 9))" \
  test "$code" = 0 -a "$(pixel "$out/red.png" 9 9)" = "#FF0000FF"

# The failing round's values, as the report lists them, crash the block again
# when a golden frame is rendered with them.
python3 - "$out/faulty_crash_out_of_range.json" "$out/round-values.json" <<'PY'
import json, sys
failure = [c for c in json.load(open(sys.argv[1]))["checks"] if c["group"] == "fuzz" and "values" in c]
json.dump(failure[0]["values"] if failure else {}, open(sys.argv[2], "w"))
PY
golden_run faulty_crash_out_of_range round-again --write-golden "$(win "$out/unused.png")" \
  --values "$(win "$out/round-values.json")" >/dev/null
check "the failing round's listed values crash the block again" \
  check_reason round-again "ran to the end" failed "during 'golden frame'"

# --image: the golden frame made on a real picture. The recording block is
# told to sample its image input and paint its frame with the first pixel.
convert -size 32x16 xc:'rgb(255,0,255)' "$out/magenta.png"
printf 'property\tportal\timage\t\t-\t0\t-\ntext\tsample-image\tportal:0,0\ntext\tpaint-sampled\t1\n' >"$out/picture-setup.txt"
TAVRIN_RECORDER_SETUP="$(win "$out/picture-setup.txt")" golden_run recorder picture --image "$(win "$out/magenta.png")" \
  --write-golden "$(win "$out/picture.png")" >/dev/null
check "--image gives the golden frame the picture (#FF00FF: $(convert "$out/picture.png" -format '%[hex:p{5,5}]' info: 2>&1))" \
  test "$(convert "$out/picture.png" -format '%[hex:p{5,5}]' info: 2>/dev/null)" = FF00FFFF
# A video's first frame, from a HAP movie ffmpeg makes: magenta again,
# within DXT1's error (5-6-5 ends: a level or a few).
ffmpeg -hide_banner -loglevel error -f lavfi -i "color=c=0xFF00FF:s=32x16:r=10" -frames:v 3 -c:v hap -y "$out/magenta.mov"
TAVRIN_RECORDER_SETUP="$(win "$out/picture-setup.txt")" golden_run recorder video --image "$(win "$out/magenta.mov")" \
  --write-golden "$(win "$out/video.png")" >/dev/null
check "--image takes a video's first frame (#FF00FF: $(convert "$out/video.png" -format '%[hex:p{5,5}]' info: 2>&1))" \
  python3 -c "import sys; p = bytes.fromhex(sys.argv[1]); sys.exit(0 if all(abs(a - b) <= 4 for a, b in zip(p, b'\xff\x00\xff\xff')) else 1)" \
    "$(convert "$out/video.png" -format '%[hex:p{5,5}]' info: 2>/dev/null)"

# A transform list one round gives 0 entries stays a list in the rounds after
# it: with this seed the demo block's "rows_m4" gets 0 entries in round 20,
# which once failed round 21 as a value that no longer parses.
check_run demo_scene.qvbdll --groups fuzz --seed 2494867054 --float-target >"$out/lists-stay-lists.txt" 2>&1 </dev/null
check "a transform list given 0 entries stays a list (exit code $?)" grep -q "passed   fuzz rounds" "$out/lists-stay-lists.txt"

# The checker's own input: each of these must end with exit code 2 and say why.
echo "this is not a block" >"$out/not-a-block.qvbdll"
# Each case: what it is, the words the checker must say, then its arguments
# (an array, so paths with blanks stay whole).
bad_case() {
  local what=$1 message=$2 text code
  shift 2
  text=$(check_run "$@" 2>&1 </dev/null)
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
# The demo block with its export directory (the PE optional header's data
# directory 0) pointing past its image: Windows' loader would fault reading it.
python3 - demo_scene.qvbdll "$out/exports-outside.qvbdll" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
pe = struct.unpack_from("<I", data, 0x3c)[0]
struct.pack_into("<II", data, pe + 24 + 112, 0x7ffff000, 0x1000)
open(sys.argv[2], "wb").write(data)
PY
bad_case "an export directory outside the image" "Its export directory (address 0x7ffff000, 4096 bytes) lies outside" \
  "$(win "$out/exports-outside.qvbdll")"
bad_case "report in a missing folder" "cannot write" recorder.qvbdll --json "$(win "$out/no/such/folder/r.json")"
bad_case "a golden image that is not a PNG" "cannot read the golden image" recorder.qvbdll \
  --golden "$(win "$out/not-a-block.qvbdll")"
bad_case "both golden options" "one at a time" recorder.qvbdll --golden a.png --write-golden b.png
bad_case "a values file that is not JSON" "is not JSON" recorder.qvbdll --write-golden "$(win "$out/unused.png")" \
  --values "$(win "$out/not-a-block.qvbdll")"
bad_case "a tolerance out of range" "--tolerance takes" recorder.qvbdll --tolerance 300
bad_case "a picture that is not one" "cannot read the picture for --image" recorder.qvbdll \
  --image "$(win "$out/not-a-block.qvbdll")"
# An open step that returns 0 is named, not guessed among three.
printf 'result\tMorvaneLoadQVB\t0\n' >"$out/refuses-load.txt"
TAVRIN_RECORDER_SETUP="$(win "$out/refuses-load.txt")" check_run recorder.qvbdll --groups "open and instances" \
  >"$out/refuses-load.out" 2>&1 </dev/null
if tr -d '\r' <"$out/refuses-load.out" | grep -q "open sequence: MorvaneLoadQVB returned 0"; then
  passed=$((passed + 1)); echo "ok    the open sequence names the entry point that returned 0"
else
  failed=$((failed + 1)); echo "FAIL  the open sequence did not name MorvaneLoadQVB"; cat "$out/refuses-load.out"
fi

# Through the README's command, relative report paths are the caller's folder's.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
mkdir -p "$out/caller's folder"
(cd "$out/caller's folder" && bash "$root/scripts/run-program.sh" tavrin-check "$(win "$bin_dir/recorder.qvbdll")" \
  --groups exports --json relative.json --junit relative.xml >/dev/null 2>&1)
if [ -s "$out/caller's folder/relative.json" ] && [ -s "$out/caller's folder/relative.xml" ]; then
  passed=$((passed + 1)); echo "ok    relative report paths land in the folder the checker was run from"
else
  failed=$((failed + 1)); echo "FAIL  relative report paths did not land in the caller's folder"; ls -la "$out/caller's folder"
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
