#!/usr/bin/env bash
# Sets up, builds the page and serves it on 127.0.0.1 (port 8640, or the
# first argument: a number from 1 to 65535), printing the address to open.
# The build shows its progress on standard error, as run.sh's does (the
# first one also builds emscripten's system libraries: a minute or two).
# The built page is the folder build/web/page: static files that any web
# server can host.
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1-8640}
if [ $# -gt 1 ] || ! [[ $port =~ ^[0-9]{1,5}$ ]] || ((10#$port < 1 || 10#$port > 65535)); then
    echo "korvel web: give a port from 1 to 65535: scripts/web.sh [PORT]" >&2
    exit 2
fi
./scripts/setup.sh web
echo "korvel web: building the page in build/web" >&2
cmake --preset web >/dev/null
cmake --build --preset web --target korvel_page korvel_page_pictures >&2
exec python3 scripts/serve_page.py build/web/page "$((10#$port))"
