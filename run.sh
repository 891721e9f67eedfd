#!/usr/bin/env bash
# Sets up and runs Orvantis: installs what is missing, builds, then runs `orvantis ARGS`
# (without arguments: the desktop).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
scripts/ensure_packages.sh "${BUILD_PACKAGES[@]}"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_BUILD_TESTS=OFF -DORV_BUILD_BENCH=OFF >/dev/null
cmake --build build/release --target orvantis orvantis-desktop >/dev/null
exec build/release/orvantis "$@"
