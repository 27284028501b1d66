#!/usr/bin/env bash
# Commands by name through the real tavrin.exe, every packet kept on this
# machine (a private network namespace with Wine's server inside): curl posts
# to /api/v1/commands/NAME and oscsend sends /tavrin/command/NAME. An image
# input set to the colour bars (the block logs their pixels), a wave added
# and taken away, a sound mapping and a DMX start address (read back from a
# session saved the same way), a frame saved as PNG, a render started and
# cancelled; each refused with its reason for a bad argument; paths only
# inside --remote-files DIR, and none without it.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/private-network.sh" "$@"
source "$(dirname "${BASH_SOURCE[0]}")/e2e-lib.sh" "$@"
for tool in curl jq oscsend identify; do
  command -v "$tool" >/dev/null 2>&1 || fail "the program '$tool' is not installed (run scripts/install-deps.sh)"
done
cd "$bin_dir" || exit 1
rm -f imgui.ini

work="$BUILD_DIR/commands-work"
rm -rf "$work" && mkdir -p "$work/allowed/renders"
allowed="$work/allowed"
use_recorder $'property\tlevel\tfloat\t1\t-\t0\t0,10' $'property\tportal\timage\t\t-\t0\t-' $'text\tsample-image\tportal:0,0;12,0'
block="$(win_path "$(pwd)/recorder.qvbdll")"
PORT=8080
OSC=9000

# post NAME JSON: the answer's body in $BODY, its status in $STATUS.
post() {
  BODY=$(curl -s -o - -w '\n%{http_code}' -X POST -H 'Content-Type: application/json' --data "$2" \
    "http://127.0.0.1:$PORT/api/v1/commands/$1")
  STATUS=${BODY##*$'\n'}
  BODY=${BODY%$'\n'*}
}
# expect STATUS TEXT NAME JSON: posts and checks the status and that the body says TEXT.
expect() {
  post "$3" "$4"
  [ "$STATUS" = "$1" ] || fail "$3 $4 answered $STATUS, not $1: $BODY"
  [[ "$BODY" == *"$2"* ]] || fail "$3 $4 answered '$BODY', which does not say '$2'"
}
level() { curl -s "http://127.0.0.1:$PORT/api/v1/instances/0/properties/level" | jq -r '.property.value'; }
# The session as the host would save it now, saved by a command into the allowed folder.
saved() {
  rm -f "$allowed/now.tavrin"
  expect 200 '"done":true' save-session '{"path": "now.tavrin"}'
  jq -c "$1" "$allowed/now.tavrin"
}
wait_listening() {
  local t=$SECONDS
  until ss -Hltn "sport = :$PORT" | grep -q .; do ((SECONDS - t > 20)) && fail "--http $PORT never listened"; sleep 0.05; done
}
# Waits until jq's FILTER of the saved session prints WANT.
wait_saved() {
  local t=$SECONDS got
  until got=$(saved "$1") && [ "$got" = "$2" ]; do ((SECONDS - t > 15)) && fail "$3: the session holds $got, not $2"; sleep 0.2; done
}

start_logged --http "$PORT" --osc "$OSC" --remote-files "$(win_path "$allowed")" "$block"
trap 'kill $WPID 2>/dev/null' EXIT
wait_listening

# --- the listing ------------------------------------------------------------
listing=$(curl -s "http://127.0.0.1:$PORT/api/v1/commands")
[ "$(jq -cS '.commands[] | select(.name == "set-value") | .arguments[0]' <<<"$listing")" = \
  '{"name":"instance","required":true,"type":"integer"}' ] || fail "the listing lacks set-value's instance: $listing"
for name in set-image-input set-automation remove-automation set-audio-mapping set-dmx load-library open-session \
  save-session render cancel-render save-frame; do
  jq -e --arg n "$name" '.commands[] | select(.name == $n)' <<<"$listing" >/dev/null || fail "the listing lacks $name"
done
echo "GET /api/v1/commands lists $(jq '.commands | length' <<<"$listing") commands"

# --- an image input: the colour bars -------------------------------------------
expect 200 '"done":true' set-image-input \
  '{"instance": 0, "input": {"property": "portal", "source": "pattern", "pattern": "bars", "width": 64, "height": 32}}'
t=$SECONDS
until grep -q '^image portal 0,0 FFFFFFFF$' "$log" && grep -q '^image portal 12,0 FF00FFFF$' "$log"; do
  ((SECONDS - t > 20)) && fail "the block never saw the bars: $(grep '^image portal' "$log" | tail -3)"
  sleep 0.1
done
echo "set-image-input: the block sees the bars (white, then yellow)"
expect 400 'needs \"input\"' set-image-input '{"instance": 0}'
expect 400 'no image property with the id' set-image-input \
  '{"instance": 0, "input": {"property": "level", "source": "pattern", "pattern": "bars"}}'
expect 400 'no instance is numbered 4' set-image-input \
  '{"instance": 4, "input": {"property": "portal", "source": "pattern", "pattern": "bars"}}'
expect 404 'no command is named' set-colour '{}'

# --- a wave, added and taken away ----------------------------------------------
expect 200 '"done":true' set-automation '{"instance": 0, "automation": {"property": "level", "shape": "square", "rate": 2}}'
seen=""
t=$SECONDS
until [[ "$seen" == *" 0 "* && "$seen" == *" 10 "* ]]; do
  ((SECONDS - t > 15)) && fail "the square wave never swung level between 0 and 10: $seen"
  seen+=" $(level) "
  sleep 0.05
done
echo "set-automation: level swings between 0 and 10"
expect 400 'automation shape' set-automation '{"instance": 0, "automation": {"property": "level", "shape": "wobble"}}'
expect 200 '"done":true' remove-automation '{"instance": 0, "property": "level"}'
expect 409 'has no automation' remove-automation '{"instance": 0, "property": "level"}'
frames 3
first=$(level)
frames 10
[ "$(level)" = "$first" ] || fail "level still moves after remove-automation ($first, then $(level))"
echo "remove-automation: level stays at $first"
# A number from outside is kept inside the property's range (0 to 10), as a PUT keeps it.
expect 200 '"done":true' set-value '{"instance": 0, "property": "level", "value": 99}'
t=$SECONDS
until [ "$(level)" = 10 ]; do ((SECONDS - t > 10)) && fail "set-value 99 left level at $(level), not 10"; sleep 0.05; done
expect 400 'no property with the id' set-value '{"instance": 0, "property": "loudness", "value": 1}'
echo "set-value: 99 is kept to the range's 10"

# --- a sound mapping and DMX, as a session keeps them --------------------------
expect 200 '"done":true' set-audio-mapping '{"instance": 0, "audio": {"property": "level", "source": "low", "gain": 2}}'
expect 400 'audio' set-audio-mapping '{"instance": 0, "audio": {"property": "level", "source": "treble"}}'
expect 200 '"done":true' set-dmx '{"instance": 0, "dmx": {"startAddress": 17}}'
expect 400 'DMX start address' set-dmx '{"instance": 0, "dmx": {"startAddress": 600}}'
wait_saved '.blocks[0].instances[0].audio[0] | [.property, .source, .gain]' '["level","low",2]' "set-audio-mapping"
wait_saved '.blocks[0].instances[0].dmx.startAddress' '17' "set-dmx"
echo "set-audio-mapping and set-dmx: the saved session holds them"

# --- a frame as PNG, a render started and cancelled ----------------------------
expect 200 '"done":true' save-frame '{"instance": 0, "path": "frame.png"}'
t=$SECONDS
until [ -s "$allowed/frame.png" ]; do ((SECONDS - t > 15)) && fail "save-frame wrote no $allowed/frame.png"; sleep 0.1; done
identify -format '%m' "$allowed/frame.png" | grep -qx PNG || fail "save-frame's file is no PNG"
expect 200 '"done":true' render '{"folder": "renders", "frames": 500, "fps": 25}'
t=$SECONDS
until ls "$allowed/renders/"*.png >/dev/null 2>&1; do ((SECONDS - t > 20)) && fail "the render wrote no frame"; sleep 0.1; done
expect 409 'a render is running' render '{"folder": "renders", "frames": 5, "fps": 25}'
expect 200 '"done":true' cancel-render '{}'
t=$SECONDS
until post cancel-render '{}' && [ "$STATUS" = 409 ]; do ((SECONDS - t > 20)) && fail "the render never stopped: $BODY"; sleep 0.2; done
[[ "$BODY" == *"no offline render is running"* ]] || fail "a second cancel-render said $BODY"
written=$(ls "$allowed/renders/"*.png | wc -l)
((written > 0 && written < 500)) || fail "the cancelled render wrote $written of 500 frames"
expect 400 'is a whole number from 1' render '{"folder": "renders", "frames": 0, "fps": 25}'
echo "save-frame wrote a PNG; the render wrote $written of 500 frames and stopped when cancelled"

# --- paths: inside the folder only ----------------------------------------------
expect 403 'outside the folder for remote files' save-session '{"path": "..\\out.tavrin"}'
expect 403 'outside the folder for remote files' save-frame "$(jq -nc --arg p "$(win_path "$work")\\out.png" '{instance: 0, path: $p}')"
expect 403 'outside the folder for remote files' load-library "$(jq -nc --arg p "$block" '{path: $p}')"
expect 403 'outside the folder for remote files' render '{"folder": "renders\\..\\..", "frames": 2, "fps": 25}'
expect 403 'device' save-frame '{"instance": 0, "path": "nul"}'
expect 403 'stream' save-frame '{"instance": 0, "path": "frame.png:hidden"}'
# A session inside the folder whose block lies outside it: the whole open is refused, nothing closes.
expect 403 'the session names' open-session '{"path": "now.tavrin"}'
[ -e "$work/out.tavrin" ] || [ -e "$work/out.png" ] && fail "a path outside the folder was written"
[ "$(level)" != null ] || fail "the refused open-session closed the block"
echo "paths outside $allowed are refused (403), a session naming one too"

# --- the same by OSC -------------------------------------------------------------
osc() { oscsend 127.0.0.1 "$OSC" "/tavrin/command/$1" s "$2"; }
osc set-image-input '{"instance": 0, "input": {"property": "portal", "source": "pattern", "pattern": "bars", "width": 16, "height": 8}}'
t=$SECONDS
until grep -q '^image portal size 16 x 8$' "$log"; do ((SECONDS - t > 20)) && fail "OSC's set-image-input never reached the block"; sleep 0.1; done
osc set-dmx '{"instance": 0, "dmx": {"startAddress": 33}}'
wait_saved '.blocks[0].instances[0].dmx.startAddress' '33' "OSC's set-dmx"
osc set-automation '{"instance": 0, "automation": {"property": "level", "shape": "saw", "rate": 1}}'
wait_saved '.blocks[0].instances[0].automation[0].shape' '"saw"' "OSC's set-automation"
osc remove-automation '{"instance": 0, "property": "level"}'
wait_saved '.blocks[0].instances[0].automation | length' '0' "OSC's remove-automation"
osc set-audio-mapping '{"instance": 0, "audio": {"property": "level", "source": "high"}}'
wait_saved '.blocks[0].instances[0].audio[0].source' '"high"' "OSC's set-audio-mapping"
rm -f "$allowed/osc-frame.png"
osc save-frame '{"instance": 0, "path": "osc-frame.png"}'
t=$SECONDS
until [ -s "$allowed/osc-frame.png" ]; do ((SECONDS - t > 15)) && fail "OSC's save-frame wrote nothing"; sleep 0.1; done
rm -rf "$allowed/renders" && mkdir -p "$allowed/renders"
osc render '{"folder": "renders", "frames": 500, "fps": 25}'
t=$SECONDS
until ls "$allowed/renders/"*.png >/dev/null 2>&1; do ((SECONDS - t > 20)) && fail "OSC's render wrote no frame"; sleep 0.1; done
osc cancel-render '{}'
t=$SECONDS
until post cancel-render '{}' && [ "$STATUS" = 409 ]; do ((SECONDS - t > 20)) && fail "OSC's cancel-render never stopped the render"; sleep 0.2; done
# Refused by OSC: a path outside the folder writes nothing, a bad argument changes nothing.
osc save-frame '{"instance": 0, "path": "..\\osc-out.png"}'
osc set-dmx '{"instance": 0, "dmx": {"startAddress": 0}}'
frames 10
[ -e "$work/osc-out.png" ] && fail "OSC's save-frame wrote outside the folder"
wait_saved '.blocks[0].instances[0].dmx.startAddress' '33' "OSC's bad set-dmx"
echo "by OSC: the same commands take effect, and the refused ones change nothing"

# --- without --remote-files no command names a file --------------------------------
exit_through_menu
start_logged --http "$PORT" "$block"
wait_listening
expect 403 'commands that name files are not taken remotely' save-session "$(jq -nc --arg p "$(win_path "$allowed")\\x.tavrin" '{path: $p}')"
expect 403 'commands that name files are not taken remotely' set-image-input \
  '{"instance": 0, "input": {"property": "portal", "source": "file", "path": "C:\\a.png"}}'
expect 200 '"done":true' set-image-input '{"instance": 0, "input": {"property": "portal", "source": "pattern", "pattern": "grid"}}'
[ -e "$allowed/x.tavrin" ] && fail "a session was saved without --remote-files"
echo "without --remote-files: every path refused, other commands taken"
echo "PASS"
