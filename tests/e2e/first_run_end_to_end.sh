#!/usr/bin/env bash
# The run command as a newcomer meets it: no X display, a Wine prefix never
# used, no imgui.ini. Its picture must show the Properties window laid out
# and the demo's objects in the tiles, not a window taken before its first
# frames were drawn.
set -uo pipefail
source "$(dirname "$0")/e2e-lib.sh"
root="$(cd "$(dirname "$0")/../.." && pwd)"

prefix="$(mktemp -d)"
cleanup() { WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1; rm -rf "$prefix"; }
trap cleanup EXIT
rm -f "$bin_dir/imgui.ini" "$BUILD_DIR/tavrin-screenshot.png"
out="$(env -u DISPLAY WINEPREFIX="$prefix" BUILD_DIR="$BUILD_DIR" bash "$root/scripts/run-tavrin.sh" 2>&1)" ||
  fail "the run command ended with an error: $(tail -5 <<<"$out")"
shot="$BUILD_DIR/tavrin-screenshot.png"
[ -f "$shot" ] || fail "no screenshot was saved: $(tail -5 <<<"$out")"
grep -q "Tavrin has drawn [0-9]* frames" <<<"$out" || fail "the run command did not wait for frames: $out"
cp "$shot" "$shots/first-run.png"

# The windows, found by their title bars (opaque, in the two colours of the
# dark style): per row of the left 820 pixels, how many are title bar. Laid
# out, the Properties title spans its 800 pixels and the first instance
# window's title lies well below it (the Properties rows between) and is wider
# than the 46 pixels of a window drawn before its contents.
read -r props_y instance_y instance_w < <(convert "$shot" -crop 820x2000+10+0 +repage \
  -fill "#FF00FF" -opaque "#0A0A0A" -opaque "#294A7A" -fill black +opaque "#FF00FF" -fill white -opaque "#FF00FF" \
  -colorspace Gray -filter box -resize "1x$(identify -format %h "$shot")!" -depth 16 txt:- |
  awk -F'[ ,:()]+' 'NR > 1 { v = $4; if (v ~ /%/) { sub("%", "", v); v = v / 100 } else v = v / 65535
      n = int(v * 820 + 0.5); y = $2
      if (!p && n >= 700) p = y
      else if (p && !i && y > p + 20 && n >= 40) { i = y; w = n } }
    END { print p + 0, i + 0, w + 0 }')
((props_y > 0)) || fail "no Properties window in the picture"
((instance_y > props_y + 150)) || fail "the Properties window has no rows yet (first instance window at $instance_y, Properties at $props_y)"
((instance_w > 150)) || fail "the first instance window is $instance_w pixels wide: not laid out"

# Tile 1 (top right) lies beside the windows: the demo's lit objects, not one colour.
read -r width height < <(identify -format "%w %h\n" "$shot")
spread=$(convert "$shot" -crop "$((width / 2 - 40))x$((height / 2 - 80))+$((width / 2 + 20))+60" +repage \
  -colorspace Gray -format "%[fx:standard_deviation]" info:)
awk -v s="$spread" 'BEGIN{exit !(s > 0.03)}' || fail "the demo's tile is flat (spread $spread): no objects drawn"
echo "first run: Properties title at $props_y, Instance 0 title at $instance_y ($instance_w wide), tile spread $spread"
echo "PASS"
