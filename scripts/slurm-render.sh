#!/usr/bin/env bash
# Renders a session on a Slurm cluster: the frames split into chunks of C,
# one task of a job array each (tavrin.exe --render --start-frame under Wine,
# a display of its own per task, one Wine prefix per node), and for HAP a
# join job that runs only when every chunk succeeded. The session, the
# output folder and this checkout (with its build) must be on storage every
# node sees at the same path.
#
#   slurm-render.sh --session FILE --out FOLDER --frames N --fps F --chunk C
#                   [--format png|hap] [--alpha] [--size WxH] [--preroll S]
#                   [--only K] [--sbatch "OPTIONS"] [--prepare-only]
#   slurm-render.sh --status FOLDER
#
# --only K submits chunk K alone again (and, for HAP, the join after it).
# --sbatch passes options to every sbatch (a partition, an account).
# --prepare-only writes the job for the tasks (FOLDER/.farm/job.env) and
# submits nothing: what another scheduler's job runs first.
# Each chunk leaves in FOLDER/.farm: chunk-K.console (Tavrin's console
# lines), chunk-K.exit (its exit code), and chunk-K.failed when it failed.
# --status tells each chunk's state and names the failed ones with their
# exit code and last console lines.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
usage() {
  sed -n '9,12p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}
refuse() { echo "slurm-render.sh: $*" >&2; exit 2; }
absolute() { case "$1" in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }

if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  sed -n '9,12p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi
if [ "${1:-}" = --status ]; then
  [ $# = 2 ] || usage
  exec bash "$here/farm/chunk-status.sh" "$(absolute "$2")"
fi

session="" out="" frames="" fps="" chunk="" format=png alpha=0 size="" preroll=0 only="" sbatch_options="" prepare=0
while (($#)); do
  case "$1" in
    --session) session="${2:-}"; shift 2 || usage ;;
    --out) out="${2:-}"; shift 2 || usage ;;
    --frames) frames="${2:-}"; shift 2 || usage ;;
    --fps) fps="${2:-}"; shift 2 || usage ;;
    --chunk) chunk="${2:-}"; shift 2 || usage ;;
    --format) format="${2:-}"; shift 2 || usage ;;
    --alpha) alpha=1; shift ;;
    --size) size="${2:-}"; shift 2 || usage ;;
    --preroll) preroll="${2:-}"; shift 2 || usage ;;
    --only) only="${2:-}"; shift 2 || usage ;;
    --sbatch) sbatch_options="${2:-}"; shift 2 || usage ;;
    --prepare-only) prepare=1; shift ;;
    *) echo "slurm-render.sh: unknown argument $1" >&2; usage ;;
  esac
done
[ -n "$session" ] && [ -n "$out" ] && [ -n "$frames" ] && [ -n "$fps" ] && [ -n "$chunk" ] || usage
[ -f "$session" ] || refuse "no session file at $session"
[[ "$frames" =~ ^[0-9]+$ ]] && ((frames >= 1 && frames <= 10000000)) || refuse "--frames takes a whole number from 1 to 10000000"
[[ "$chunk" =~ ^[0-9]+$ ]] && ((chunk >= 1)) || refuse "--chunk takes a whole number of frames, 1 or more"
[[ "$fps" =~ ^[0-9]+(\.[0-9]+)?$ ]] || refuse "--fps takes a number of frames a second"
[[ "$preroll" =~ ^[0-9]+(\.[0-9]+)?$ ]] || refuse "--preroll takes seconds"
[ "$format" = png ] || [ "$format" = hap ] || refuse "--format takes png or hap"
[ -z "$size" ] || [[ "$size" =~ ^[0-9]+[xX][0-9]+$ ]] || refuse "--size takes WIDTHxHEIGHT"
chunks=$(((frames + chunk - 1) / chunk))
[ -z "$only" ] || { [[ "$only" =~ ^[0-9]+$ ]] && ((only < chunks)); } || refuse "--only takes a chunk from 0 to $((chunks - 1))"
((prepare)) || command -v sbatch >/dev/null || refuse "sbatch is not installed: this machine is not a Slurm submit host"
tavrin="${TAVRIN_FARM_BUILD:-$here/../build}/bin/tavrin.exe"
[ -f "$tavrin" ] || refuse "no tavrin.exe at $tavrin (build it with scripts/build.sh, or set TAVRIN_FARM_BUILD)"

# A chunk starts cold: what carries state across frames needs a pre-roll to
# render as the single render does. The checker's time group tells it of a block.
if ((chunks > 1)) && [ "$preroll" = 0 ] && command -v python3 >/dev/null; then
  stateful=$(python3 "$here/farm/needs-preroll.py" "$session" || true)
  if [ -n "$stateful" ]; then
    echo "slurm-render.sh: warning: without --preroll, the frames at the start of each chunk after the first will differ from a single render's; in this session these carry state across frames:" >&2
    sed 's/^/  /' <<<"$stateful" >&2
    echo "  (a block the checker's time group says keeps state needs it too; see docs/render-farm.md)" >&2
  fi
fi

out="$(absolute "$out")"
farm="$out/.farm"
mkdir -p "$farm"
# What every task reads: the job, in shell words.
{
  printf 'session=%q\nout=%q\nframes=%q\nfps=%q\nchunk=%q\nformat=%q\nalpha=%q\nsize=%q\npreroll=%q\ntavrin=%q\n' \
    "$(absolute "$session")" "$out" "$frames" "$fps" "$chunk" "$format" "$alpha" "$size" "$preroll" \
    "$(cd "$(dirname "$tavrin")" && pwd)/tavrin.exe"
} >"$farm/job.env"
if ((prepare)); then
  rm -f "$farm"/chunk-*.exit "$farm"/chunk-*.failed "$farm"/chunk-*.console "$farm/join.exit"
  echo "the job for $chunks chunks is in $farm/job.env"
  exit 0
fi
tasks="0-$((chunks - 1))"
if [ -n "$only" ]; then
  tasks="$only"
  rm -f "$farm/chunk-$only.exit" "$farm/chunk-$only.failed" "$farm/chunk-$only.console"
else
  rm -f "$farm"/chunk-*.exit "$farm"/chunk-*.failed "$farm"/chunk-*.console "$farm/join.exit"
fi
# Wrapped, not the script itself: sbatch runs a copy of a script from its
# spool, and the tasks find their helpers beside the real one.
run_chunk="bash $(printf %q "$here/farm/render-chunk.sh") $(printf %q "$farm/job.env")"
run_join="bash $(printf %q "$here/farm/join-chunks.sh") $(printf %q "$farm/job.env")"
# shellcheck disable=SC2086
array=$(sbatch --parsable $sbatch_options --job-name=tavrin-render --array="$tasks" \
  --output="$farm/chunk-%a.out" --wrap="$run_chunk")
array=${array%%;*}
echo "submitted chunks $tasks of $chunks as job $array"
if [ "$format" = hap ]; then
  # shellcheck disable=SC2086
  join=$(sbatch --parsable $sbatch_options --job-name=tavrin-join --dependency="afterok:$array" --kill-on-invalid-dep=yes \
    --output="$farm/join.out" --wrap="$run_join")
  join=${join%%;*}
  echo "submitted the join as job $join, to run when every chunk succeeded"
fi
echo "watch with: squeue -j $array${join:+,$join}   then: $0 --status $out"
