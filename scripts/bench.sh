#!/usr/bin/env bash
# The frame-loop and panel benchmark; an argument sets the measured frames (600).
exec bash "$(dirname "${BASH_SOURCE[0]}")/run-program.sh" tavrin_bench "$@"
