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
# The Cues window's places, from the client area's corner (see the screenshot it leaves).
key F7
frames 5
import -window root "$shots/cues-window.png"
