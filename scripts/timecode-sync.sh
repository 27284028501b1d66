#!/usr/bin/env bash
# How far apart two Tavrins on one machine are when both chase one Art-Net
# timecode source: both started with --timecode artnet and a recording block
# that stamps each MorvaneSetTime with the machine's clock, a sender
# broadcasting EBU timecode at 25 frames a second for SECONDS (30 unless
# said) to 127.255.255.255, and at every frame of the first the second's
# clock at that same moment (between its two nearest frames) compared.
# Runs inside a private network namespace (as root), on a private Xvfb when
# there is no display.
# Usage: timecode-sync.sh [SECONDS]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
seconds="${1:-30}"
if ! [[ "$seconds" =~ ^[0-9]{1,4}$ ]] || ((10#$seconds < 5 || 10#$seconds > 3600)); then
  echo "usage: $(basename "$0") [SECONDS]   SECONDS of timecode from 5 to 3600 (default 30)" >&2
  exit 2
fi
export BUILD_DIR="${BUILD_DIR:-$here/../build}"
export WINEPREFIX="${WINEPREFIX:-$BUILD_DIR/wineprefix-programs}"
[ -n "${TAVRIN_IN_NETNS:-}" ] || TAVRIN_BUILD_TESTS=ON bash "$here/build.sh" tavrin recorder
source "$here/private-network.sh"
in_private_network "$0" "$@"
source "$here/wine-env.sh"
xvfb_pid=""
work="$BUILD_DIR/timecode-sync"
rm -rf "$work" && mkdir -p "$work"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; stop_wine_and_xvfb' EXIT
[ -n "${DISPLAY:-}" ] || start_private_xvfb 90
wine_prepare_prefix
winpath() { local p="Z:$1"; echo "${p//\//\\}"; }
printf 'result\tsettime-wall\t1\n' >"$work/setup.txt"
for n in 1 2; do
  mkdir -p "$work/autosave-$n"
  TAVRIN_RECORDER_SETUP="$(winpath "$work/setup.txt")" TAVRIN_RECORDER_LOG="$(winpath "$work/calls-$n.txt")" \
    TAVRIN_AUTOSAVE_DIR="$(winpath "$work/autosave-$n")" \
    wine "$BUILD_DIR/bin/tavrin.exe" --timecode artnet "$(winpath "$BUILD_DIR/bin/recorder.qvbdll")" >/dev/null 2>&1 </dev/null &
  pids+=("$!")
done
frames_of() { local n; n=$(grep -c '^MorvaneSetTime' "$1" 2>/dev/null) || true; echo "${n:-0}"; }
t=$SECONDS
until (($(frames_of "$work/calls-1.txt") > 30 && $(frames_of "$work/calls-2.txt") > 30)); do
  ((SECONDS - t > 90)) && { echo "the two Tavrins did not start rendering" >&2; exit 1; }
  sleep 0.2
done
python3 "$here/../tests/e2e/timecode_send.py" 01:00:00:00 --type 1 --count $((seconds * 25)) --to 127.255.255.255 --broadcast
kill "${pids[@]}" 2>/dev/null || true
python3 - "$work/calls-1.txt" "$work/calls-2.txt" <<'PY'
import bisect, sys
def rows(path):
    out = []
    for line in open(path, errors="replace"):
        p = line.split()
        if p and p[0] == "MorvaneSetTime" and len(p) == 4:
            out.append((float(p[3]), float(p[1])))
    return out
a, b = rows(sys.argv[1]), rows(sys.argv[2])
# Only while both chase a running timecode (from 2 s after it started to its end).
start = 3600.0 + 2.0
a = [r for r in a if r[1] >= start]
b = [r for r in b if r[1] >= start]
if len(a) < 100 or len(b) < 100:
    sys.exit("too few frames while chasing: %d and %d" % (len(a), len(b)))
wall_b = [w for w, _ in b]
diffs = []
for w, clock in a:
    i = bisect.bisect_left(wall_b, w)
    if i == 0 or i >= len(b) or b[-1][1] - b[i][1] < 0.001:
        continue
    (w0, c0), (w1, c1) = b[i - 1], b[i]
    if c1 - c0 > 0.2:  # a jump between those two frames: no clock to read between them
        continue
    diffs.append(abs(clock - (c0 + (c1 - c0) * (w - w0) / (w1 - w0))) * 1000.0)
diffs.sort()
pick = lambda q: diffs[min(len(diffs) - 1, int(q * len(diffs)))]
print("Two Tavrins chasing one Art-Net source, %d moments compared: apart by %.2f ms at the median, "
      "%.2f ms at the 95th percentile, %.2f ms at most" % (len(diffs), pick(0.5), pick(0.95), diffs[-1]))
PY
