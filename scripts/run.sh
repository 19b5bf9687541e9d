#!/usr/bin/env bash
# Installs the dependencies, builds Velkor and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${VELKOR_SKIP_DEPS:-0}" = 1 ] || bash scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKOR_TESTS=OFF
cmake --build build/release -j2 --target velkor
exec build/release/src/app/velkor "$@"
