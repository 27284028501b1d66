#!/usr/bin/env bash
# A lost Direct3D device in the real tavrin.exe with two libraries loaded.
# A GPU reset cannot be caused here, so the device is told to report itself
# removed at its 89th check (TAVRIN_TEST_DEVICE_LOSS; three a frame: one per
# instance and Present, so the second instance's in the 30th frame). Tavrin
# must make a new device, reload both libraries from fresh copies and go on
# animating.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/e2e-lib.sh" "$@"
cd "$bin_dir" || exit 1
rm -f imgui.ini

# Windows names it %TEMP%; Wine keeps it in the user folder itself.
copies="$WINEPREFIX/drive_c/users/$(id -un)/Temp/Tavrin"
stamp="$shots/device-loss-stamp"
touch "$stamp"
TAVRIN_TEST_DEVICE_LOSS=89 wine "$exe" "$(win_path "$(pwd)/colour_field.qvbdll")" \
  "$(win_path "$(pwd)/demo_scene.qvbdll")" >/dev/null 2>&1 </dev/null &
WPID=$!
trap 'kill $WPID 2>/dev/null' EXIT
WID=$(wait_win '^Tavrin$' 60 "${WPID:-}") || fail "the main window did not appear"
client_origin

# Loaded from their own paths at first, both libraries come back from copies,
# each in a folder of its own (a copy keeps its original's time).
copied() {
  find "$copies" -mindepth 2 -maxdepth 2 -type d -newer "$stamp" -print0 2>/dev/null |
    while IFS= read -r -d '' folder; do ls "$folder"/*.qvbdll 2>/dev/null; done
}
t=$SECONDS
until [ "$(copied | wc -l)" -ge 2 ]; do
  ((SECONDS - t > 60)) && fail "the libraries were not reloaded after the device loss: $(find "$copies" -name '*.qvbdll' 2>/dev/null)"
  kill -0 "$WPID" 2>/dev/null || fail "Tavrin ended after the device loss"
  sleep 0.2
done
echo "both libraries were reloaded from fresh copies: $(copied | sed 's|.*/||' | tr '\n' ' ')"

# The healthy picture is back on the new device: the first tile animates,
# and neither tile shows the stopped block's dark red.
first=$(client_pixel 880 100)
t=$SECONDS
until [ "$(client_pixel 880 100)" != "$first" ]; do
  ((SECONDS - t > 15)) && fail "the first tile does not animate after the device loss (stays $first)"
  sleep 0.1
done
for x in 880 1500; do
  [ "$(client_pixel $x 100)" != "115 13 13" ] || fail "the tile at $x shows a stopped block after the device loss"
done
import -window root "$shots/device-loss.png"
echo "the tiles render on the new device ($first, then $(client_pixel 880 100))"
xdotool windowfocus "$WID"
exit_through_menu
echo "File > Exit after the device loss: exit code 0"
