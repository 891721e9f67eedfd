#!/usr/bin/env bash
# Sets up and runs every test: installs what is missing, checks the formatting, builds with tests,
# runs the fuzz targets for a bounded time, runs ctest (a failed fuzz run still fails the whole after
# ctest's summary).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
scripts/ensure_packages.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
# The sources stay as the root .clang-format lays them out: any difference fails the run.
find src tests bench fuzz -name '*.cpp' -o -name '*.h' | sort | xargs clang-format-14 --dry-run --Werror
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_BUILD_TESTS=ON -DORV_BUILD_BENCH=ON >/dev/null
cmake --build build/test -j2
scripts/fuzz.sh || fuzz_failed=1
ctest --test-dir build/test --output-on-failure -j2
[ -z "${fuzz_failed:-}" ]
