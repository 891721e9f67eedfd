#!/usr/bin/env bash
# Builds the fuzz targets with clang and the sanitizers (a build of their own) and runs each for a
# bounded time over a scratch copy of its seed corpus: the converter (rtf2html), the text
# splitters, the message reader with the classifier (mail) and the bounce reader. Fails on any
# crash, hang, leak or memory blow-up; prints one summary line per target.
# Environment: FUZZ_BUILD_DIR (default build/fuzz), FUZZ_SECONDS (default 30, per target).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${FUZZ_BUILD_DIR:-build/fuzz}"
seconds="${FUZZ_SECONDS:-30}"

scripts/ensure_packages.sh clang libclang-rt-14-dev libgmime-3.0-dev libsqlite3-dev libsecret-1-dev libcurl4-openssl-dev libvmime-dev libssl-dev
CC=clang CXX=clang++ cmake -S fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Ninja prints compile and link errors on standard output: show them when the build fails.
if ! out="$(cmake --build "$build" --target rtf2html_fuzz splitters_fuzz mail_fuzz bounce_fuzz 2>&1)"; then
    printf '%s\n' "$out" | grep -E -A3 'FAILED|error' | head -n 60 >&2
    echo "fuzz: the targets did not build" >&2
    exit 1
fi

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$build/artifacts"

failed=0
# run NAME MAX_LEN DICTIONARY("" for none) SEED_FILES...
run() {
    local name="$1" maxlen="$2" dict=()
    [ -n "$3" ] && dict=(-dict="$3")
    shift 3
    mkdir -p "$scratch/$name"
    cp "$@" "$scratch/$name/"
    local status=0
    "$build/${name}_fuzz" "$scratch/$name" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
        -max_len="$maxlen" "${dict[@]}" -print_final_stats=1 -artifact_prefix="$build/artifacts/${name}-" \
        >"$scratch/$name.log" 2>&1 || status=$?
    local runs
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$scratch/$name.log" | tail -1)"
    if [ "$status" -ne 0 ]; then
        tail -n 40 "$scratch/$name.log" >&2
        echo "fuzz $name: FAILED after ${runs:-?} executions (exit $status); inputs kept in $build/artifacts/" >&2
        failed=1
    else
        echo "fuzz $name: ${runs:-?} executions in ${seconds} s, no crash"
    fi
}

run rtf2html 65536 fuzz/rtf2html.dict tests/fixtures/rtf2html/*.rtf fuzz/corpus/*
run splitters 4096 "" fuzz/splitters_corpus/*
# The mail target reads its options from the first byte: each message seed gets one in front.
mkdir -p "$scratch/mail_seeds"
for f in tests/fixtures/mail/*.eml tests/fixtures/bounces/*.eml; do
    { printf '\005'; cat "$f"; } >"$scratch/mail_seeds/$(basename "$f")"
done
# GLib and GMime keep caches (types, charset converters) for the process's life: not leaks of ours.
printf 'leak:libglib-2.0\nleak:libgobject-2.0\nleak:libgmime-3.0\n' >"$scratch/lsan.supp"
LSAN_OPTIONS="suppressions=$scratch/lsan.supp" run mail 65536 "" "$scratch"/mail_seeds/*
# The bounce target reads a switch byte before the message (bit 0: a failure phrase applied).
mkdir -p "$scratch/bounce_seeds"
for f in tests/fixtures/bounces/*.eml; do
    { printf '\001'; cat "$f"; } >"$scratch/bounce_seeds/$(basename "$f")"
done
LSAN_OPTIONS="suppressions=$scratch/lsan.supp" run bounce 65536 "" "$scratch"/bounce_seeds/*
exit "$failed"
