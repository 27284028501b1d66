#!/usr/bin/env bash
# The block in docs/writing-a-block.md, taken from the guide as printed and
# built with the guide's own build line in a folder outside the checkout, must
# be a block: tavrin-check finds nothing wrong with it.
set -uo pipefail
checker="$1"
bin_dir="$2"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/wine-env.sh"
guide="$root/docs/writing-a-block.md"
fail() { echo "FAIL: $*"; exit 1; }

# The fenced block right after a marker comment.
fenced_after() {
  awk -v marker="$1" 'index($0, marker) { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }' "$guide"
}
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fenced_after "compiled and checked by tests/docs/guide_block_test.sh" >"$work/my_block.cpp"
build_line="$(fenced_after "build line, run by tests/docs/guide_block_test.sh")"
[ -s "$work/my_block.cpp" ] || fail "no block found in $guide"
[ -n "$build_line" ] || fail "no build line found in $guide"
(cd "$work" && TAVRIN="$root" bash -euc "$build_line") >"$work/build.log" 2>&1 ||
  fail "the guide's build line failed: $(cat "$work/build.log")"
[ -s "$work/my_block.qvbdll" ] || fail "the build line made no my_block.qvbdll"
echo "ok    the guide's block builds with the guide's line"
# Without TAVRIN the line must stop and say so, not build a library without the source.
mkdir "$work/unset" && cp "$work/my_block.cpp" "$work/unset/"
if (cd "$work/unset" && env -u TAVRIN bash -euc "$build_line") >"$work/unset.log" 2>&1; then
  fail "the build line succeeded without TAVRIN"
fi
grep -q "set TAVRIN" "$work/unset.log" || fail "the build line without TAVRIN did not say why: $(cat "$work/unset.log")"
[ ! -e "$work/unset/my_block.qvbdll" ] || fail "the build line without TAVRIN made a library"
echo "ok    without TAVRIN the guide's line stops and says why"

win="Z:$work/my_block.qvbdll"
cd "$bin_dir" || exit 1
wine_printing "$checker" "${win//\//\\}" --groups "exports,open and instances,discovery,buffer contract,values,rendering,log" \
  >"$work/check.txt" 2>&1 </dev/null
code=$?
tr -d '\r' <"$work/check.txt" | sed 's/^/      /'
[ "$code" = 0 ] || fail "tavrin-check found the guide's block wanting (exit code $code)"
grep -q "my_block: opened" "$work/check.txt" || fail "the guide's log line did not reach the checker's log"
grep -q "warned" <(grep -E "^ +warned " "$work/check.txt") && fail "tavrin-check warned about the guide's block"
grep -q "values read back: 2 values taken back" "$work/check.txt" || fail "the host did not list the guide's two properties"
echo "ok    tavrin-check passes the guide's block, and its log line arrives"

# The image-input block: built with its own line, checked, then rendered from
# the command line with a flat picture: every pixel it writes is the picture inverted.
fenced_after "image input block, built and run by tests/docs/guide_block_test.sh" >"$work/my_effect.cpp"
effect_line="$(fenced_after "image input build line, run by tests/docs/guide_block_test.sh")"
[ -s "$work/my_effect.cpp" ] && [ -n "$effect_line" ] || fail "no image-input block or build line found in $guide"
(cd "$work" && TAVRIN="$root" bash -euc "$effect_line") >"$work/effect-build.log" 2>&1 ||
  fail "the image-input block's build line failed: $(cat "$work/effect-build.log")"
convert -size 64x48 "xc:rgb(40,120,200)" "$work/flat.png"
effect="Z:$work/my_effect.qvbdll"
wine_printing "$checker" "${effect//\//\\}" --image "Z:${work//\//\\}\\flat.png" \
  --groups "exports,open and instances,discovery,buffer contract,values,rendering,log" >"$work/effect-check.txt" 2>&1 </dev/null
code=$?
[ "$code" = 0 ] || { tr -d '\r' <"$work/effect-check.txt"; fail "tavrin-check found the image-input block wanting (exit code $code)"; }
grep -q "warned" <(grep -E "^ +warned " "$work/effect-check.txt") && fail "tavrin-check warned about the image-input block"
wine "$bin_dir/tavrin.exe" --image "Z:${work//\//\\}\\flat.png" --render "Z:${work//\//\\}\\out" --frames 1 --fps 1 --size 64x48 \
  "${effect//\//\\}" >"$work/effect-render.txt" 2>&1 </dev/null || fail "the image-input block's render failed: $(grep -v fixme "$work/effect-render.txt")"
for at in 0,0 32,24 63,47; do
  got=$(convert "$work/out/my_effect-0_00000.png" -crop "1x1+${at%,*}+${at#*,}" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}')
  [ "$got" = "#D78737" ] || fail "the image-input block wrote $got at $at, not the picture inverted (#D78737)"
done
echo "ok    the image-input block builds, passes tavrin-check and draws its picture inverted"

# The block whose shaders the build compiled ahead of time: it needs no shader
# compiler when it runs, passes tavrin-check, and draws its stripes.
stripes="$bin_dir/ahead_of_time.qvbdll"
[ -s "$stripes" ] || fail "the build made no ahead_of_time.qvbdll"
if x86_64-w64-mingw32-objdump -p "$stripes" | grep -qi 'DLL Name: d3dcompiler'; then
  fail "the block with shaders compiled ahead of time still imports a shader compiler"
fi
wine_printing "$checker" ahead_of_time.qvbdll >"$work/stripes-check.txt" 2>&1 </dev/null
code=$?
[ "$code" = 0 ] || { tr -d '\r' <"$work/stripes-check.txt"; fail "tavrin-check found the ahead-of-time block wanting (exit code $code)"; }
grep -q "warned" <(grep -E "^ +warned " "$work/stripes-check.txt") && { tr -d '\r' <"$work/stripes-check.txt"; fail "tavrin-check warned about the ahead-of-time block"; }
wine "$bin_dir/tavrin.exe" --render "Z:${work//\//\\}\\stripes" --frames 1 --fps 1 --size 64x48 ahead_of_time.qvbdll \
  >"$work/stripes-render.txt" 2>&1 </dev/null || fail "the ahead-of-time block's render failed: $(grep -v fixme "$work/stripes-render.txt")"
# Four stripes over 64 pixels: half the tint (0.4, 0.8, 0.8) from x 0 to 15, all of it from 16 to 31.
for want in 8,#336666 24,#66CCCC 40,#336666 56,#66CCCC; do
  x=${want%,*}
  got=$(convert "$work/stripes/ahead_of_time-0_00000.png" -crop "1x1+$x+20" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}')
  [ "$got" = "${want#*,}" ] || fail "the ahead-of-time block drew $got at x $x, not ${want#*,}"
done
echo "ok    the block with shaders compiled at build time links no compiler, passes tavrin-check and draws its stripes"
echo "5 passed, 0 failed"
