#!/usr/bin/env bash
# Reload on rebuild through the real tavrin.exe: a block started with --watch
# is rebuilt (another build copied over it) and the new build takes its tile;
# Ctrl+R reloads it again; the Block menu switches the watch off. The probe
# block writes which build it is and which file it was loaded from into $V.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/e2e-lib.sh" "$@"
cd "$bin_dir" || exit 1
rm -f imgui.ini

work="$BUILD_DIR/reload-work"
rm -rf "$work" && mkdir -p "$work"
original="$work/probe.qvbdll"
cp rebuild_probe_1.qvbdll "$original"
V="$work/probe.txt"
export TAVRIN_PROBE_FILE
TAVRIN_PROBE_FILE="$(win_path "$V")"

# Waits until the probe reports this build; MODULE is then the file it runs from.
wait_build() {
  local t=$SECONDS
  until val build && [ "$REPLY" = "$1" ]; do
    ((SECONDS - t > 10)) && fail "build $1 never reported itself (last: ${REPLY:-none})"
    sleep 0.02
  done
  val module
  MODULE=$REPLY
}
blue="0 0 255"
yellow="255 255 0"

wine "$exe" --watch "$(win_path "$original")" >/dev/null 2>&1 </dev/null &
WPID=$!
trap 'kill $WPID 2>/dev/null' EXIT
WID=$(wait_win '^Tavrin$' 60 "${WPID:-}") || fail "the main window did not appear"
client_origin
want_pixel 880 100 "$blue" "the first build's tile"
wait_build 1
first=$MODULE
[[ "${first,,}" != "$(win_path "$original" | tr 'A-Z' 'a-z')" ]] || fail "the watched block runs from its own file"
echo "build 1 runs from a copy: $first"

# The rebuild: the linker's output lands on the original file.
ms; t0=$REPLY
cp rebuild_probe_2.qvbdll "$original"
wait_build 2
ms; took=$((REPLY - t0))
second=$MODULE
((took <= 2000)) || fail "the rebuild took $took ms to be picked up"
[ "$second" != "$first" ] || fail "the new build runs from the old copy"
want_pixel 880 100 "$yellow" "the rebuilt block's tile"
echo "the rebuild was picked up $took ms after it was written, from $second"

# Ctrl+R reloads it once more, from another copy.
xdotool windowfocus "$WID"
rm -f "$V"
xdotool key ctrl+r
wait_build 2
third=$MODULE
[ "$third" != "$second" ] || fail "Ctrl+R did not load a new copy"
echo "Ctrl+R reloaded it from $third"

# No message box may come up while the command given runs in the background
# and until the probe reports build $1.
no_box_until_build() {
  local want="$1" t=$SECONDS windows
  shift
  "$@" >"$work/writer.log" 2>&1 &
  local writer=$!
  until val build && [ "$REPLY" = "$want" ]; do
    windows=$(xdotool search --onlyvisible --name '^Tavrin$' 2>/dev/null | wc -l)
    ((windows > 1)) && { import -window root "$shots/reload-box.png"; fail "a message box stopped the tiles during: $*"; }
    ((SECONDS - t > 90)) && fail "build $want never reported itself: $(cat "$work/writer.log")"
    sleep 0.05
  done
  wait "$writer" || fail "$* failed: $(cat "$work/writer.log")"
}

# GNU ld's way of writing, slowed down so it shows on any machine: the file
# emptied, then written in two parts, each left standing longer than the
# watch's settle time. Only the whole file is a build.
write_like_a_linker() {
  : >"$2"
  sleep 1
  head -c 4096 "$1" >"$2"
  sleep 1
  cat "$1" >"$2"
}
rm -f "$V"
no_box_until_build 1 write_like_a_linker rebuild_probe_1.qvbdll "$original"
want_pixel 880 100 "$blue" "the block written like a linker writes"
echo "a file emptied and written in parts was taken once whole, with no message box"

# A real link over the watched file, as an author rebuilds: GNU ld empties its
# output early and writes it over most of a second. That is a build in
# progress, not a failure: no message box may stop the tiles, and the new
# build (build 2, from its source) comes when the file is whole.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cxx=$(command -v x86_64-w64-mingw32-g++-posix) || fail "x86_64-w64-mingw32-g++-posix is not installed"
rm -f "$V"
no_box_until_build 2 "$cxx" -std=c++17 -O2 -shared -static -DPROBE_BUILD=2 -I"$root" "$root/tests/blocks/RebuildProbe.cpp" \
  -ld3d11 -o "$original"
want_pixel 880 100 "$yellow" "the relinked block's tile"
echo "a real link over the watched file was taken when whole, with no message box"

# Block > Reload on Rebuild switches the watch off: a rebuild then changes nothing.
xdotool key alt+b Return
sleep 0.3
cp rebuild_probe_1.qvbdll "$original"
touch "$original"
t=$SECONDS
while ((SECONDS - t < 2)); do
  [ "$(client_pixel 880 100)" = "$yellow" ] || fail "a rebuild was taken with the watch switched off"
  sleep 0.2
done
echo "with the watch off, the rebuild was left alone"
import -window root "$shots/reload.png"

exit_through_menu
echo "1 passed, 0 failed"
