#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine (packages, GLFW and raylib), builds the
# launcher and its tests with warnings as errors, and runs every test.
#   bash scripts/test.sh                 the plain build, in build/, then the
#                                        Windows build and its tests under Wine
#   TARN_SANITIZE=address,undefined bash scripts/test.sh    in build-address-undefined/
#   TARN_SANITIZE=thread TARN_TESTS=REGEX bash scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."

deps=$(bash scripts/setup-deps.sh | tail -n 1)
sanitize=${TARN_SANITIZE:-}
build=build${sanitize:+-${sanitize//,/-}}
jobs=$(nproc)

cmake -S . -B "$build" -G Ninja -DTARN_DEPS_PREFIX="$deps" -DTARN_WERROR=ON \
  -DTARN_SANITIZE="$sanitize" >/dev/null
cmake --build "$build" -j "$jobs"
cd "$build"
ctest --output-on-failure -j "$jobs" ${TARN_TESTS:+-R "$TARN_TESTS"}
cd ..

# The Windows launcher from the same sources, its tests under Wine.
if [ -z "$sanitize" ] && [ -z "${TARN_TESTS:-}" ]; then
  bash scripts/test-windows.sh
fi
