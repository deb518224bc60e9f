#!/usr/bin/env bash
# The Windows stage of the checks: the windows preset built, and its tests
# (the unit tests, then the programs on virtual X servers) run under wine in a
# fresh wine prefix, whose server stays up while they run and is ended after.
# Needs the native release build (the pictures the programs are compared with).
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --preset windows >/dev/null
cmake --build --preset windows

WINEPREFIX=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all
cleanup() {
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
DISPLAY='' wineboot -i >/dev/null 2>&1
# Windows destroyed at once without a window manager (no 2 s wait for one).
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
wineserver -w
wineserver -p
# Wine's own services started now, with nothing of a test's output to hold
# open (a test's output ends only when every process holding it has gone).
wine cmd /c exit </dev/null >/dev/null 2>&1
ctest --preset windows
