# Sourced by the end-to-end scripts, with their arguments (tavrin.exe and the
# folder it was built in): the Wine set-up, waiting for windows, reading the
# screen, and driving Dear ImGui widgets with xdotool. Needs DISPLAY and the
# Wine prefix the test command prepares.
exe="$1"
bin_dir="$2"
BUILD_DIR="${BUILD_DIR:-$(cd "$bin_dir/.." && pwd)}"
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wine-env.sh"
shots="$BUILD_DIR/e2e-shots"
mkdir -p "$shots"

fail() { echo "FAIL: $*"; import -window root "$shots/failure.png" 2>/dev/null; exit 1; }

# A missing program must say so, not show up later as a window that seems wrong.
for tool in wine wineserver xdotool xwininfo import convert identify awk; do
  command -v "$tool" >/dev/null 2>&1 || fail "the program '$tool' is not installed (run scripts/install-deps.sh)"
done
ms() { local t=${EPOCHREALTIME/[.,]/}; REPLY=$((10#$t / 1000)); }

# Waits up to $2 seconds (10) for a window titled $1 and prints its id. With
# $3, the process that should show it: one that ended first is said at once
# (a start Wine failed shows nothing else), not waited for.
wait_win() {
  local t=$SECONDS w
  until w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1); [ -n "$w" ]; do
    ((SECONDS - t > ${2:-10})) && return 1
    if [ -n "${3:-}" ] && ! process_running "$3"; then
      echo "note: process $3 ended after $((SECONDS - t)) s without showing a window titled $1" >&2
      return 1
    fi
    sleep 0.05
  done
  echo "$w"
}
# Running and not yet ended (a child that ended is a zombie until reaped).
process_running() { [ -r "/proc/$1/stat" ] && ! grep -q '^[0-9]* (.*) Z ' "/proc/$1/stat" 2>/dev/null; }
wait_gone() {
  local t=$SECONDS m=0
  while ((m < 2)); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 && m=0 || ((m++))
    ((SECONDS - t > ${2:-10})) && return 1
    sleep 0.05
  done
}
win_path() { local p="Z:$1"; echo "${p//\//\\}"; }

# A Tavrin an earlier script ended may still be taking its window away: a
# search for the main window must not find that one.
wait_gone '^Tavrin$' 20 || echo "note: a window titled Tavrin from before is still there"

# Waits for the message box titled "Tavrin" and prints its text (run from the bin folder).
box_text() {
  local t=$SECONDS text
  until text=$(wine ./wintool.exe message-text Tavrin 2>/dev/null | tr -d '\r'); [ -n "$text" ]; do
    ((SECONDS - t > ${1:-30})) && return 1
    sleep 0.2
  done
  echo "$text"
}

# Each script keeps Tavrin's autosaved set-ups to itself: a run one test
# killed must not be offered to the next test's start.
autosave_dir="$(mktemp -d)"
export TAVRIN_AUTOSAVE_DIR
TAVRIN_AUTOSAVE_DIR="$(win_path "$autosave_dir")"

# Share of the main window's pixels that have exactly this colour.
colour_share() {
  eval "$(xdotool getwindowgeometry --shell "$WID")"
  import -window root "$shots/$2.png" 2>/dev/null
  convert "$shots/$2.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage \
    -fill black +opaque "$1" -fill white -opaque "$1" -format "%[fx:mean]" info:
}
# Waits until a colour covers at least a share of the window.
expect_colour() {
  local t=$SECONDS share
  while :; do
    share=$(colour_share "$1" "$3")
    awk -v s="$share" -v m="$2" 'BEGIN{exit !(s >= m)}' && { echo "$3: $1 covers $share"; return 0; }
    ((SECONDS - t > 10)) && fail "$3: $1 covers only $share of the window (wanted $2)"
    sleep 0.2
  done
}
# The colour at a point given as fractions of the window's width and height.
expect_pixel() {
  eval "$(xdotool getwindowgeometry --shell "$WID")"
  local px py got
  px=$(awk -v f="$1" -v w="$WIDTH" -v x="$X" 'BEGIN{printf "%d", x + f * w}')
  py=$(awk -v f="$2" -v h="$HEIGHT" -v y="$Y" 'BEGIN{printf "%d", y + f * h}')
  got=$(convert "$shots/$4.png" -format "%[pixel:p{$px,$py}]" info:)
  [ "$got" = "$3" ] || fail "$4: pixel at $1,$2 of the window is $got, not $3"
}

# The client area's top-left on the screen, into CX CY: Wine draws the frame
# itself (no window manager), with a 4-pixel border and a 23-pixel caption,
# and the menu bar below it takes 19 more.
client_origin() {
  eval "$(xdotool getwindowgeometry --shell "$WID")"
  CX=$((X + 4))
  CY=$((Y + 23 + 19))
}
# "r g b" of a client pixel in a fresh screenshot.
client_pixel() {
  import -window root "$shots/probe.png" 2>/dev/null
  convert "$shots/probe.png" -format "%[fx:int(255*p{$((CX + $1)),$((CY + $2))}.r)] %[fx:int(255*p{$((CX + $1)),$((CY + $2))}.g)] %[fx:int(255*p{$((CX + $1)),$((CY + $2))}.b)]" info:
}
# Whether "r g b" $1 lies within 3 of "r g b" $2 in every channel.
near_colour() {
  awk -v a="$1" -v b="$2" 'BEGIN{split(a,x," "); split(b,y," "); for(i=1;i<=3;i++){d=x[i]-y[i]; if(d<-3||d>3) exit 1}}'
}
# Whether within 10 s a client pixel comes near "r g b" (is) or leaves it
# (is-not): pixel_turns X Y is|is-not "r g b" [SECONDS]. REPLY holds the last colour.
pixel_turns() {
  local t=$SECONDS
  while :; do
    REPLY=$(client_pixel "$1" "$2")
    if near_colour "$REPLY" "$4"; then [ "$3" = is ] && return 0; else [ "$3" = is-not ] && return 0; fi
    ((SECONDS - t > ${5:-10})) && return 1
    sleep 0.1
  done
}
# Waits until a client pixel is within 3 of "r g b".
want_pixel() {
  pixel_turns "$1" "$2" is "$3" || fail "${4:-pixel}: client pixel $1,$2 is $REPLY, not $3"
}

# Dear ImGui samples the mouse once a frame, so each press, move and release
# needs frames of its own. A probe block writes "frame=N" and the values it
# was sent into $V on every frame; these wait on it without forking.
val() {
  local k v
  REPLY=
  while IFS='=' read -r k v; do [ "$k" = "$1" ] && { REPLY=$v; return 0; }; done 2>/dev/null <"$V"
  return 1
}
frames() {
  local f0 d
  val frame; f0=${REPLY:-0}; ms; d=$((REPLY + 5000))
  while val frame; ((${REPLY:-0} < f0 + ${1:-3})); do ms; ((REPLY > d)) && return 1; sleep 0.005; done
}
want() {
  local d seen
  ms; d=$((REPLY + 10000))
  while val "$1"; seen=$REPLY; [[ "$seen" != "$2" ]]; do ms; ((REPLY > d)) && fail "$1 is '$seen', wanted '$2'"; sleep 0.01; done
}
at() { xdotool mousemove $((CX + $1)) $((CY + $2)); }
click() { at "$1" "$2"; frames; xdotool mousedown 1; frames; xdotool mouseup 1; frames; }
drag() {  # x0 y x1 steps
  at "$1" "$2"; frames; xdotool mousedown 1; frames
  local i
  for i in $(seq "$4"); do at $(($1 + ($3 - $1) * i / $4)) "$2"; frames; done
  xdotool mouseup 1; frames
}
key() { xdotool keydown "$1"; frames; xdotool keyup "$1"; frames; }
# A key that repeats while it is held (undo, redo, a step): pressed and let
# go at once. Tavrin takes one message a frame, so the key is down for exactly
# one frame; held across three, as `key` holds, one frame of a loaded
# machine can outlast Dear ImGui's repeat delay (0.275 s) and press it twice
# (two undos where one was asked for).
tap() { xdotool key "$1"; frames; }

# Waits (20 s at most) for a process to end; its exit code is the result.
wait_exit() {
  local t=$SECONDS
  while kill -0 "$1" 2>/dev/null; do ((SECONDS - t > 20)) && fail "tavrin.exe did not exit"; sleep 0.1; done
  wait "$1"
}

# File > Exit, then Tavrin ($WPID) must end with exit code 0.
# File > Save Session.. (the third item) into the file $1, waiting until it is written.
save_session_through_menu() {
  # The menu's keys again, should a loaded machine's window not have had the
  # keyboard yet: its dialog within 30 s.
  local t=$SECONDS
  until xdotool search --onlyvisible --name '^Save Tavrin Session$' >/dev/null 2>&1; do
    ((SECONDS - t > 30)) && fail "File > Save Session.. showed no dialog (in front: '$(wine ./wintool.exe foreground 2>/dev/null | tr -d '\r')')"
    xdotool windowfocus "$WID"
    xdotool key alt+f Down Down Return
    wait_win '^Save Tavrin Session$' 10 >/dev/null && break
  done
  type_checked "Save Tavrin Session" "$(win_path "$1")"
  xdotool key Return
  wait_gone '^Save Tavrin Session$' || fail "the save dialog did not close"
  local t=$SECONDS
  until [ -s "$1" ]; do ((SECONDS - t > 10)) && fail "no session was written"; sleep 0.1; done
}

exit_through_menu() {
  xdotool key alt+f x
  wait_exit "$WPID"
  local code=$?
  trap - EXIT
  [ "$code" -eq 0 ] || fail "exit code $code after File > Exit"
}

# Types $2 into the edit field of the window titled $1 and waits until the
# field holds it. xdotool types a character beyond the keyboard's by mapping a
# spare key to it for a moment, and Wine can read that key after it was
# mapped again: such characters go one at a time, each checked in the field,
# and one that arrived wrong or not at all is typed again. Runs from the
# folder wintool.exe is in.
type_checked() {
  local typed="" rest="$2" chunk field t try
  while [ -n "$rest" ]; do
    if [[ "$rest" =~ ^([ -~]+) ]]; then chunk="${BASH_REMATCH[1]}"; else chunk="${rest:0:1}"; fi
    for try in 1 2 3 4 5; do
      xdotool type --delay 10 "$chunk"
      t=$SECONDS
      until field=$(wine ./wintool.exe edit-text "$1" 2>/dev/null | tr -d '\r'); [ "$field" = "$typed$chunk" ]; do
        ((SECONDS - t > 3)) && break
        sleep 0.1
      done
      [ "$field" = "$typed$chunk" ] && break
      # Take back whatever arrived past what was already right.
      while [ "${#field}" -gt "${#typed}" ]; do xdotool key BackSpace; field="${field%?}"; done
    done
    [ "$field" = "$typed$chunk" ] || fail "could not type '$chunk' into '$1' (it holds '$field')"
    typed+="$chunk"
    rest="${rest:${#chunk}}"
  done
}

# Waits (30 s at most) for the message box titled "Tavrin", checks that its
# text holds every one of the arguments, keeps a screenshot of it, closes it
# with Return and waits until it is gone (or another box has taken its place).
# Runs from the folder wintool.exe is in.
expect_message_box() {
  local t=$SECONDS text word
  until text=$(wine ./wintool.exe message-text Tavrin 2>/dev/null | tr -d '\r'); [ -n "$text" ]; do
    ((SECONDS - t > 30)) && fail "no message box saying '$*'"
    sleep 0.2
  done
  for word in "$@"; do [[ "$text" == *"$word"* ]] || fail "the message box says '$text', not '$word'"; done
  echo "message box: ${text//$'\n'/ }"
  import -window root "$shots/message-box.png" 2>/dev/null
  xdotool key Return
  # Gone, or followed by another box with another text.
  t=$SECONDS
  while [ "$(wine ./wintool.exe message-text Tavrin 2>/dev/null | tr -d '\r')" = "$text" ]; do
    ((SECONDS - t > 10)) && fail "the message box saying '$*' stayed"
    sleep 0.2
  done
}

# The tavrin-blockhost.exe processes of this test's Wine prefix, one pid a line.
blockhosts() {
  local pid
  for pid in $(pgrep -f 'tavrin-blockhost\.exe'); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$pid"
  done
}

# Waits (20 s at most) until no tavrin-blockhost.exe of this prefix runs.
no_blockhosts() {
  local t=$SECONDS
  while [ -n "$(blockhosts)" ]; do ((SECONDS - t > 20)) && return 1; sleep 0.1; done
}

# For a test whose recording block logs its calls into $log: the log counts
# the frames the clicks wait on, and start_logged starts tavrin.exe with ARGS
# and waits until the block has rendered a few frames.
logged_frames() { REPLY=$(grep -c '^MorvaneRenderFrameToRenderTarget' "$log" 2>/dev/null); [ -n "$REPLY" ]; }
# A recording block set up with these lines (see Recorder_ApplySetup), logging
# its calls into $work/calls.txt ($log), whose renders count the frames.
use_recorder() {
  log="$work/calls.txt"
  printf '%s\n' "$@" >"$work/setup.txt"
  export TAVRIN_RECORDER_SETUP TAVRIN_RECORDER_LOG
  TAVRIN_RECORDER_SETUP="$(win_path "$work/setup.txt")"
  TAVRIN_RECORDER_LOG="$(win_path "$log")"
  val() { [ "$1" = frame ] && logged_frames; }
}
# Its properties of the kinds a person edits most, and two layers (Intro, Main).
recorder_kinds=($'property\tlayerlayerlayer\tint\t0\tIntro, Main\t0\t-' $'property\tlevel\tfloat\t1\t-\t0\t0,10'
  $'property\ttint\tcolour\t0, 0, 0, 1\t-\t0\t-' $'property\tmode\tenum\t0\tSoft, Hard, Loud\t0\t-'
  $'property\tcaption\tstring\thi\t-\t0\t-' $'layer\t{intro}\t-' $'layer\t{main}\t-')
start_logged() {
  rm -f "$log"
  wine "$exe" "$@" >/dev/null 2>&1 </dev/null &
  WPID=$!
  trap 'kill $WPID 2>/dev/null' EXIT
  WID=$(wait_win '^Tavrin$' 60 "${WPID:-}") || fail "the main window did not appear"
  client_origin
  local t=$SECONDS
  until logged_frames && ((REPLY > 3)); do ((SECONDS - t > 30)) && fail "the block never rendered"; sleep 0.05; done
}

# Clicks the button at X Y until the open dialog titled TITLE shows, then
# picks PATH in it: choose_file_with X Y TITLE PATH.
choose_file_with() {
  local t=$SECONDS
  until xdotool search --onlyvisible --name "^$3\$" >/dev/null 2>&1; do
    ((SECONDS - t > 30)) && fail "the button at $1, $2 showed no dialog"
    click "$1" "$2"
    for _ in $(seq 20); do xdotool search --onlyvisible --name "^$3\$" >/dev/null 2>&1 && break; sleep 0.1; done
  done
  sleep 0.5
  xdotool type --delay 10 "$(win_path "$4")"
  xdotool key Return
  wait_gone "^$3\$" || fail "the dialog did not close"
}

# "Save Frame as PNG.." from a tile's menu, opened by the caller, into PATH,
# waited for: save_frame_from_menu X Y PATH, X and Y the item in the client area.
save_frame_from_menu() {
  rm -f "$3"
  xdotool mousemove $((CX + $1)) $((CY + $2)) click 1
  wait_win '^Save Frame as PNG$' >/dev/null || fail "Save Frame as PNG.. showed no dialog"
  type_checked "Save Frame as PNG" "$(win_path "$3")"
  xdotool key Return
  local t=$SECONDS
  until [ -s "$3" ]; do ((SECONDS - t > 10)) && fail "no PNG at $3"; sleep 0.1; done
}

# A PulseAudio daemon of the test's own: start_pulse NAME DESCRIPTION (see
# scripts/private-pulse.sh).
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/private-pulse.sh"
start_pulse() { start_private_pulse "$@" || fail "no PulseAudio of the test's own"; }
