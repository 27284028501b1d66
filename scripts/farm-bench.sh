#!/usr/bin/env bash
# What a farm gives on one machine: the demo block rendered at 1920 x 1080
# to PNG, FRAMES frames (240 unless given), once by itself and then in 4
# chunks on a single-node Slurm pool of its own (as many cores as this
# machine lets it have, inside a private network namespace, as root); prints
# both wall times and the speed-up. With taskset in front it measures a
# smaller machine: taskset -c 0,1 bash scripts/farm-bench.sh
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  echo "usage: farm-bench.sh [FRAMES]   (4 to 100000: the frames rendered each way; 240 unless given)"
  exit 0
fi
frames="${1:-240}"
[ $# -le 1 ] && [[ "$frames" =~ ^[0-9]+$ ]] && ((frames >= 4 && frames <= 100000)) || {
  echo "usage: farm-bench.sh [FRAMES]   (4 to 100000: the frames rendered each way; 240 unless given)" >&2
  exit 2
}
export BUILD_DIR="${BUILD_DIR:-$here/../build}"
export WINEPREFIX="${WINEPREFIX:-$BUILD_DIR/wineprefix-programs}"
if [ -z "${TAVRIN_IN_NETNS:-}" ]; then
  bash "$here/build.sh" >/dev/null
fi
source "$here/private-network.sh"
in_private_network "$0" "$@"
source "$here/wine-env.sh"
source "$here/private-slurm.sh"
xvfb_pid=""
work="$(mktemp -d /tmp/tavrin-farm-bench.XXXXXX)"
cores=$(nproc)
start_private_slurm "$cores"
trap 'stop_private_slurm; rm -rf "$slurm" "$work"; stop_wine_and_xvfb' EXIT
[ -n "${DISPLAY:-}" ] || start_private_xvfb 140
wine_prepare_prefix
z() { local p="Z:$1"; echo "${p//\//\\}"; }
python3 -c "
import json, sys
json.dump({'tavrinSession': 1, 'outputWidth': 1920, 'outputHeight': 1080,
           'blocks': [{'path': sys.argv[2], 'instances': [{}]}]}, open(sys.argv[1], 'w'))" \
  "$work/show.tavrin" "$(z "$BUILD_DIR/bin/demo_scene.qvbdll")"
t0=$(date +%s.%N)
wine "$BUILD_DIR/bin/tavrin.exe" --render "$(z "$work/single")" --frames "$frames" --fps 30 "$(z "$work/show.tavrin")" \
  >"$work/single.txt" 2>&1 </dev/null
t1=$(date +%s.%N)
export TAVRIN_FARM_PREFIX="$WINEPREFIX"
ids=$(bash "$here/slurm-render.sh" --session "$work/show.tavrin" --out "$work/farm" --frames "$frames" --fps 30 \
  --chunk $(((frames + 3) / 4)) | grep -o 'job [0-9]*' | cut -d' ' -f2 | paste -sd,)
while squeue -h -j "$ids" 2>/dev/null | grep -q .; do sleep 0.2; done
t2=$(date +%s.%N)
bash "$here/slurm-render.sh" --status "$work/farm" >/dev/null || { echo "the farm render did not finish"; exit 1; }
diff -r -x .farm "$work/single" "$work/farm" >/dev/null || { echo "the farm's frames are not the single render's"; exit 1; }
python3 -c "
import sys
single, farm = float(sys.argv[2]) - float(sys.argv[1]), float(sys.argv[3]) - float(sys.argv[2])
print('%s frames of the demo block at 1920 x 1080 to PNG on %s cores: one render %.1f s, 4 chunks on Slurm %.1f s: %.2f times as fast'
      % (sys.argv[4], sys.argv[5], single, farm, single / farm))" "$t0" "$t1" "$t2" "$frames" "$cores"
