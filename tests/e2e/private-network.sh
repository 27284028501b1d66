# Sourced first by a script whose packets must stay on this machine: the
# script runs itself again inside a private network namespace that has only
# the loopback interface, with Wine's server (which owns Wine's sockets)
# started in there too. The outer run exits with the inner run's code.
if [ -z "${TAVRIN_IN_NETNS:-}" ]; then
  # The prefix's server must not outlive the namespace, and one started
  # outside it must not serve the processes inside.
  bin_dir="$2"
  BUILD_DIR="${BUILD_DIR:-$(cd "$bin_dir/.." && pwd)}" bash -c \
    'source "$(dirname "$0")/../../scripts/wine-env.sh"; wineserver -k 2>/dev/null; wineserver -w' "$0"
  # A private network namespace needs root (CAP_SYS_ADMIN), as the test command has.
  unshare -n true 2>/dev/null || { echo "FAIL: unshare -n needs root: no private network namespace for $(basename "$0")"; exit 1; }
  TAVRIN_IN_NETNS=1 unshare -n bash "$0" "$@"
  code=$?
  BUILD_DIR="${BUILD_DIR:-$(cd "$bin_dir/.." && pwd)}" bash -c \
    'source "$(dirname "$0")/../../scripts/wine-env.sh"; wineserver -k 2>/dev/null; wineserver -w' "$0"
  exit $code
fi
ip link set lo up
