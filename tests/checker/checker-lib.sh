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

# Runs tavrin-check with ARGS, its output into TXT: run_checker TXT REPORT ARGS...;
# `code` is its exit code. The checker always prints a summary or its reason
# and makes its report files before any check: a run that did neither was
# never started by Wine (a start that fails is silent with Wine's messages
# off; what makes it fail was not found), and is run once more, said.
run_checker() {
  local txt=$1 report=$2 attempt
  shift 2
  for attempt in 1 2; do
    wine "$checker" "$@" >"$txt" 2>&1 </dev/null
    code=$?
    { [ -s "$txt" ] || [ -e "$report" ]; } && return 0
    echo "note  $(basename "$txt" .txt): Wine did not start the checker (exit code $code, nothing printed); once more"
  done
}
