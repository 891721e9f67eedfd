#!/usr/bin/env bash
# Builds the converter's fuzz target with clang and the sanitizers (a build of its own) and runs it
# for a bounded time over a scratch copy of the seed corpus. Fails on any crash, hang, leak or
# memory blow-up; prints one summary line. Environment: FUZZ_BUILD_DIR (default build/fuzz),
# FUZZ_SECONDS (default 30).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${FUZZ_BUILD_DIR:-build/fuzz}"
seconds="${FUZZ_SECONDS:-30}"

scripts/ensure_packages.sh clang libclang-rt-14-dev
CC=clang CXX=clang++ cmake -S fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target rtf2html_fuzz >/dev/null

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/corpus" "$build/artifacts"
cp tests/fixtures/rtf2html/*.rtf fuzz/corpus/* "$scratch/corpus/"

status=0
"$build/rtf2html_fuzz" "$scratch/corpus" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -max_len=65536 -dict=fuzz/rtf2html.dict -print_final_stats=1 -artifact_prefix="$build/artifacts/" >"$scratch/log" 2>&1 || status=$?
runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$scratch/log" | tail -1)"
if [ "$status" -ne 0 ]; then
    tail -n 40 "$scratch/log" >&2
    echo "fuzz rtf2html: FAILED after ${runs:-?} executions (exit $status); inputs kept in $build/artifacts/" >&2
    exit 1
fi
echo "fuzz rtf2html: ${runs:-?} executions in ${seconds} s, no crash"
