#!/usr/bin/env bash
# Sets up, builds the page and serves it on 127.0.0.1 (port 8640, or the
# first argument), printing the address to open. The built page is the
# folder build/web/page: static files that any web server can host.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh web
cmake --preset web >/dev/null
cmake --build --preset web --target korvel_page korvel_page_pictures >/dev/null
port=${1:-8640}
echo "korvel: open http://127.0.0.1:$port/ (Ctrl+C here stops the server)"
exec python3 -m http.server --bind 127.0.0.1 --directory build/web/page "$port"
