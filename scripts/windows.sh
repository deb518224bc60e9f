#!/usr/bin/env bash
# Sets up and cross-builds korvel for 64-bit Windows with Debian's mingw-w64,
# then packs what Windows users download into out/:
#   korvel-windows.zip  korvel.exe, korvel.scr, LICENSE.txt and README.txt
#   korvel-setup.exe    an installer (NSIS): the programs under Program Files,
#                       korvel.scr where Windows finds screensavers, a Start
#                       menu entry and an uninstaller
# The build shows its progress on standard error; the paths of the two files
# go to standard output. (The first build runs a generator under wine, which
# makes the build's own wine prefix in build/windows/wine: a few seconds.)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -gt 0 ]; then
    echo "korvel windows: no arguments: scripts/windows.sh" >&2
    exit 2
fi
./scripts/setup.sh windows
echo "korvel windows: building in build/windows" >&2
cmake --preset windows >/dev/null
cmake --build --preset windows --target korvel_windows_packages >&2
mkdir -p out
cp build/windows/korvel-windows.zip build/windows/korvel-setup.exe out/
echo "out/korvel-windows.zip"
echo "out/korvel-setup.exe"
