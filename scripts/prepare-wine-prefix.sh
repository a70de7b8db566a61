#!/usr/bin/env bash
# Prepares a private Wine prefix for running the Windows build's programs and
# leaves its server running, warmed up, so that each program then starts in a
# fraction of a second and a reader of its output pipes sees them end with it.
# Run it with DISPLAY set to the display that the programs' windows will use:
# the desktop process that Wine may start here serves only that display.
# The server stays LINGER seconds after the last program ended (default 30;
# empty: until it is ended); `WINEPREFIX=PREFIX wineserver -k` ends it at once.
#   prepare-wine-prefix.sh PREFIX [LINGER]
set -euo pipefail
export WINEPREFIX=$1 WINEDEBUG=-all
linger=${2-30}
mkdir -p "$WINEPREFIX"

wineboot -i </dev/null >/dev/null 2>&1
# Without a window manager each window close waits about 2 s unless Wine
# leaves its windows unmanaged.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1
# The set-up leaves its own desktop and service processes behind; a window
# opened among them waited 10 s for the RPC service, or did not open at all.
# A server started anew has none of them.
wineserver -k || true
wineserver -w
wineserver "-p$linger" </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1
