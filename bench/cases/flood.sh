#!/usr/bin/env bash
# figures: flood-fps flood-end-to-end
# 256 MiB of output into a visible terminal display (offscreen unless
# QT_QPA_PLATFORM says otherwise): frames painted per second against 30, and
# the stream rate against the emulator alone.
set -euo pipefail
cd "$(dirname "$0")/../.."
B=${VELKOR_BENCH_BUILD:-$PWD/build/bench}
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$B/bench/gui_terminal/bench_flood" "${FLOOD_MIB:-256}"
