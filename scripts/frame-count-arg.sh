# Sourced by bench.sh and soak.sh: checks their one optional argument, the
# number of frames, before anything is built or started.
# Usage: check_frame_count PROGRAM-DESCRIPTION DEFAULT "$@"
check_frame_count() {
  local what="$1" default="$2"
  shift 2
  local usage="usage: $(basename "$0") [FRAMES]   $what; FRAMES is a whole number from 1 to 1000000 (default $default)"
  if (($# > 1)); then echo "$usage" >&2; exit 2; fi
  case "${1:-}" in
    -h|--help) echo "$usage"; exit 0 ;;
    "") return 0 ;;
  esac
  if ! [[ "$1" =~ ^[0-9]{1,7}$ ]] || ((10#$1 < 1 || 10#$1 > 1000000)); then
    echo "$(basename "$0"): '$1' is not a number of frames" >&2
    echo "$usage" >&2
    exit 2
  fi
}
