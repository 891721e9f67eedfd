#!/usr/bin/env bash
# Sets up and runs every test: installs what is missing, builds with tests, runs the fuzz targets
# for a bounded time, runs ctest (a failed fuzz run still fails the whole after ctest's summary).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
scripts/ensure_packages.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_BUILD_TESTS=ON -DORV_BUILD_BENCH=ON >/dev/null
cmake --build build/test
scripts/fuzz.sh || fuzz_failed=1
ctest --test-dir build/test --output-on-failure -j2
[ -z "${fuzz_failed:-}" ]
