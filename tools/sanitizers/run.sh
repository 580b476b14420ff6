#!/usr/bin/env bash
# Builds everything with ASan + UBSan in build-asan/ and runs the whole suite under them
# (the asan presets of CMakePresets.json). Extra arguments go to ctest, e.g. -R test_http.
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan -j "$(nproc)" "$@"
