# Sourced by bench.sh, soak.sh and fault-stall.sh: checks their one optional
# argument, a count (of frames, or rounds), before anything is built or started.
# Usage: check_frame_count PROGRAM-DESCRIPTION DEFAULT "$@"
# (COUNT_NAME names the count when it is not frames.)
check_frame_count() {
  local what="$1" default="$2" name="${COUNT_NAME:-FRAMES}"
  shift 2
  local usage="usage: $(basename "$0") [$name]   $what; $name is a whole number from 1 to 1000000 (default $default)"
  if (($# > 1)); then echo "$usage" >&2; exit 2; fi
  case "${1:-}" in
    -h|--help) echo "$usage"; exit 0 ;;
    "") return 0 ;;
  esac
  if ! [[ "$1" =~ ^[0-9]{1,7}$ ]] || ((10#$1 < 1 || 10#$1 > 1000000)); then
    echo "$(basename "$0"): '$1' is not a number of ${name,,}" >&2
    echo "$usage" >&2
    exit 2
  fi
}
