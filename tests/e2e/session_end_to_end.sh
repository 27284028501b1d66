#!/usr/bin/env bash
# Sessions through the real tavrin.exe: a session named on the command line
# brings back its block with a changed value (the probe block paints its tile
# with it), and File > "Save Session.." writes what is on screen.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/e2e-lib.sh" "$@"
cd "$bin_dir" || exit 1
rm -f imgui.ini
wine reg delete 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\ComDlg32\LastVisitedMRU' /f >/dev/null 2>&1

work="$BUILD_DIR/session-work"
rm -rf "$work" && mkdir -p "$work"
cp panel_probe.qvbdll "$work/"
V="$work/probe.txt"
export TAVRIN_PROBE_FILE
TAVRIN_PROBE_FILE="$(win_path "$V")"

# The block beside the session, named by its file name alone.
cat >"$work/start.tavrin" <<'EOF'
{ "tavrinSession": 1, "outputWidth": 900, "outputHeight": 300,
  "blocks": [ { "path": "panel_probe.qvbdll",
                "instances": [ { "values": { "tint": "0.698039234, 0.501960814, 0.501960814, 1" } } ] } ] }
EOF

wine "$exe" "$(win_path "$work/start.tavrin")" >/dev/null 2>&1 </dev/null &
WPID=$!
trap 'kill $WPID 2>/dev/null' EXIT
WID=$(wait_win '^Tavrin$' 60 "${WPID:-}") || fail "the main window did not appear"
client_origin
t=$SECONDS
until val frame; do ((SECONDS - t > 20)) && fail "the session's block never rendered"; sleep 0.05; done
want tint "0.698,0.502,0.502,1.000"
want_pixel 880 100 "178 128 128" "inside the session's 900-wide tile"
want_pixel 920 100 "0 0 0" "right of the session's 900-wide tile"
echo "the session brought back its block, its value and the output size"

saved="$work/saved.tavrin"
save_session_through_menu "$saved"
grep -q '"tint": "0.698039234, 0.501960814, 0.501960814, 1"' "$saved" || fail "the saved session lacks the value: $(cat "$saved")"
grep -q '"outputWidth": 900' "$saved" || fail "the saved session lacks the output size: $(cat "$saved")"
echo "File > Save Session.. wrote the block, its value and the output size"
import -window root "$shots/session.png"

exit_through_menu
echo "1 passed, 0 failed"
