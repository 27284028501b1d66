# Sourced by a render farm's tasks: the job's settings, and Wine with one
# prefix per node (on the node's own disk, made once under a lock, so the
# tasks that start together on a node do not make it twice).
# TAVRIN_FARM_PREFIX names another prefix.
set -euo pipefail
farm_here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck disable=SC1090
source "$1"
export BUILD_DIR="${BUILD_DIR:-$farm_here/../../build}"
export WINEPREFIX="${TAVRIN_FARM_PREFIX:-/tmp/tavrin-farm-$(id -u)/prefix}"
mkdir -p "$(dirname "$WINEPREFIX")"
source "$farm_here/../wine-env.sh"
exec 9>"$WINEPREFIX.lock"
flock 9
wine_prepare_prefix
flock -u 9
chunks=$(((frames + chunk - 1) / chunk))
farm="$out/.farm"
z_path() { local p="Z:$1"; echo "${p//\//\\}"; }
