# Shell functions shared by the set-up scripts: messages, Debian packages,
# the archive address from the machine's own apt configuration, the check of
# a downloaded tarball against its pinned SHA-256, and unpacking. The caller
# sets PACKAGES before calling install_packages.

log() { printf 'setup: %s\n' "$*" >&2; }
die() { printf 'setup: %s\n' "$*" >&2; exit 1; }

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# The archive addresses come from the machine's own apt configuration: the
# first of the main archive, and that of the security archive if it has one.
archive_uri() {
  local kind=$1 uri=""
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    uri=$(awk -v kind="$kind" '/^URIs:/ { for (i = 2; i <= NF; i++)
            if (($i ~ /security/) == (kind == "security")) { print $i; exit } }' \
      /etc/apt/sources.list.d/debian.sources)
  fi
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(awk -v kind="$kind" '$1 == "deb" && (($0 ~ /security/) == (kind == "security")) {
            for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' \
      /etc/apt/sources.list)
  fi
  printf '%s\n' "$uri"
}

verify() {
  local file=$1 want=$2
  [ -f "$file" ] || die "the archive no longer has $(basename "$file")"
  local got
  got=$(sha256sum "$file" | cut -d' ' -f1)
  [ "$got" = "$want" ] || die "$(basename "$file") does not match its pinned SHA-256 ($got)"
}

unpack() {
  local tarball=$1 into=$2
  mkdir -p "$into"
  tar -xf "$tarball" -C "$into" --strip-components=1
}
