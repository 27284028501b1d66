#!/usr/bin/env bash
# The long run: an argument sets the number of frames (10000). Exit code 1
# when what the process holds grew after warm-up.
exec bash "$(dirname "${BASH_SOURCE[0]}")/run-program.sh" tavrin_soak "$@"
