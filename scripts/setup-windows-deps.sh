#!/usr/bin/env bash
# Cross-builds, static and for 64-bit Windows (mingw-w64, posix thread model),
# every library the Windows launcher links: curl on mbedTLS, jansson,
# LibTomCrypt, GLFW, raylib and GoogleTest with GoogleMock. Each comes from
# Debian's own source package: its upstream tarball is checked against the
# SHA-256 pinned here before it is unpacked, and Debian's patches are applied
# in the order of their series (the few that cannot or need not apply to this
# build are named below with the reason). The result is cached in a folder
# keyed by all versions and marked complete only once everything is in it, so
# a second run skips the build.
#
# Prints the prefix (with include/ and lib/) as its last line.
set -euo pipefail

HOST=x86_64-w64-mingw32
CROSS_CC="$HOST-gcc-posix"
TOOLCHAIN="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/cmake/mingw-w64.cmake"

# Upstream versions and their tarballs as Debian ships them.
CURL_VERSION=7.88.1
CURL_TARBALL="curl_${CURL_VERSION}.orig.tar.gz"
CURL_SHA256=cdb38b72e36bc5d33d5b8810f8018ece1baa29a8f215b4495e495ded82bbf3c7
MBEDTLS_VERSION=2.28.3
MBEDTLS_TARBALL="mbedtls_${MBEDTLS_VERSION}.orig.tar.gz"
MBEDTLS_SHA256=3b4953aa55a681e084d31892d9904cc5328d6b4958ea57b90ae4b4f94ae69a8d
JANSSON_VERSION=2.14
JANSSON_TARBALL="jansson_${JANSSON_VERSION}.orig.tar.gz"
JANSSON_SHA256=c739578bf6b764aa0752db9a2fdadcfe921c78f1228c7ec0bb47fa804c55d17b
TOMCRYPT_VERSION=1.18.2
TOMCRYPT_TARBALL="libtomcrypt_${TOMCRYPT_VERSION}.orig.tar.xz"
TOMCRYPT_SHA256=96ad4c3b8336050993c5bc2cf6c057484f2b0f9f763448151567fbab5e767b84
GLFW_VERSION=3.4
GLFW_TARBALL="glfw3_${GLFW_VERSION}.orig.tar.gz"
GLFW_SHA256=c038d34200234d071fae9345bc455e4a8f2f544ab60150765d7704e08f3dac01
RAYLIB_VERSION=6.0
RAYLIB_TARBALL="raylib_${RAYLIB_VERSION}+ds.orig.tar.gz"
RAYLIB_SHA256=48063be6305afd417a7f44fc588b2f266354cb30c0073ba8fb503d5a0429688e
# GoogleTest is built from /usr/src/googletest of Debian's googletest package.
GTEST_VERSION=1.12.1
GTEST_SOURCE=/usr/src/googletest

CACHE_ROOT="${TARN_DEPS_CACHE:-/var/cache/tarn-launcher}"
PREFIX="$CACHE_ROOT/windows-curl-${CURL_VERSION}_mbedtls-${MBEDTLS_VERSION}_jansson-${JANSSON_VERSION}"
PREFIX+="_tomcrypt-${TOMCRYPT_VERSION}_glfw-${GLFW_VERSION}_raylib-${RAYLIB_VERSION}_gtest-${GTEST_VERSION}"

PACKAGES=(
  mingw-w64 wine64 wine
  cmake ninja-build make patch tar xz-utils python3 googletest debian-archive-keyring
)

# Debian's compiler flags (dpkg-buildflags with hardening) where they mean
# something for a PE target. The ELF linker options (-z relro, -z now) do not,
# and debug information is left out as Debian strips it into separate packages.
# The stack protector and the fortified functions need libssp at the final link.
DEBIAN_CFLAGS="-O2 -fstack-protector-strong -Wformat -Werror=format-security"
DEBIAN_CPPFLAGS="-D_FORTIFY_SOURCE=2"

# Debian patches left out, with the reason. Any other patch of a series must
# apply, or the set-up stops.
declare -A CURL_SKIPS=(
  [04_workaround_as_needed_bug.patch]="autotools only: libtool's --as-needed ordering for shared links, and none is built"
  [08_enable-zsh.patch]="autotools only: Makefile.am for the zsh completion of the curl tool, which is not built"
  [build-Divide-mit-krb5-gssapi-link-flags-between-LDFLAGS-a.patch]="autotools only: configure.ac for Kerberos; the shipped configure is used as it is"
  [Use-OpenLDAP-specific-functionality.patch]="autotools only: configure.ac for LDAP, which is disabled; the shipped configure is used as it is"
  [11_omit-directories-from-config.patch]="Debian packaging only: multi-arch curl-config, which would lose this prefix's -I and -L"
  [Remove-curl-s-LDFLAGS-from-curl-config-static-libs.patch]="Debian packaging only: multi-arch curl-config, on top of the one above"
  [90_gnutls.patch]="Debian packaging only: the renamed GnuTLS flavour of the library"
  [99_nss.patch]="Debian packaging only: the renamed NSS flavour of the library"
)
declare -A NO_SKIPS=()

source "$(dirname "${BASH_SOURCE[0]}")/setup-common.sh"

write_sources() {
  local file=$1 main security
  main=$(archive_uri main)
  [ -n "$main" ] || die "cannot find the Debian archive address in the machine's apt configuration"
  security=$(archive_uri security)
  cat >"$file" <<SRC
Types: deb-src
URIs: $main
Suites: bookworm trixie forky sid
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  if [ -n "$security" ]; then
    cat >>"$file" <<SRC

Types: deb-src
URIs: $security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  else
    log "the machine's apt configuration names no security archive: using bookworm without bookworm-security"
  fi
}

# The Debian versions of a source package whose upstream version (as Debian
# writes it, "6.0+ds" say) is the one wanted, newest first.
debian_versions() {
  local package=$1 upstream=$2 v sorted=() i
  while read -r v; do
    local bare=${v#*:}
    [ "${bare%-*}" = "$upstream" ] || continue
    for ((i = ${#sorted[@]}; i > 0; i--)); do
      dpkg --compare-versions "${sorted[i-1]}" ge "$v" && break
      sorted[i]=${sorted[i-1]}
    done
    sorted[i]=$v
  done < <(apt-cache "${APT_OPTS[@]}" showsrc "$package" 2>/dev/null |
           awk -v p="$package" '/^Package: / { name = $2 } /^Version: / && name == p { print $2 }')
  printf '%s\n' "${sorted[@]}"
}

# Downloads the newest Debian revision of an upstream version that the archive
# still serves (apt checks each file against the signed index), then checks
# the upstream tarball against its pin. Sets DEBIAN_TARBALL.
fetch_source() {
  local package=$1 upstream=$2 tarball=$3 sha256=$4 into=$5 version output
  for version in $(debian_versions "$package" "$upstream"); do
    if output=$(cd "$into" && apt-get "${APT_OPTS[@]}" source --download-only "$package=$version" 2>&1); then
      log "$package: Debian's source package $version"
      DEBIAN_TARBALL="$into/${package}_${version#*:}.debian.tar.xz"
      verify "$into/$tarball" "$sha256"
      return 0
    fi
    # Only a revision the archive lists but no longer serves gives way to an
    # older one; any other failure could hide newer fixes, so it stops.
    grep -q '404 *Not Found' <<<"$output" || die "cannot download Debian's source package $package $version"
    log "$package: the archive no longer serves $version, taking the next older revision"
  done
  die "the archive no longer has $tarball"
}

# Applies Debian's patch series to an unpacked upstream tree, in order.
apply_debian_patches() {
  local package=$1 tree=$2 debian_tarball=$3
  local -n skips=$4
  local debian="$tree.debian" patch level
  mkdir -p "$debian"
  tar -xJf "$debian_tarball" -C "$debian"
  local series="$debian/debian/patches/series"
  if [ ! -f "$series" ]; then
    log "$package: Debian carries no patches"
    return 0
  fi
  while read -r patch level _; do
    case "$patch" in ''|'#'*) continue ;; esac
    if [ -n "${skips[$patch]:-}" ]; then
      log "$package: skipping Debian's $patch (${skips[$patch]})"
      continue
    fi
    patch "${level:--p1}" -d "$tree" --batch --forward --silent <"$debian/debian/patches/$patch" >/dev/null \
      || die "Debian's patch $patch does not apply to $package"
    log "$package: applied Debian's $patch"
  done <"$series"
}

# Fetches, checks, unpacks and patches one source package into $WORK/NAME.
prepare() {
  local name=$1 package=$2 upstream=$3 tarball=$4 sha256=$5 skips=$6
  fetch_source "$package" "$upstream" "$tarball" "$sha256" "$WORK/src"
  unpack "$WORK/src/$tarball" "$WORK/$name"
  apply_debian_patches "$package" "$WORK/$name" "$DEBIAN_TARBALL" "$skips"
}

# Runs one build step with its output in the library's log; on failure shows
# the end of the log and stops.
run_logged() {
  local name=$1 step=$2
  shift 2
  "$@" >>"$WORK/$name.log" 2>&1 || { tail -n 20 "$WORK/$name.log" >&2; die "cannot $step $name"; }
}

cmake_build() {
  local name=$1 build_type=$2
  shift 2
  CFLAGS="$DEBIAN_CPPFLAGS $DEBIAN_CFLAGS" CXXFLAGS="$DEBIAN_CPPFLAGS $DEBIAN_CFLAGS" \
    run_logged "$name" configure cmake -S "$SOURCE" -B "$WORK/$name-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DTARN_WINDOWS_PREFIX="$PREFIX" -DCMAKE_BUILD_TYPE="$build_type" \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF "$@"
  run_logged "$name" build cmake --build "$WORK/$name-build" -j "$JOBS"
  run_logged "$name" install cmake --install "$WORK/$name-build"
}

build_mbedtls() {
  log "building mbedTLS $MBEDTLS_VERSION"
  SOURCE="$WORK/mbedtls"
  # The same configuration Debian's package sets.
  local option
  for option in MBEDTLS_DEPRECATED_WARNING MBEDTLS_HAVEGE_C MBEDTLS_MD2_C MBEDTLS_MD4_C MBEDTLS_THREADING_C \
                MBEDTLS_THREADING_PTHREAD MBEDTLS_CMAC_C MBEDTLS_SSL_DTLS_SRTP; do
    python3 "$SOURCE/scripts/config.py" -f "$SOURCE/include/mbedtls/config.h" set "$option"
  done
  cmake_build mbedtls None -DUSE_STATIC_MBEDTLS_LIBRARY=ON -DUSE_SHARED_MBEDTLS_LIBRARY=OFF \
    -DENABLE_PROGRAMS=OFF -DENABLE_TESTING=OFF
}

build_jansson() {
  log "building jansson $JANSSON_VERSION"
  SOURCE="$WORK/jansson"
  # Its cmake files go beside the other projects' (not to <prefix>/cmake as
  # on Windows); the path is absolute since CMake would take a relative one
  # from the current folder.
  cmake_build jansson None -DJANSSON_BUILD_SHARED_LIBS=OFF -DJANSSON_BUILD_DOCS=OFF \
    -DJANSSON_EXAMPLES=OFF -DJANSSON_WITHOUT_TESTS=ON -DJANSSON_INSTALL_CMAKE_DIR="$PREFIX/lib/cmake/jansson"
}

build_glfw() {
  log "building GLFW $GLFW_VERSION"
  SOURCE="$WORK/glfw"
  cmake_build glfw None -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF
}

build_raylib() {
  log "building raylib $RAYLIB_VERSION"
  SOURCE="$WORK/raylib"
  cmake_build raylib Release -DPLATFORM=Desktop -DUSE_EXTERNAL_GLFW=ON -DBUILD_EXAMPLES=OFF \
    -DCMAKE_PREFIX_PATH="$PREFIX"
}

# Sets GTEST_DEBIAN_VERSION.
check_googletest() {
  GTEST_DEBIAN_VERSION=$(dpkg-query -W -f='${Version}' googletest 2>/dev/null || true)
  case "$GTEST_DEBIAN_VERSION" in
    "$GTEST_VERSION"-*) ;;
    *) die "Debian's googletest package is ${GTEST_DEBIAN_VERSION:-not installed}, not $GTEST_VERSION" ;;
  esac
}

build_googletest() {
  log "building GoogleTest $GTEST_DEBIAN_VERSION"
  SOURCE="$GTEST_SOURCE"
  cmake_build googletest None -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
}

# LibTomCrypt's Windows makefile builds the static library; its install
# target runs cmd, so the library and headers are copied here instead. Debian
# adds the big-number back ends (GMP, LibTomMath), which SHA-256 does not need.
build_tomcrypt() {
  log "building LibTomCrypt $TOMCRYPT_VERSION"
  local source="$WORK/tomcrypt"
  run_logged LibTomCrypt build make -C "$source" -f makefile.mingw -j "$JOBS" CC="$CROSS_CC" AR="$HOST-ar" \
    RANLIB="$HOST-ranlib" CFLAGS="$DEBIAN_CPPFLAGS $DEBIAN_CFLAGS" libtomcrypt.a
  mkdir -p "$PREFIX/lib" "$PREFIX/include"
  cp "$source/libtomcrypt.a" "$PREFIX/lib/"
  cp "$source"/src/headers/tomcrypt*.h "$PREFIX/include/"
}

# curl with HTTP and HTTPS only, on mbedTLS, with no built-in trust store;
# only the library, its headers, curl-config and libcurl.pc are installed.
# libssp is named so that libcurl.pc and curl-config list it for static links.
build_curl() {
  log "building curl $CURL_VERSION"
  local build="$WORK/curl-build"
  mkdir -p "$build"
  # configure would write a CURL_CA_BUNDLE or CURL_CA_PATH of the environment
  # into curl-config, although the library has no built-in trust store.
  ( cd "$build" && run_logged curl configure env -u CURL_CA_BUNDLE -u CURL_CA_PATH "$WORK/curl/configure" \
      --host="$HOST" --prefix="$PREFIX" CC="$CROSS_CC" CPPFLAGS="$DEBIAN_CPPFLAGS" CFLAGS="$DEBIAN_CFLAGS" LIBS=-lssp \
      --disable-shared --enable-static --with-mbedtls="$PREFIX" --without-ca-bundle --without-ca-path \
      --disable-ftp --disable-file --disable-ldap --disable-ldaps --disable-rtsp --disable-dict \
      --disable-telnet --disable-tftp --disable-pop3 --disable-imap --disable-smb --disable-smtp \
      --disable-gopher --disable-mqtt --disable-manual --without-zlib --without-brotli --without-zstd \
      --without-libssh2 --without-libssh --without-nghttp2 --without-libidn2 --without-winidn \
      --without-libpsl --without-librtmp --without-libgsasl )
  run_logged curl build make -C "$build/lib" -j "$JOBS" install
  run_logged curl install make -C "$build/include" install
  run_logged curl install make -C "$build" install-pkgconfigDATA install-binSCRIPTS
}

fetch_all() {
  mkdir -p "$WORK/lists/partial" "$WORK/src"
  write_sources "$WORK/tarn.sources"
  APT_OPTS=(-o "Dir::Etc::sourcelist=$WORK/tarn.sources" -o Dir::Etc::sourceparts=/nonexistent
            -o "Dir::State::Lists=$WORK/lists")
  apt-get "${APT_OPTS[@]}" update -qq 2>/dev/null || die "cannot read the source lists of the Debian archive"
  prepare mbedtls mbedtls "$MBEDTLS_VERSION" "$MBEDTLS_TARBALL" "$MBEDTLS_SHA256" NO_SKIPS
  prepare curl curl "$CURL_VERSION" "$CURL_TARBALL" "$CURL_SHA256" CURL_SKIPS
  prepare jansson jansson "$JANSSON_VERSION" "$JANSSON_TARBALL" "$JANSSON_SHA256" NO_SKIPS
  prepare tomcrypt libtomcrypt "$TOMCRYPT_VERSION" "$TOMCRYPT_TARBALL" "$TOMCRYPT_SHA256" NO_SKIPS
  prepare glfw glfw3 "$GLFW_VERSION" "$GLFW_TARBALL" "$GLFW_SHA256" NO_SKIPS
  prepare raylib raylib "$RAYLIB_VERSION+ds" "$RAYLIB_TARBALL" "$RAYLIB_SHA256" NO_SKIPS
}

build_libraries() {
  WORK=$(mktemp -d)
  trap 'rm -rf "$WORK"' EXIT
  JOBS=$(nproc)
  check_googletest
  fetch_all
  rm -rf "$PREFIX"
  build_mbedtls
  build_curl
  build_jansson
  build_tomcrypt
  build_glfw
  build_raylib
  build_googletest
  touch "$PREFIX/.complete"
}

install_packages
mkdir -p "$CACHE_ROOT"
if [ -f "$PREFIX/.complete" ]; then
  log "the Windows libraries are already built in $PREFIX"
else
  build_libraries
fi
printf '%s\n' "$PREFIX"
