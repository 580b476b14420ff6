#!/usr/bin/env bash
# Installs what is needed, builds everything with warnings as errors and runs every test
# through ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
BUILD=${PIB_BUILD_DIR:-build}
cmake -G Ninja -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIB_WERROR=ON
cmake --build "$BUILD"
ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)"
