#!/usr/bin/env bash
# Builds the whole tree a second time, with clang and lld for the same Windows
# target and warnings as errors in the project's own code, into build-clang/.
# It shows a GCC-only construct at once; it does not prove an MSVC build.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
deps="${TAVRIN_DEPS_DIR:-$root/build/deps}"
bash "$root/scripts/install-deps.sh"
out="${CLANG_BUILD_DIR:-$root/build-clang}"
if [ ! -f "$out/build.ninja" ]; then
  cmake -S "$root" -B "$out" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/clang-mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DTAVRIN_WARNINGS_AS_ERRORS=ON \
    -DTAVRIN_IMGUI_DIR="$deps/imgui" -DTAVRIN_JSON_DIR="$deps/json" -DTAVRIN_STB_DIR="$deps/stb" -DTAVRIN_TINYEXR_DIR="$deps/tinyexr" >/dev/null
fi
cmake --build "$out" -- -j"$(nproc)"
