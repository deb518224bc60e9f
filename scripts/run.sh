#!/usr/bin/env bash
# Sets up, builds and starts the show. The build shows its progress (on
# standard error), since the first one on a fresh machine takes a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh run
echo "korvel run: building korvel in build/release" >&2
cmake --preset release >/dev/null
cmake --build --preset release --target korvel >&2
exec ./build/release/app/korvel "$@"
