#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in their own build directory and
# runs each over its seed corpus for a fixed number of inputs (ASan; clang 14
# cannot build these coroutine-using sources with UBSan and libFuzzer together).
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${VELKOR_FUZZ_BUILD:-build/fuzz}
RUNS=${VELKOR_FUZZ_RUNS:-200000}
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELKOR_FUZZ=ON \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address" \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address" >/dev/null
cmake --build "$BUILD" -j2 --target zmodem_fuzz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp tests/fuzz/corpus/zmodem/* "$work/"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export QT_QPA_PLATFORM=offscreen
"$BUILD/tests/fuzz/zmodem_fuzz" -runs="$RUNS" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$work/" "$work"
