#!/usr/bin/env bash
# Sets up, builds korvel and starts the show. It installs only what building
# and running need (scripts/setup.sh run) and builds the programs alone, in
# build/run: no tests, no benchmarks. The build shows its progress on
# standard error.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh run
echo "korvel run: building korvel in build/run" >&2
cmake --preset run >/dev/null
cmake --build --preset run --target korvel >&2
exec ./build/run/app/korvel "$@"
