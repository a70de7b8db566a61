#!/usr/bin/env bash
# The update benchmark: builds bench_update, makes two synthetic releases
# (1 GiB in 64 files; 20,000 files of 4 KiB), serves them over HTTPS from a
# private nginx on 127.0.0.1 under a throw-away authority, and prints the
# engine's figures beside those of curl + sha256sum and of the digest alone.
#
#   bash bench/run.sh
#
# Settings from the environment: TARN_DEPS_PREFIX (the GLFW/raylib prefix that
# scripts/setup-deps.sh prints; by default the script is run), BENCH_BUILD (build folder, default
# build-bench), TMPDIR (where the releases go: about 3.5 GB free needed).
# Everything is served from the page cache when memory allows, so the figures
# show the client side, not the disk.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
deps=${TARN_DEPS_PREFIX:-$(bash "$repo/scripts/setup-deps.sh" | tail -n 1)}
build=${BENCH_BUILD:-$repo/build-bench}
big_count=64 big_size=$((16 * 1024 * 1024))
small_count=20000 small_size=4096

for tool in nginx curl sha256sum openssl python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is needed" >&2; exit 1; }
done
[ -f "$deps/lib/libraylib.a" ] || { echo "bench: set TARN_DEPS_PREFIX to the folder that scripts/setup-deps.sh prints" >&2; exit 1; }

echo "bench: building bench_update in $build" >&2
cmake -S "$repo" -B "$build" -G Ninja -DTARN_DEPS_PREFIX="$deps" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target bench_update >/dev/null
bench=$build/bench/bench_update

work=$(mktemp -d "${TMPDIR:-/tmp}/tarn-bench-XXXXXX")
nginx_pid=
finish() {
  if [ -n "$nginx_pid" ]; then kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap finish EXIT

# A throw-away authority and a certificate for 127.0.0.1 issued by it.
bash "$repo/scripts/make_test_certs.sh" "$work/certs" "$work/certs" "Tarn Bench Authority"
ca=$work/certs/ca.pem

echo "bench: making the releases" >&2
"$bench" make "$work/site/big" "$big_count" "$big_size"
"$bench" make "$work/site/small" "$small_count" "$small_size"

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$work/nginx"
user_line=
[ "$(id -u)" = 0 ] && user_line="user root;"
cat >"$work/nginx/nginx.conf" <<EOF
$user_line
worker_processes 2;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  default_type application/octet-stream;
  sendfile on;
  keepalive_requests 1000000;
  server {
    listen 127.0.0.1:$port ssl;
    ssl_certificate $work/certs/site.pem;
    ssl_certificate_key $work/certs/site.key;
    root $work/site;
  }
}
EOF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -g "daemon off;" 2>>"$work/nginx/error.log" &
nginx_pid=$!
base=https://127.0.0.1:$port
for _ in $(seq 100); do
  curl -sf --cacert "$ca" -o /dev/null "$base/small/manifest.json" && break
  sleep 0.1
done
curl -sf --cacert "$ca" -o /dev/null "$base/small/manifest.json" || { echo "bench: nginx did not start" >&2; cat "$work/nginx/error.log" >&2; exit 1; }

results=$work/results
: >"$results"
# record LABEL SECONDS BYTES PEAK_KB
record() { printf '%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" >>"$results"; }
field() { sed -n "s/.*$1=\([^ ]*\).*/\1/p" <<<"$2"; }

engine() { # LABEL RELEASE GAME
  local out
  out=$("$bench" install "$base/$2" "$3" "$ca")
  record "$1" "$(field seconds "$out")" "$(field bytes "$out")" "$(field peak_kb "$out")"
}

# The release's files fetched by curl's own tool in one process (one connection),
# then checked by sha256sum.
curl_tool() { # LABEL RELEASE
  local release=$2 into=$work/curl-$2
  python3 - "$work/site/$release/manifest.json" "$base/$release" "$into" "$work/$release.curl" "$work/$release.sums" <<'EOF'
import json, sys
manifest, base, into, config, sums = sys.argv[1:]
files = json.load(open(manifest))["files"]
with open(config, "w") as out:
    for entry in files:
        out.write('url = "%s/%s"\noutput = "%s/%s"\n' % (base, entry["path"], into, entry["path"]))
with open(sums, "w") as out:
    for entry in files:
        out.write("%s  %s\n" % (entry["sha256"], entry["path"]))
EOF
  local fetch check bytes
  fetch=$( { /usr/bin/time -f '%e %M' curl -sS --fail --cacert "$ca" --create-dirs -K "$work/$release.curl"; } 2>&1 )
  check=$( { cd "$into" && /usr/bin/time -f '%e %M' sha256sum --quiet -c "$work/$release.sums"; } 2>&1 )
  bytes=$(du -sb --apparent-size "$into" | cut -f1)
  record "$1 (curl)" "${fetch% *}" "$bytes" "${fetch#* }"
  record "$1 (sha256sum)" "${check% *}" "$bytes" "${check#* }"
  record "$1 (curl + sha256sum)" "$(python3 -c "print(round(${fetch% *} + ${check% *}, 3))")" "$bytes" "-"
  rm -rf "$into"
}

digest() { # LABEL RELEASE
  local out
  out=$("$bench" hash "$work/site/$2")
  record "$1" "$(field seconds "$out")" "$(field bytes "$out")" "-"
}

echo "bench: 1 GiB in $big_count files" >&2
engine "1 GiB: engine, full install" big "$work/game-big"
curl_tool "1 GiB: curl tool" big
digest "1 GiB: LibTomCrypt SHA-256 in memory" big
"$bench" make "$work/site/big" "$big_count" "$big_size" 5
engine "1 GiB: engine, one file changed" big "$work/game-big"

echo "bench: $small_count files of $small_size bytes" >&2
engine "20,000 x 4 KiB: engine, full install" small "$work/game-small"
curl_tool "20,000 x 4 KiB: curl tool" small
digest "20,000 x 4 KiB: LibTomCrypt SHA-256 in memory" small
engine "20,000 x 4 KiB: engine, nothing needed" small "$work/game-small"

printf '\n%-52s %9s %10s %10s\n' "run" "seconds" "MB/s" "peak MiB"
awk -F'\t' '{
  mbps = ($2 > 0 && $3 > 0) ? sprintf("%.1f", $3 / 1e6 / $2) : "-"
  peak = ($4 == "-" || $4 == "") ? "-" : sprintf("%.1f", $4 / 1024)
  printf "%-52s %9.3f %10s %10s\n", $1, $2, mbps, peak
}' "$results"
echo "(MB/s: bytes transferred or hashed / 10^6 / seconds; peak: maximum resident set of that process)"
