#!/usr/bin/env bash
# Sets up, builds and runs every check. Each stage prints its name (== name)
# as it starts; in order:
#   run set-up on its own  run.sh, record.sh, the package and man -l in a root
#                          made of only what scripts/setup.sh run installs
#                          (scripts/check_run_setup.py)
#   release build          the release build and its tests
#   web build              the page: the WebAssembly build, its unit tests
#                          under Node and the page in headless Chromium
#                          (emscripten builds its system libraries once, into
#                          ~/.cache/korvel/emscripten, on first use: about
#                          1.5 min on 15 cores)
#   windows build          the mingw-w64 build, its unit tests and its
#                          programs under wine in Xvfb, in a fresh wine
#                          prefix (tests/windows/wine_stage.sh)
#   style checks           clang-format and clang-tidy (scripts/check_style.sh)
#   asan build             the AddressSanitizer + UndefinedBehaviorSanitizer
#                          build and its tests, then a short soak of the
#                          recorder in it (soak, 1000 passes)
#   fuzz build, fuzzing    each fuzz target for a bounded time
#                          (KORVEL_FUZZ_SECONDS, default 60)
#   Debian package         built, installed (as root in CI) or unpacked into a
#                          throwaway root, and the installed programs and
#                          manual pages tried
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

fuzz_seconds=${KORVEL_FUZZ_SECONDS:-60}
started=$(date +%s)
step() { echo "== $* ($(($(date +%s) - started)) s)"; }

build_and_test() {
    step "$1 build"
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1"
    ctest --preset "$1"
}

step "run set-up on its own"
./scripts/check_run_setup.py

build_and_test release
build_and_test web

step "windows build, tests under wine"
tests/windows/wine_stage.sh

step "style checks"
./scripts/check_style.sh

build_and_test asan

# A short soak (bench/soak.py runs the long one): no leak, no growth.
if [ -x build/asan/tools/record/korvel-record ]; then
    step "soak, 1000 passes"
    bench/soak.py 1000
fi

# Runs one fuzz target over a scratch copy of its seed corpus (libFuzzer adds
# what it finds there, never to the source tree). A crash leaves its input in
# build/fuzz/artifacts/; save it under fuzz/regressions/<target>/ once fixed.
run_fuzzer() {
    local name=$1
    local work=build/fuzz/work/$name
    mkdir -p "$work" build/fuzz/artifacts
    if "build/fuzz/fuzz/$name" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="build/fuzz/artifacts/$name-" \
        "$work" "fuzz/corpus/$name" >"build/fuzz/$name.log" 2>&1; then
        echo "$name: $(grep -o 'number_of_executed_units: *[0-9]*' "build/fuzz/$name.log" | grep -o '[0-9]*$') runs, no findings"
    else
        echo "$name: FAILED" >&2
        grep -v '^#[0-9]' "build/fuzz/$name.log" | tail -n 40 >&2
        return 1
    fi
}

step "fuzz build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
step "fuzzing, ${fuzz_seconds} s a target"
pids=()
for target in build/fuzz/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    run_fuzzer "$(basename "$target")" &
    pids+=($!)
done
fuzz_status=0
for pid in "${pids[@]}"; do
    wait "$pid" || fuzz_status=1
done
[ "$fuzz_status" -eq 0 ]

step "Debian package"
./scripts/check_package.sh

step "all checks passed"
