#!/usr/bin/env bash
# figures: highlight highlight_full
# One highlighting pass over a full buffer (1000 + 50 lines at 200 columns) with 20 rules:
# after a line of output (highlight) and after the rules changed (highlight_full).
set -euo pipefail
"$VELKOR_BENCH_BUILD/bench/workspace/bench_highlight" 30
