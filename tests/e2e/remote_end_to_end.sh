#!/usr/bin/env bash
# The remote control through the real tavrin.exe, every packet kept on this
# machine (a private network namespace with Wine's server inside): a table of
# requests against the recording block (every verb and path, good and bad
# values, unknown ids, bad JSON, limits, a foreign Host and Origin), the
# Remote window's Stop and Start, 503 while a dialog holds the frame, a
# WebSocket client (state, subscribe, a value changed by OSC and one changed
# in the window), headless chromium on the control page (a slider dragged, a
# list entry picked, a change made in the window shown), and the token on a
# non-loopback address.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/private-network.sh" "$@"
source "$(dirname "${BASH_SOURCE[0]}")/e2e-lib.sh" "$@"
for tool in oscsend chromium ss; do
  command -v "$tool" >/dev/null 2>&1 || fail "the program '$tool' is not installed (run scripts/install-deps.sh)"
done
client="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/remote_client.py"
cd "$bin_dir" || exit 1
rm -f imgui.ini

work="$BUILD_DIR/remote-work"
rm -rf "$work" && mkdir -p "$work"
use_recorder "${recorder_kinds[@]}" $'property\tgauge\tfloat\t3\t-\t0\t-\t-1\t1' $'property\tfx/gain\tfloat\t0.5\t-\t0\t0,1'
block="$(win_path "$(pwd)/recorder.qvbdll")"
PORT=8080
listening() { ss -Hltn "sport = :$1" | grep -q .; }
wait_listening() {
  local t=$SECONDS
  until listening "$1"; do ((SECONDS - t > 20)) && fail "$2"; sleep 0.05; done
}

start_logged --http "$PORT" --osc 9000 "$block"
trap 'kill $WPID 2>/dev/null; kill $CLIENT 2>/dev/null' EXIT
CLIENT=
wait_listening "$PORT" "--http $PORT never listened"
/usr/bin/python3 "$client" table "$PORT" "$log" || fail "the table of requests"

# --- the Remote window (F8): Stop closes the port, Start opens it again --------
xdotool windowfocus "$WID"
key F8
frames 5
import -window root "$shots/remote-window.png"
t=$SECONDS
while listening "$PORT"; do
  ((SECONDS - t > 20)) && fail "the Remote window's Stop never closed port $PORT"
  click 903 336  # Stop, beside "Serving on 127.0.0.1 port 8080"
  sleep 0.3
done
echo "the Remote window's Stop closed port $PORT"
import -window root "$shots/remote-stopped.png"
t=$SECONDS
until listening "$PORT"; do
  ((SECONDS - t > 20)) && fail "the Remote window's Start never opened port $PORT"
  click 1088 337  # Start, after the address and port fields
  sleep 0.3
done
echo "the Remote window's Start listens on port $PORT again"
import -window root "$shots/remote-serving.png"

# --- while a dialog holds the frame, requests are answered 503 ------------------
xdotool key alt+f Down Down Return
DIALOG=$(wait_win '^Save Tavrin Session$' 20) || fail "File > Save Session.. showed no dialog"
/usr/bin/python3 "$client" busy "$PORT" || fail "a request while a dialog is open"
xdotool windowfocus "$DIALOG" key Escape
wait_gone '^Save Tavrin Session$' 20 || fail "the dialog did not close"
xdotool windowfocus "$WID"

# Level as the API gives it.
level_now() {
  /usr/bin/python3 -c 'import http.client, json, sys
c = http.client.HTTPConnection("127.0.0.1", int(sys.argv[1]), timeout=5)
c.request("GET", "/api/v1/instances/0/properties/level")
print(json.loads(c.getresponse().read())["property"]["value"])' "$PORT"
}
# Level's slider in the instance window (its fourth row), dragged to X; prints the value it took.
drag_level() {
  local before now t=$SECONDS
  before=$(level_now)
  drag 60 380 "$1" 6
  until now=$(level_now) && [ -n "$now" ] && [ "$now" != "$before" ]; do
    ((SECONDS - t > 15)) && fail "the drag on the level slider left it at $before"
    sleep 0.05
  done
  echo "$now"
}

# Prints a client's lines until it says READY (fails at its FAIL or its end), and after "finish_client" until its end.
until_ready() {
  local line
  while IFS= read -r -t 90 line <&"${CLIENT_IO[0]}"; do
    echo "$line"
    [[ "$line" == FAIL* ]] && fail "$1"
    [ "$line" = READY ] && return 0
  done
  fail "$1: it never got as far as the window's change"
}
finish_client() {
  local line
  while IFS= read -r -t 60 line <&"${CLIENT_IO[0]}"; do echo "$line"; [[ "$line" == FAIL* ]] && fail "$1"; done
  wait "$CLIENT" || fail "$1"
}

# --- a WebSocket client ----------------------------------------------------------
coproc CLIENT_IO { /usr/bin/python3 -u "$client" socket "$PORT" "$log" 9000 2>&1; }
CLIENT=$CLIENT_IO_PID
until_ready "the WebSocket client"
drag_level 150 >/dev/null
echo go >&"${CLIENT_IO[1]}"
finish_client "the WebSocket client"

# --- the control page in a real browser -----------------------------------------
coproc CLIENT_IO { /usr/bin/python3 -u "$client" browser "$PORT" "$log" "$shots/remote-page.png" 2>&1; }
CLIENT=$CLIENT_IO_PID
until_ready "the control page"
shown=$(drag_level 110)
echo "the window set level to $shown"
echo "$shown" >&"${CLIENT_IO[1]}"
finish_client "the control page"
CLIENT=
exit_through_menu

# --- any address: the token guards ------------------------------------------------
start_logged --http 0.0.0.0:8181 --http-token secret-token-1 "$block"
wait_listening 8181 "--http 0.0.0.0:8181 never listened"
/usr/bin/python3 "$client" token 8181 secret-token-1 || fail "the token"
exit_through_menu

# A port another program holds, and an address that is none, are said, and Tavrin runs on.
/usr/bin/python3 -c "import socket, time; s = socket.socket(); s.bind(('127.0.0.1', 8282)); s.listen(); time.sleep(60)" &
HOLDER=$!
wait_listening 8282 "the port holder never listened on 8282"
wine "$exe" --http 8282 "$block" >/dev/null 2>&1 </dev/null &
WPID=$!
expect_message_box "TCP port 8282" "another program listens on it"
WID=$(wait_win '^Tavrin$' 60 "${WPID:-}") || fail "the main window did not appear after the message"
exit_through_menu
kill $HOLDER 2>/dev/null
wine "$exe" --http 8080x "$block" >/dev/null 2>&1 </dev/null &
WPID=$!
expect_message_box "--http takes the TCP port"
WID=$(wait_win '^Tavrin$' 60 "${WPID:-}") || fail "the main window did not appear after the message"
exit_through_menu
echo "PASS"
