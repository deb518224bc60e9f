#!/bin/sh
# Runs a Windows program of the build under wine: the build's own wine
# prefix (made on first use), unless WINEPREFIX names one already.
# Usage: under_wine.sh PREFIX PROGRAM [ARGUMENTS...]
set -eu
default_prefix=$1
shift
export WINEPREFIX="${WINEPREFIX:-$default_prefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    # One maker at a time: tests started together share the prefix.
    (
        flock 9
        if [ ! -f "$WINEPREFIX/system.reg" ]; then
            DISPLAY= wineboot -i >/dev/null 2>&1
            # Windows destroyed at once without a window manager.
            wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
            wineserver -w
        fi
    ) 9>"$WINEPREFIX/.making"
fi
exec wine "$@"
