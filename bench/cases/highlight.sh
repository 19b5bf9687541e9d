#!/usr/bin/env bash
# figures: highlight
# One highlighting pass over a full buffer (1000 + 50 lines at 200 columns) with 20 rules.
set -euo pipefail
"$VELKOR_BENCH_BUILD/bench/workspace/bench_highlight" 30
