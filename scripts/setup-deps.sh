#!/usr/bin/env bash
# Installs everything the launcher needs to build and test on Debian 12, and
# builds GLFW 3.4 and raylib 6.0 from Debian's own source packages into a cache
# folder keyed by their versions (a second run on the same machine skips the build).
#
# Prints the prefix that holds both static libraries as its last line.
set -euo pipefail

GLFW_VERSION=3.4
RAYLIB_VERSION=6.0
GLFW_TARBALL="glfw3_${GLFW_VERSION}.orig.tar.gz"
GLFW_SHA256=c038d34200234d071fae9345bc455e4a8f2f544ab60150765d7704e08f3dac01
RAYLIB_TARBALL="raylib_${RAYLIB_VERSION}+ds.orig.tar.gz"
RAYLIB_SHA256=48063be6305afd417a7f44fc588b2f266354cb30c0073ba8fb503d5a0429688e

CACHE_ROOT="${TARN_DEPS_CACHE:-/var/cache/tarn-launcher}"
PREFIX="$CACHE_ROOT/glfw-${GLFW_VERSION}_raylib-${RAYLIB_VERSION}"

PACKAGES=(
  build-essential cmake pkgconf ninja-build git
  libcurl4-openssl-dev libjansson-dev libtomcrypt-dev
  libgtest-dev libgmock-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxi-dev
  libxkbcommon-dev libxxf86vm-dev libx11-xcb-dev libglvnd-dev libgl-dev
  xvfb xauth xdotool x11-apps libgl1-mesa-dri
  ca-certificates openssl python3 e2fsprogs util-linux
  nginx-light curl time dpkg-dev
  dosfstools fusefat
)

source "$(dirname "${BASH_SOURCE[0]}")/setup-common.sh"

fetch_sources() {
  local work=$1 uri
  uri=$(archive_uri main)
  [ -n "$uri" ] || die "cannot find the Debian archive address in the machine's apt configuration"
  mkdir -p "$work/lists/partial" "$work/src"
  cat >"$work/tarn.sources" <<SRC
Types: deb-src
URIs: $uri
Suites: trixie forky sid
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  local opts=(-o "Dir::Etc::sourcelist=$work/tarn.sources" -o Dir::Etc::sourceparts=/nonexistent
              -o "Dir::State::Lists=$work/lists")
  apt-get "${opts[@]}" update -qq 2>/dev/null || die "cannot read the source lists of the Debian archive"
  ( cd "$work/src" && apt-get "${opts[@]}" source --download-only -t trixie glfw3 >/dev/null 2>&1 ) \
    || die "the archive no longer has $GLFW_TARBALL"
  ( cd "$work/src" && apt-get "${opts[@]}" source --download-only raylib >/dev/null 2>&1 ) \
    || die "the archive no longer has $RAYLIB_TARBALL"
  verify "$work/src/$GLFW_TARBALL" "$GLFW_SHA256"
  verify "$work/src/$RAYLIB_TARBALL" "$RAYLIB_SHA256"
}

build_libraries() {
  local work
  work=$(mktemp -d)
  trap 'rm -rf "$work"' RETURN
  fetch_sources "$work"
  unpack "$work/src/$GLFW_TARBALL" "$work/glfw"
  unpack "$work/src/$RAYLIB_TARBALL" "$work/raylib"
  local stage="$PREFIX"
  rm -rf "$stage"
  log "building GLFW $GLFW_VERSION"
  cmake -S "$work/glfw" -B "$work/glfw-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$stage" -DBUILD_SHARED_LIBS=OFF -DGLFW_BUILD_WAYLAND=OFF \
    -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF \
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON >/dev/null
  cmake --build "$work/glfw-build" >/dev/null
  cmake --install "$work/glfw-build" >/dev/null
  log "building raylib $RAYLIB_VERSION"
  cmake -S "$work/raylib" -B "$work/raylib-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$stage" -DUSE_EXTERNAL_GLFW=ON -DBUILD_SHARED_LIBS=OFF \
    -DBUILD_EXAMPLES=OFF -DOpenGL_GL_PREFERENCE=GLVND -DCMAKE_PREFIX_PATH="$stage" \
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON >/dev/null
  cmake --build "$work/raylib-build" >/dev/null
  cmake --install "$work/raylib-build" >/dev/null
  touch "$PREFIX/.complete"
}

install_packages
mkdir -p "$CACHE_ROOT"
if [ -f "$PREFIX/.complete" ]; then
  log "GLFW $GLFW_VERSION and raylib $RAYLIB_VERSION already built in $PREFIX"
else
  build_libraries
fi
printf '%s\n' "$PREFIX"
