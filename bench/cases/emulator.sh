#!/usr/bin/env bash
# figures: emulator
# Terminal emulator write throughput against libvterm's screen layer (256 MiB each).
set -euo pipefail
"$VELKOR_BENCH_BUILD/bench/terminal/bench_emulator" 256
