#!/usr/bin/env bash
# Memory stays flat however long the show runs: the peak resident set size of
# a 20-pass and of a 2,000-pass recording (--raw only, release build), each
# the largest of three runs, measured with GNU time. Also a 10-pass and a
# 100-pass recording that streams a timed trace and a GIF (to /dev/null).
# Exits 1 when a long run's peak is above its short run's by more than the
# run-to-run noise of address-space randomisation (64 kB).
#
#   bench/memory_flat.sh
set -euo pipefail
cd "$(dirname "$0")/.."

recorder=build/release/tools/record/korvel-record
noise_kb=64

./scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target korvel-record >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Peak resident size in kB of the largest of three runs; also prints seconds.
peak_kb() {
    local best=0 kb
    for _ in 1 2 3; do
        /usr/bin/time -f '%M %e' -o "$scratch/time" "$recorder" --clock 12:00:00.00 "$@"
        read -r kb seconds <"$scratch/time"
        [ "$kb" -gt "$best" ] && best=$kb
    done
    echo "$best $seconds"
}

status=0
compare() {
    local what=$1 short=$2 long=$3
    shift 3
    read -r short_kb short_s < <(peak_kb --passes "$short" "$@")
    read -r long_kb long_s < <(peak_kb --passes "$long" "$@")
    printf '%-28s %6s passes: %6s kB peak (%s s)   %6s passes: %6s kB peak (%s s)\n' \
        "$what" "$short" "$short_kb" "$short_s" "$long" "$long_kb" "$long_s"
    if [ "$long_kb" -gt $((short_kb + noise_kb)) ]; then
        echo "memory_flat: $what grows with the run" >&2
        status=1
    fi
}

compare "--raw" 20 2000 --raw "$scratch/picture.raw"
compare "--trace --timed --gif" 10 100 --trace /dev/null --timed --gif /dev/null
exit "$status"
