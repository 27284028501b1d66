#!/usr/bin/env bash
# Undo and redo through the real tavrin.exe, as the recording block sees it:
# a slider dragged, a value typed into it, a layer chosen; Ctrl+Z three times
# gives the block its values back in the opposite order, Ctrl+Y puts them
# back; Edit > Undo does what Ctrl+Z does; a text field with the keys keeps
# Ctrl+Z for its own text, its edit becoming one step once it lets go; and a
# row's "Reset to the block's value" and a typed output width are steps that
# Ctrl+Z takes back.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/e2e-lib.sh" "$@"
cd "$bin_dir" || exit 1
rm -f imgui.ini

work="$BUILD_DIR/undo-work"
rm -rf "$work" && mkdir -p "$work"
use_recorder "${recorder_kinds[@]}"

# What the block was last handed: the level, the layer and the caption.
state() {
  local level layer caption
  level=$(grep '^MorvaneSetFloatPropertyValueByIndex ' "$log" | tail -1 | cut -d' ' -f2)
  layer=$(grep ' "layerlayerlayer"$' "$log" | grep '^MorvaneSetPropertyValueById' | tail -1 | cut -d'"' -f2)
  caption=$(grep ' "caption"$' "$log" | grep '^MorvaneSetPropertyValueById' | tail -1 | cut -d'"' -f2)
  REPLY="level=$level layer=$layer caption=$caption"
}
expect_state() {
  local t=$SECONDS
  frames 3
  until state; [ "$REPLY" = "$1" ]; do
    ((SECONDS - t > 15)) && fail "$2: the block has $REPLY, not $1"
    sleep 0.05
  done
  echo "$2: $1"
}

start_logged "$(win_path "$(pwd)/recorder.qvbdll")"
xdotool windowfocus "$WID"
state
[[ "$REPLY" == "level=0 layer=0 caption=hi" ]] || fail "the block started with $REPLY"

# 1. A drag on the level slider (the instance window's fourth row).
drag 60 380 150 6
frames 3
state
dragged=${REPLY#level=}
dragged=${dragged%% *}
[[ "$dragged" != 0 ]] || fail "the drag did not change the level"
echo "dragged the level to $dragged"
# 2. A value typed into the same slider (Ctrl+click makes it a text field).
at 120 380; frames
xdotool keydown ctrl; frames; xdotool click 1; frames; xdotool keyup ctrl; frames
xdotool key ctrl+a; frames
xdotool type --delay 20 7.5; frames
xdotool key Return
expect_state "level=7.5 layer=0 caption=hi" "a typed 7.5"
# 3. The second layer chosen in the list.
click 35 350
expect_state "level=7.5 layer=1 caption=hi" "the layer Main chosen"

# Back, one step at a time, newest first.
tap ctrl+z
expect_state "level=7.5 layer=0 caption=hi" "Ctrl+Z takes the layer back"
tap ctrl+z
expect_state "level=$dragged layer=0 caption=hi" "Ctrl+Z takes the typed value back"
xdotool key alt+e; sleep 0.3; xdotool key u  # Edit > Undo
expect_state "level=0 layer=0 caption=hi" "Edit > Undo takes the drag back"
tap ctrl+y
expect_state "level=$dragged layer=0 caption=hi" "Ctrl+Y does the drag again"
tap ctrl+y
expect_state "level=7.5 layer=0 caption=hi" "Ctrl+Y types 7.5 again"
xdotool key ctrl+shift+z; frames 3
expect_state "level=7.5 layer=1 caption=hi" "Ctrl+Shift+Z chooses Main again"

# A text field with the keys: Ctrl+Z is its own, the history stays.
click 131 491
xdotool key End; frames
xdotool type --delay 20 abc; frames 3
expect_state "level=7.5 layer=1 caption=hiabc" "typed into the caption field"
tap ctrl+z
frames 3
state
[[ "$REPLY" == "level=7.5 layer=1 caption="* && "$REPLY" != *"caption=hiabc" ]] ||
  fail "Ctrl+Z in the text field did not undo its typing: the block has $REPLY"
[[ "$REPLY" == "level=7.5 layer=1 "* ]] || fail "Ctrl+Z in a text field undid the history: $REPLY"
echo "Ctrl+Z in the caption field undid its own typing ($REPLY), not the history"
xdotool key ctrl+a; frames; xdotool type --delay 20 done; frames; xdotool key Return; frames 3
expect_state "level=7.5 layer=1 caption=done" "the caption typed and let go"
tap ctrl+z
expect_state "level=7.5 layer=1 caption=hi" "Ctrl+Z takes the whole caption edit back as one step"
# A right-click on the level's row > "Reset to the block's value" (its menu's fourth item): a step too.
at 126 380; frames; xdotool click 3; frames 5
click 156 446
expect_state "level=0 layer=1 caption=hi" "Reset to the block's value gives the level the block's own"
tap ctrl+z
expect_state "level=7.5 layer=1 caption=hi" "Ctrl+Z takes the reset back"
# The output width typed (the Properties window's first field) is a step: the tile narrows, then widens again.
want_pixel 880 300 "255 0 0" "the tile before the width is typed"
at 258 45; frames; xdotool click 1; frames
xdotool key ctrl+a; frames; xdotool type --delay 20 400; frames; xdotool key Return; frames 5
want_pixel 880 300 "0 0 0" "right of a tile typed 400 wide"
tap ctrl+z
want_pixel 880 300 "255 0 0" "the tile after Ctrl+Z took the width back"
echo "Ctrl+Z takes a typed output width back"
exit_through_menu
echo "PASS"
