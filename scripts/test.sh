#!/usr/bin/env bash
# Installs the dependencies, builds with AddressSanitizer/UBSan and runs every test
# with its peers (sshd, Secret Service, ...) started by tests/support/with-services.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${VELKOR_SKIP_DEPS:-0}" = 1 ] || bash scripts/deps.sh
BUILD=${VELKOR_TEST_BUILD:-build/test}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELKOR_SANITIZE=ON -DVELKOR_TESTS=ON
cmake --build "$BUILD" -j2
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
bash tests/support/with-services.sh ctest --test-dir "$BUILD" --output-on-failure -j2 "$@" || status=$?
if [ -x tests/fuzz/run.sh ] && [ $# -eq 0 ]; then
  bash tests/fuzz/run.sh || status=$?
fi
exit $status
