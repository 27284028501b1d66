#!/usr/bin/env bash
# Cues through the real tavrin.exe, every packet kept on this machine (a
# private network namespace with only loopback, Wine's server inside it):
# two cues recorded in the Cues window (F7) from the recording block's
# values, the second given a fade of 1 s there; BACK and GO from the keys (B,
# G) and the window's GO; a cue by OSC from liblo's oscsend; a cue from a DMX
# channel that OLA's daemon sends. The block's log shows each cut and fade.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/private-network.sh" "$@"
source "$(dirname "${BASH_SOURCE[0]}")/e2e-lib.sh" "$@"
source "$(dirname "${BASH_SOURCE[0]}")/ola-artnet.sh"
for tool in olad ola_set_dmx oscsend setpriv python3; do
  command -v "$tool" >/dev/null 2>&1 || fail "the program '$tool' is not installed (run scripts/install-deps.sh)"
done
cd "$bin_dir" || exit 1
rm -f imgui.ini
work="$BUILD_DIR/cue-work"
rm -rf "$work" && mkdir -p "$work"
# A level the desk does not drive (DMX offset -1): only cues and OSC move it.
use_recorder $'property\tlevel\tfloat\t1\t-\t0\t0,10\t-1\t0'
ola_dir="$(mktemp -d /tmp/tavrin-ola.XXXXXX)"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$ola_dir"' EXIT
log_lines() { REPLY=$(wc -l <"$log"); }
# The level the block was last sent.
level_now() { REPLY=$(grep '^MorvaneSetFloatPropertyValueByIndex ' "$log" | tail -1 | cut -d' ' -f2); }
wait_level() {
  local t=$SECONDS
  until level_now; [ "$REPLY" = "$1" ]; do
    ((SECONDS - t > 20)) && fail "$2: the level is ${REPLY:-none}, wanted $1"
    sleep 0.05
  done
}
# The distinct levels sent since line $1 of the log: a fade shows several between its ends.
levels_since() { tail -n +"$1" "$log" | grep '^MorvaneSetFloatPropertyValueByIndex ' | cut -d' ' -f2 | uniq | tr '\n' ' '; }
fades_between() {  # from-line low high: true when at least 5 values strictly between low and high were sent
  tail -n +"$1" "$log" | grep '^MorvaneSetFloatPropertyValueByIndex ' | cut -d' ' -f2 | uniq |
    awk -v lo="$2" -v hi="$3" '$1 > lo && $1 < hi {n++} END {exit !(n >= 5)}'
}

start_logged --osc 9000 "$(win_path "$(pwd)/recorder.qvbdll")"
trap 'kill $WPID "${pids[@]}" 2>/dev/null; rm -rf "$ola_dir"' EXIT
# The Cues window's places, from the client area's corner (as in the
# screenshots it leaves): GO 1410,336, BACK 1446,336, Record All 1438,359,
# the list's rows 1 and 2 at 1476,420 and 1476,437, the selected cue's fade
# 1446,619; with no cue selected, "Fire Cues from DMX" 1475,562 and its On 1758,586.
key F7
frames 5
import -window root "$shots/cues-window.png"
click 1475 562
click 1758 586
frames 5
import -window root "$shots/cues-dmx.png"
click 1438 359
frames 5
oscsend localhost 9000 /tavrin/0/level f 5 || fail "oscsend could not send"
wait_level 5 "after OSC set the level"
click 1438 359
frames 5
# A click on cue 2 fires it (the level stays 5) and opens it below the list: its fade becomes 1 s.
click 1476 437
frames 5
click 1446 619
xdotool key ctrl+a; frames
xdotool type --delay 20 1; frames
xdotool key Return; frames 5
import -window root "$shots/cues-selected.png"
echo "two cues recorded in the Cues window (level 0, then 5 set by OSC), the second given a fade of 1 s"

key b
wait_level 0 "after B (BACK to cue 1, a cut)"
log_lines; from=$REPLY
key g
wait_level 5 "after G (GO to cue 2)"
fades_between "$from" 0 5 || fail "GO to cue 2 cut instead of fading: $(levels_since "$from")"
echo "B went back to cue 1 at once, G faded to cue 2 over 1 s: $(levels_since "$from" | cut -c1-60)..."

oscsend localhost 9000 /tavrin/cue/1 || fail "oscsend could not send"
wait_level 0 "after OSC's /tavrin/cue/1"
echo "OSC's /tavrin/cue/1 fired cue 1"

# OLA sends channel 1 of universe 1: a change to 2 fires cue 2.
ola_prepare "$ola_dir"
ola_start "$ola_dir" "$work/olad.log"
log_lines; from=$REPLY
t=$SECONDS
until level_now; [ "$REPLY" = 5 ]; do
  ((SECONDS - t > 30)) && fail "OLA's channel never fired cue 2 (the level is $REPLY); OLA's log: $(tail -3 "$work/olad.log")"
  ola_set_dmx -u 1 -d 0 >/dev/null 2>&1
  frames 5
  ola_set_dmx -u 1 -d 2 >/dev/null 2>&1
  frames 10
done
fades_between "$from" 0 5 || fail "cue 2 from DMX did not fade: $(levels_since "$from")"
echo "OLA's DMX channel 1 at 2 fired cue 2, which faded"

click 1446 336
wait_level 0 "after the window's BACK"
log_lines; from=$REPLY
click 1410 336
wait_level 5 "after the window's GO"
fades_between "$from" 0 5 || fail "the window's GO did not fade: $(levels_since "$from")"
echo "the window's BACK and GO fire cues 1 and 2"
exit_through_menu
kill "${pids[@]}" 2>/dev/null
rm -rf "$ola_dir"
echo "6 passed, 0 failed"
