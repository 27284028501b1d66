#!/usr/bin/env bash
# Installs the Debian packages Tavrin needs and fetches Dear ImGui 1.86 and
# kissfft 131 from Debian's source packages. Safe to run again: it does nothing that is done.
set -euo pipefail

# Package installs need root; a developer's own account goes through sudo.
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
third_party="${TAVRIN_DEPS_DIR:-$here/build/deps}"

# What each command needs. "run" (build and start Tavrin, the benchmark, the
# checker): the compilers, Wine, an X server for a display-less run, the
# screenshot tools, and the GStreamer plugins through which Wine's Media
# Foundation decodes video (Wine only recommends them), and Boost's headers
# (Beast and Asio: the remote control's HTTP and WebSocket server). "test" adds what only the tests call: the 32-bit and clang
# compilers, GoogleTest, OLA (olad, ola_set_dmx), ip (iproute2), unshare and
# setpriv (util-linux), pgrep (procps), xwininfo (x11-utils), python3, ffmpeg
# (pictures the image-source tests read, HAP movies checked), python3-snappy
# (Snappy streams from the reference library) and liblo-tools (oscsend, an OSC
# sender of its own), libclang-rt-14-dev (libFuzzer and the sanitizers'
# runtimes, for the native fuzz targets), libltc-dev (an LTC encoder that is
# not Tavrin's), PulseAudio (a pipe source Wine captures LTC from), and a
# WebSocket client (python3-websocket) and a browser (chromium, run headless)
# that drive the remote control, sox (sounds, and its own measure of them,
# for the audio analysis's tests), and Slurm with MUNGE (slurmctld, slurmd,
# its client commands: the job scheduler a render farm's test submits to),
# curl and jq (commands posted by name and their answers read), and
# python3-mido (MIDI files written by a tool that is not Tavrin's).
# Usage: install-deps.sh [run|test]   (test when not said)
profile="${1:-test}"
case "$profile" in run|test) ;; *) echo "usage: install-deps.sh [run|test]" >&2; exit 2 ;; esac
packages=(g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev wine wine64 fonts-wine xvfb xdotool imagemagick
          cmake ninja-build xz-utils nlohmann-json3-dev libstb-dev libtinyexr-dev libz-mingw-w64-dev
          fonts-wqy-microhei gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
          libboost1.81-dev)
[ "$profile" = test ] && packages+=(g++-mingw-w64-i686-posix clang lld googletest python3 x11-utils
                                    ola iproute2 util-linux procps ffmpeg python3-snappy
                                    liblo-tools libclang-rt-14-dev libltc-dev pulseaudio pulseaudio-utils
                                    python3-websocket chromium sox slurmctld slurmd slurm-client munge curl jq python3-mido)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
# OLA's package registers its daemon to start at boot; the DMX test starts its
# own, as another user, so none is left enabled or running on the machine.
if [ -x /etc/init.d/olad ] && ls /etc/rc[2-5].d/S*olad >/dev/null 2>&1; then
  as_root invoke-rc.d olad stop >/dev/null 2>&1 || true
  as_root update-rc.d olad disable >/dev/null 2>&1 || true
fi

imgui_dir="$third_party/imgui"
# Source packages come through a private apt configuration holding source
# entries derived from the system's own, so the system's apt set-up stays
# exactly as it was; it is made the first time one is needed.
work=""
source_apt() {
  [ -n "$work" ] && return 0
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/src"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >> "$work/sources.list"
  done
  touch "$work/sources.list"
  local i=0
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed 's/^Types:.*/Types: deb-src/' "$f" > "$work/src-$i.sources"; i=$((i+1))
  done
  mkdir -p "$work/parts"; mv "$work"/src-*.sources "$work/parts/" 2>/dev/null || true
  apt_opts=(-o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts="$work/parts"
            -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache"
            -o APT::Get::List-Cleanup=0 -o APT::Sandbox::User=root)
  # A repository that publishes no sources (many third-party ones) fails its
  # part of the update; the Debian archive's sources are all that is needed.
  apt-get "${apt_opts[@]}" update -qq 2>"$work/update-errors" ||
    echo "Some source indexes could not be fetched; going on with the others ($(wc -l <"$work/update-errors") messages)."
}
# The upstream source of Debian's source package NAME at VERSION, unpacked into DIR.
fetch_source() {
  local name=$1 version=$2 dir=$3 orig
  source_apt
  (cd "$work/src" && apt-get "${apt_opts[@]}" source --download-only -qq "$name" >/dev/null)
  orig="$(ls "$work/src/${name}_$version"*.orig.tar.* 2>/dev/null | head -1)"
  [ -n "$orig" ] || { echo "$name $version source not found" >&2; exit 1; }
  rm -rf "$dir" "$work/x"; mkdir -p "$work/x" "$(dirname "$dir")"
  tar -xf "$orig" -C "$work/x"
  mv "$work/x"/* "$dir"
}

if [ ! -f "$imgui_dir/imgui.h" ] || ! grep -q '"1.86"' "$imgui_dir/imgui.h"; then
  fetch_source imgui 1.86 "$imgui_dir"
  echo "Dear ImGui $(grep -o '"1\.[0-9]*"' "$imgui_dir/imgui.h" | head -1) in $imgui_dir"
fi

# kissfft (the audio analysis's FFT), built for the Windows target from its source.
kissfft_dir="$third_party/kissfft"
if [ ! -f "$kissfft_dir/kiss_fftr.c" ] || ! grep -q '^export KFVER_MAJOR = 131$' "$kissfft_dir/Makefile" 2>/dev/null; then
  fetch_source kissfft 131 "$kissfft_dir"
  echo "kissfft 131 in $kissfft_dir"
fi

# nlohmann JSON is header-only: the Windows build takes its headers from a
# folder of their own, so no other Linux header is ever in its include path.
json_dir="$third_party/json"
if [ ! -f "$json_dir/nlohmann/json.hpp" ] || ! cmp -s /usr/include/nlohmann/json.hpp "$json_dir/nlohmann/json.hpp"; then
  rm -rf "$json_dir" && mkdir -p "$json_dir"
  cp -r /usr/include/nlohmann "$json_dir/"
fi

# Boost is header-only here too, and far too large to copy: its folder holds
# only a link to the system's boost/, so no other Linux header is in reach.
boost_dir="$third_party/boost"
if [ "$(readlink "$boost_dir/boost" 2>/dev/null)" != /usr/include/boost ]; then
  rm -rf "$boost_dir" && mkdir -p "$boost_dir"
  ln -s /usr/include/boost "$boost_dir/boost"
fi

# stb_image, stb_image_write and stb_dxt (the picture formats in, PNG out, DXT blocks for HAP) are
# header-only too, and get a folder of their own for the same reason; so does
# tinyexr (OpenEXR in), which the Windows build compiles against mingw's zlib.
stb_dir="$third_party/stb"
for header in stb_image.h stb_image_write.h stb_dxt.h; do
  if [ ! -f "$stb_dir/$header" ] || ! cmp -s "/usr/include/stb/$header" "$stb_dir/$header"; then
    mkdir -p "$stb_dir" && cp "/usr/include/stb/$header" "$stb_dir/"
  fi
done
exr_dir="$third_party/tinyexr"
if [ ! -f "$exr_dir/tinyexr.h" ] || ! cmp -s /usr/include/tinyexr.h "$exr_dir/tinyexr.h"; then
  mkdir -p "$exr_dir" && cp /usr/include/tinyexr.h "$exr_dir/"
fi
