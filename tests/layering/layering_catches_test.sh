#!/usr/bin/env bash
# The layering check on a small tree of its own: it passes while every
# include points down, and names the file and line of an upward include, of
# a folder the Layout does not list, and of a "../" that climbs up.
set -euo pipefail
check="$(dirname "${BASH_SOURCE[0]}")/check_layering.py"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/low" "$tree/high/inner"
cat > "$tree/README.md" <<'MD'
# A tree

## Layout

- `low/` the bottom.
- `high/` above it.

## After
- `other/` not part of the Layout.
MD
printf '#include "low/Base.h"\n#include <vector>\n#include "Same.h"\n' > "$tree/high/User.cpp"
printf '#pragma once\n' > "$tree/low/Base.h"
printf '#include "../low/Base.h"\n' > "$tree/high/inner/Nested.cpp"
python3 "$check" "$tree" >/dev/null

fail() { echo "FAIL: $*"; exit 1; }
expect_refused() {
  local what="$1" pattern="$2" out
  if out="$(python3 "$check" "$tree")"; then fail "$what passed"; fi
  grep -qF "$pattern" <<<"$out" || fail "$what: no line with '$pattern' in: $out"
}
printf '\n#include "high/User.h"\n' >> "$tree/low/Base.h"
expect_refused "an upward include" 'low/Base.h:3: low/ includes "high/User.h", but high/ is listed after low/'
printf '#pragma once\n' > "$tree/low/Base.h"

mkdir -p "$tree/other"
printf '#pragma once\n' > "$tree/other/Thing.h"
printf '#include "other/Thing.h"\n' > "$tree/low/Base.cpp"
expect_refused "an unlisted folder" 'low/Base.cpp:1: low/ includes "other/Thing.h", but the README'"'"'s Layout does not list other/'
rm "$tree/low/Base.cpp"
expect_refused "a folder in the tree but not in the Layout" 'other/: a folder of the tree that the README'"'"'s Layout does not list'
rm -r "$tree/other"

mkdir -p "$tree/low/deep"
printf '#include "../../high/User.h"\n' > "$tree/low/deep/Climb.cpp"
expect_refused "a climbing include" 'low/deep/Climb.cpp:1: low/ includes "../../high/User.h"'
echo "layering check: 1 passed tree, 4 refusals named"
