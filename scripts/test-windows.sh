#!/usr/bin/env bash
# Builds the Windows launcher and its tests in build-windows/ with warnings as
# errors, against the static libraries that scripts/setup-windows-deps.sh
# cross-builds, and runs every test program under Wine in a Wine prefix of
# the build's own and under one Xvfb server, each with the host runner for
# the Linux side of its tests (tests/fixtures/run_under_wine.sh).
#   bash scripts/test-windows.sh
#   TARN_TESTS=REGEX bash scripts/test-windows.sh
#   TARN_WINDOWS_PREFIX=DIR bash scripts/test-windows.sh    libraries built already in DIR
set -euo pipefail
cd "$(dirname "$0")/.."

prefix=${TARN_WINDOWS_PREFIX:-$(bash scripts/setup-windows-deps.sh | tail -n 1)}

# The Linux side of the tests: the test site and its certificates, the X server.
missing=()
for package in python3 openssl xvfb xauth; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

build=build-windows
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DTARN_WINDOWS_PREFIX="$prefix" \
  -DTARN_WERROR=ON -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" -j "$jobs"

# The build's own Wine prefix, its server ended with the run.
export WINEPREFIX="$PWD/$build/wine"
export WINEDEBUG=-all
trap 'wineserver -k 2>/dev/null || true' EXIT

# One X server for the whole run, so that the Wine session's desktop stays on
# its display. The prefix is made ready under it, with a server that stays up
# for the whole run, before anything reads a Windows program's output through
# a pipe: the session's own processes (services, desktop) start first, holding
# no test's output open, which CTest would wait for.
cd "$build"
xvfb-run -a -s "-screen 0 1920x1200x24" bash -c '
  bash "$0" "$WINEPREFIX" ""
  exec ctest --output-on-failure -j "$1" ${2:+-R "$2"}' "$PWD/../scripts/prepare-wine-prefix.sh" "$jobs" \
  "${TARN_TESTS:-}"
