#!/usr/bin/env bash
# The guide's table of what Wine's HLSL compiler does with each construct is
# what the shader_table program finds now: when Wine's answer changes, this
# fails, and the guide is brought up to date.
set -uo pipefail
table_program="$1"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/wine-env.sh"
guide="$root/docs/writing-a-block.md"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
awk '/<!-- shader table/ { inside = 1; next } /<!-- end of shader table -->/ { inside = 0 } inside' "$guide" >"$work/guide.md"
[ -s "$work/guide.md" ] || { echo "FAIL: no shader table found in $guide"; exit 1; }
wine "$table_program" >"$work/found.md" 2>"$work/errors.txt" </dev/null
code=$?
tr -d '\r' <"$work/found.md" >"$work/now.md"
if [ "$code" != 0 ]; then
  echo "FAIL: shader_table exited with $code: $(cat "$work/errors.txt")"
  echo "0 passed, 1 failed"
  exit 1
fi
if diff -u "$work/guide.md" "$work/now.md"; then
  echo "ok    the guide's shader table is what Wine's compiler does now ($(grep -c '^| ' "$work/now.md") rows)"
  echo "1 passed, 0 failed"
else
  echo "FAIL: Wine's compiler answers differently from the guide's shader table (above: - guide, + now)"
  echo "0 passed, 1 failed"
  exit 1
fi
