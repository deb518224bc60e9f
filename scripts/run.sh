#!/usr/bin/env bash
# Sets up, builds and starts the show.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh run
cmake --preset release >/dev/null
cmake --build --preset release --target korvel >/dev/null
exec ./build/release/app/korvel "$@"
