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

# tavrin-check with ARGS, its output on stdout, through wine_printing (a
# start Wine failed is made once more, said).
check_run() { wine_printing "$checker" "$@"; }
# The same into TXT: run_checker TXT ARGS...; `code` is its exit code.
run_checker() {
  local txt=$1
  shift
  check_run "$@" >"$txt"
  code=$?
}
