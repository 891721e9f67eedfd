#!/usr/bin/env bash
# Builds the fuzz targets with clang and the sanitizers (a build of their own) and runs each for a
# bounded time over a scratch copy of its seed corpus: the rich-text converter, and the message
# reader with the classifier. Fails on any crash, hang, leak or memory blow-up; prints one summary
# line per target. Environment: FUZZ_BUILD_DIR (default build/fuzz), FUZZ_SECONDS (default 30, per
# target).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${FUZZ_BUILD_DIR:-build/fuzz}"
seconds="${FUZZ_SECONDS:-30}"

scripts/ensure_packages.sh clang libclang-rt-14-dev libgmime-3.0-dev libsqlite3-dev libsecret-1-dev
CC=clang CXX=clang++ cmake -S fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target rtf2html_fuzz mail_fuzz >/dev/null

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$build/artifacts"

# run NAME [OPTION...]: fuzzes $build/NAME over $scratch/NAME/corpus
run() {
    local name="$1" status=0 runs
    shift
    "$build/$name" "$scratch/$name/corpus" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
        -max_len=65536 "$@" -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" \
        >"$scratch/$name/log" 2>&1 || status=$?
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$scratch/$name/log" | tail -1)"
    if [ "$status" -ne 0 ]; then
        tail -n 40 "$scratch/$name/log" >&2
        echo "fuzz $name: FAILED after ${runs:-?} executions (exit $status); inputs kept in $build/artifacts/" >&2
        return 1
    fi
    echo "fuzz $name: ${runs:-?} executions in ${seconds} s, no crash"
}

mkdir -p "$scratch/rtf2html_fuzz/corpus" "$scratch/mail_fuzz/corpus"
cp tests/fixtures/rtf2html/*.rtf fuzz/corpus/* "$scratch/rtf2html_fuzz/corpus/"
# The mail target reads its options from the first byte: each message seed gets one in front.
for f in tests/fixtures/mail/*.eml; do
    { printf '\005'; cat "$f"; } >"$scratch/mail_fuzz/corpus/$(basename "$f")"
done
# GLib and GMime keep caches (types, charset converters) for the process's life: not leaks of ours.
printf 'leak:libglib-2.0\nleak:libgobject-2.0\nleak:libgmime-3.0\n' >"$scratch/lsan.supp"

failed=0
run rtf2html_fuzz -dict=fuzz/rtf2html.dict || failed=1
LSAN_OPTIONS="suppressions=$scratch/lsan.supp" run mail_fuzz || failed=1
exit "$failed"
