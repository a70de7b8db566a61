#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine (packages, GLFW and raylib), builds the
# launcher and its tests with warnings as errors, and runs every test.
#   bash scripts/test.sh                 the plain build, in build/, then the
#                                        Windows build and its tests under Wine,
#                                        then the Windows launcher driven end to
#                                        end under Wine from the plain build
#   TARN_SANITIZE=address,undefined bash scripts/test.sh    in build-address-undefined/
#   TARN_SANITIZE=thread TARN_TESTS=REGEX bash scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."

deps=$(bash scripts/setup-deps.sh | tail -n 1)
sanitize=${TARN_SANITIZE:-}
build=build${sanitize:+-${sanitize//,/-}}
jobs=$(nproc)

# The plain build's end-to-end tests of the Windows launcher drive the
# programs of build-windows/ under Wine; they run once it is built and tested.
windows=
[ -n "$sanitize" ] || [ -n "${TARN_TESTS:-}" ] || windows="$PWD/build-windows"
cmake -S . -B "$build" -G Ninja -DTARN_DEPS_PREFIX="$deps" -DTARN_WERROR=ON \
  -DTARN_SANITIZE="$sanitize" -DTARN_WINDOWS_BUILD="$windows" >/dev/null
cmake --build "$build" -j "$jobs"
(cd "$build" && ctest --output-on-failure -j "$jobs" -E _wine_window_test ${TARN_TESTS:+-R "$TARN_TESTS"})

# The Windows launcher from the same sources, its tests under Wine, then the
# whole Windows launcher in its window.
if [ -n "$windows" ]; then
  bash scripts/test-windows.sh
  (cd "$build" && ctest --output-on-failure -R _wine_window_test)
fi
