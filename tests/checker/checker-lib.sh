# Sourced by the checker's test scripts with their arguments (tavrin-check and
# the folder the blocks were built in) and the name of a fresh folder for the
# run's reports: the Wine set-up, the counters and the small helpers.
checker="$1"
bin_dir="$2"
BUILD_DIR="${BUILD_DIR:-$(cd "$bin_dir/.." && pwd)}"
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wine-env.sh"
out="$BUILD_DIR/$3"
rm -rf "$out"
mkdir -p "$out"
cd "$bin_dir" || exit 1
passed=0
failed=0
win() { local p="Z:$1"; echo "${p//\//\\}"; }
