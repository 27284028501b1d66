# Sourced by the scripts whose packets must stay on this machine (the long
# soak, the inputs' benchmark): in_private_network SCRIPT ARGS... runs SCRIPT
# again inside a private network namespace that has only the loopback
# interface (as root), with the Wine server of WINEPREFIX started in there,
# and exits with its code; inside, it brings loopback up and returns.
in_private_network() {
  local here
  here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
  if [ -n "${TAVRIN_IN_NETNS:-}" ]; then
    ip link set lo up
    return 0
  fi
  # The prefix's server must not outlive the namespace, and one started
  # outside it must not serve the processes inside.
  (source "$here/wine-env.sh"; wineserver -k 2>/dev/null; wineserver -w) || true
  unshare -n true 2>/dev/null || { echo "$(basename "$1"): unshare -n needs root for a private network namespace" >&2; exit 2; }
  local code=0
  TAVRIN_IN_NETNS=1 unshare -n bash "$@" || code=$?
  (source "$here/wine-env.sh"; wineserver -k 2>/dev/null; wineserver -w) || true
  exit "$code"
}
