#!/usr/bin/env bash
# Nothing lost when Tavrin dies: while a person edits, Tavrin is killed with
# kill -9 at moments a fixed seed picks; what it left behind is always a whole
# session, and the next start offers it back (Yes restores the tiles). "No"
# starts empty, and a run that ends through File > Exit leaves nothing behind.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/e2e-lib.sh" "$@"
cd "$bin_dir" || exit 1
rm -f imgui.ini
block="$(win_path "$(pwd)/recorder.qvbdll")"
RANDOM=1216
WPID=""
trap 'kill -9 $WPID 2>/dev/null' EXIT
start() {
  wine "$exe" "$@" >/dev/null 2>&1 </dev/null &
  WPID=$!
}
left_behind() { ls "$autosave_dir"/*.tavrin 2>/dev/null; }
# A whole session holding the recorder twice.
check_whole() {
  python3 - "$1" <<'PY' || fail "round $round: what the killed run left is not a whole session: $(head -c 300 "$1")"
import json, sys
s = json.load(open(sys.argv[1], encoding="utf-8"))
assert s["tavrinSession"] == 1 and len(s["blocks"]) == 1 and len(s["blocks"][0]["instances"]) == 2
PY
}
# A person at work: the output width typed over and over, so the set-up keeps changing.
keep_editing() {
  while kill -0 "$WPID" 2>/dev/null; do
    xdotool mousemove $((CX + 100)) $((CY + 40)) click 1 key ctrl+a type "$((400 + RANDOM % 400))" 2>/dev/null
    xdotool key Return 2>/dev/null
  done
}

for round in 1 2 3 4 5 6; do
  if ((round == 1)); then
    start "$block" "$block"
  else
    start
    text=$(box_text 60) || {
      # What the screen and the folder held, so a failure here can be explained.
      import -window root "$shots/round-$round-no-offer.png" 2>/dev/null
      fail "round $round: no offer to restore what the killed run left (windows: $(xdotool search --name . getwindowname %@ 2>/dev/null | sort | uniq -c | tr '\n' ';'); folder: $(ls "$autosave_dir" | tr '\n' ' '))"
    }
    [[ "$text" == *"did not end normally"* ]] || fail "round $round: the box says: $text"
    xdotool key Return  # Yes
  fi
  WID=$(wait_win '^Tavrin$' 60 "${WPID:-}") || fail "round $round: the main window did not appear"
  client_origin
  # The width may be restored half typed, as it was: the tiles are found by their colours.
  expect_colour "#00FF00" 0.0005 "round-$round-second-tile"
  # The first save comes within 2 s of a change.
  t=$SECONDS
  until [ -n "$(left_behind)" ]; do ((SECONDS - t > 20)) && fail "round $round: no set-up was saved"; sleep 0.1; done
  keep_editing &
  editor=$!
  # The moment the seed picks, from 0 to 4 s on: saves come every 2 s.
  sleep "$((RANDOM % 4)).$((RANDOM % 10))"
  kill -9 "$WPID"
  wait "$WPID" 2>/dev/null
  kill "$editor" 2>/dev/null
  wait "$editor" 2>/dev/null
  saved=$(left_behind | head -1)
  [ -n "$saved" ] || fail "round $round: the killed run left no set-up"
  check_whole "$saved"
  echo "round $round: killed; it left a whole session ($(stat -c %s "$saved") bytes)"
done

# No: an empty start, and nothing left behind is offered again.
start
text=$(box_text 60) || fail "no offer to restore after the last round"
xdotool key n
WID=$(wait_win '^Tavrin$' 60 "${WPID:-}") || fail "the main window did not appear after No"
client_origin
want_pixel 1500 100 "0 0 0" "an empty start after No"
[ "$(colour_share "#00FF00" empty-start)" = 0 ] || fail "an instance came back after No"
exit_through_menu
[ -z "$(ls "$autosave_dir" 2>/dev/null)" ] || fail "a run that ended through File > Exit left files: $(ls "$autosave_dir")"
echo "No started empty; File > Exit left nothing behind"
echo "PASS"
