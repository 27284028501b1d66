#!/usr/bin/env bash
# Installs what is missing, then configures and builds into build/: the
# targets named (and what they need), or everything. The tests, their blocks
# and GoogleTest are configured only when TAVRIN_BUILD_TESTS=ON (test.sh sets
# it); a tree configured with them keeps them.
# Usage: build.sh [TARGET...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$root/build}"
want_tests="${TAVRIN_BUILD_TESTS:-}"
bash "$root/scripts/install-deps.sh" "$([ "$want_tests" = ON ] && echo test || echo run)"
has_tests() { grep -q '^TAVRIN_BUILD_TESTS:BOOL=ON' "$BUILD_DIR/CMakeCache.txt" 2>/dev/null; }
if [ ! -f "$BUILD_DIR/build.ninja" ] || { [ "$want_tests" = ON ] && ! has_tests; }; then
  cmake -S "$root" -B "$BUILD_DIR" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DTAVRIN_BUILD_TESTS="${want_tests:-OFF}" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/wine-run.sh" >/dev/null
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$BUILD_DIR" "${targets[@]}" -- -j"$(nproc)"
