#!/usr/bin/env bash
# Sets up, builds korvel-record and runs it with the arguments given, from
# the folder it was started in (so relative output names land there). Set-up
# and build are those of scripts/run.sh; the build's progress goes to
# standard error, so that standard output is the recorder's alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
(
    cd "$root"
    ./scripts/setup.sh run
    echo "korvel record: building korvel-record in build/run" >&2
    cmake --preset run >/dev/null
    cmake --build --preset run --target korvel-record
) >&2
exec "$root/build/run/tools/record/korvel-record" "$@"
