#!/usr/bin/env bash
# Soak: the show for many passes through the recorder, in the
# AddressSanitizer + UndefinedBehaviorSanitizer build, with a different clock
# reading at every reseed. Prints the peak resident set size after a short run
# and after the long one (a leak or a growing buffer makes them differ) and the
# long run's time. Exits 1 when the sanitizers report anything or the long
# run's peak is above the short one's by more than the run-to-run noise of
# the sanitizer build (up to about 500 kB between runs of the same length,
# with address-space randomisation; a leak of even a few bytes a drawing call
# would show as megabytes).
#
#   bench/soak.sh [PASSES]      (default 10000; the short run is 100 passes)
set -euo pipefail
cd "$(dirname "$0")/.."

long_passes=${1:-10000}
short_passes=100
recorder=build/asan/tools/record/korvel-record

./scripts/setup.sh
cmake --preset asan >/dev/null
cmake --build --preset asan --target korvel-record >/dev/null

# One reading a pass, all different, spread over the day (hundredths stepping
# by a prime so that seconds and minutes change as well as hundredths).
clock=$(awk -v n="$long_passes" 'BEGIN {
    t = 0
    for (i = 0; i < n; i++) {
        t = (t + 86413) % 8640000
        h = int(t / 360000); m = int(t / 6000) % 60; s = int(t / 100) % 60; c = t % 100
        printf "%s%02d:%02d:%02d.%02d", (i ? "," : ""), h, m, s, c
    }
}')

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Prints "peak_kb seconds" for a run of the given number of passes.
measure() {
    local passes=$1
    if ! /usr/bin/time -f '%M %e' -o "$work/time.$passes" \
        "$recorder" --clock "$clock" --passes "$passes" --raw "$work/last.$passes.raw" 2>"$work/stderr.$passes"; then
        echo "soak: the run of $passes passes failed:" >&2
        cat "$work/stderr.$passes" >&2
        exit 1
    fi
    if [ -s "$work/stderr.$passes" ]; then
        echo "soak: the run of $passes passes reported:" >&2
        cat "$work/stderr.$passes" >&2
        exit 1
    fi
    cat "$work/time.$passes"
}

read -r short_kb short_s < <(measure "$short_passes")
read -r long_kb long_s < <(measure "$long_passes")

echo "peak RSS after $short_passes passes: $short_kb kB (${short_s} s)"
echo "peak RSS after $long_passes passes: $long_kb kB"
echo "run time of $long_passes passes: ${long_s} s"
noise_kb=1024
if [ "$long_kb" -gt $((short_kb + noise_kb)) ]; then
    echo "soak: the peak grew by $((long_kb - short_kb)) kB" >&2
    exit 1
fi
echo "soak: no growth (difference $((long_kb - short_kb)) kB, noise allowance $noise_kb kB)"
