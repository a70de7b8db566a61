#!/usr/bin/env bash
# The update benchmark: builds bench_update, makes two synthetic releases
# (1 GiB in 64 files; 20,000 files of 4 KiB), serves them over HTTPS from a
# private nginx on 127.0.0.1 under a throw-away authority, and measures, side
# by side in one run, the engine's whole attempts (each in a process of its
# own, its start counted) and the floors of the same work: the fetch alone
# through one handle with the engine's options, LibTomCrypt's digest alone in
# memory, the write and rename alone, and curl's own tool with sha256sum. It
# ends with one line per goal: the figure, the ratio and the goal.
#
#   bash bench/run.sh
#
# Settings from the environment: TARN_DEPS_PREFIX (the GLFW/raylib prefix that
# scripts/setup-deps.sh prints; by default the script is run), BENCH_BUILD (build folder, default
# build-bench), BENCH_ROUNDS (rounds of every measure, default 3; each figure
# is the fastest of its rounds, since a shared machine only ever adds time),
# TMPDIR (where the releases go: about 3.5 GB free needed). Everything is
# served from the page cache when memory allows, so the figures show the
# client side, not the disk.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
deps=${TARN_DEPS_PREFIX:-$(bash "$repo/scripts/setup-deps.sh" | tail -n 1)}
build=${BENCH_BUILD:-$repo/build-bench}
rounds=${BENCH_ROUNDS:-3}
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
field() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<<"$2" | tail -n 1; }
sum() { python3 -c 'import sys; print(round(sum(map(float, sys.argv[1:])), 3))' "$@"; }
since() { python3 -c 'import sys; print(round(float(sys.argv[2]) - float(sys.argv[1]), 3))' "$1" "$EPOCHREALTIME"; }

engine() { # LABEL RELEASE GAME
  local out
  out=$("$bench" engine "$base/$2" "$3" "$ca")
  record "$1" "$(field seconds "$out")" "$(field bytes "$out")" "$(field peak_kb "$out")"
}

# The three floors of a full install, each alone, and their sum.
floors() { # SIZE_LABEL RELEASE
  local fetch hash write
  fetch=$("$bench" fetch "$base/$2" "$work/site/$2" "$ca")
  hash=$("$bench" hash "$work/site/$2")
  write=$("$bench" write "$work/site/$2" "$work/write-$2")
  rm -rf "$work/write-$2"
  local bytes
  bytes=$(field bytes "$hash")
  record "$1: fetch only (one handle, engine's options)" "$(field seconds "$fetch")" "$bytes" "-"
  record "$1: LibTomCrypt SHA-256 in memory" "$(field seconds "$hash")" "$bytes" "-"
  record "$1: write + rename alone" "$(field seconds "$write")" "$bytes" "-"
  record "$1: floor (fetch + digest + write)" \
    "$(sum "$(field seconds "$fetch")" "$(field seconds "$hash")" "$(field seconds "$write")")" "$bytes" "-"
}

# The release's files fetched by curl's own tool in one process (one connection),
# then checked by sha256sum.
curl_tool() { # SIZE_LABEL RELEASE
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
  local begin fetch fetch_peak check check_peak bytes
  begin=$EPOCHREALTIME
  fetch_peak=$( { /usr/bin/time -f '%M' curl -sS --fail --cacert "$ca" --create-dirs -K "$work/$release.curl"; } 2>&1 )
  fetch=$(since "$begin")
  begin=$EPOCHREALTIME
  check_peak=$( { cd "$into" && /usr/bin/time -f '%M' sha256sum --quiet -c "$work/$release.sums"; } 2>&1 )
  check=$(since "$begin")
  bytes=$(du -sb --apparent-size "$into" | cut -f1)
  record "$1: curl" "$fetch" "$bytes" "$fetch_peak"
  record "$1: sha256sum" "$check" "$bytes" "$check_peak"
  record "$1: curl + sha256sum" "$(sum "$fetch" "$check")" "$bytes" "-"
  rm -rf "$into"
}

for round in $(seq "$rounds"); do
  echo "bench: round $round of $rounds: 1 GiB in $big_count files" >&2
  rm -rf "$work/game-big"
  engine "1 GiB: engine, full install" big "$work/game-big"
  floors "1 GiB" big
  curl_tool "1 GiB" big

  echo "bench: round $round of $rounds: $small_count files of $small_size bytes" >&2
  rm -rf "$work/game-small"
  engine "20,000 x 4 KiB: engine, full install" small "$work/game-small"
  engine "20,000 x 4 KiB: engine, nothing needed" small "$work/game-small"
  floors "20,000 x 4 KiB" small
  curl_tool "20,000 x 4 KiB" small
done

echo "bench: 1 GiB, one file changed" >&2
"$bench" make "$work/site/big" "$big_count" "$big_size" 5
engine "1 GiB: engine, one file changed" big "$work/game-big"

python3 - "$results" "$rounds" "$big_size" "$small_size" <<'EOF'
import sys

results, rounds, big_size, small_size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
order, seconds, size, peak = [], {}, {}, {}
for line in open(results):
    label, secs, nbytes, peak_kb = line.rstrip("\n").split("\t")
    if label not in seconds:
        order.append(label)
        seconds[label], peak[label] = [], []
    seconds[label].append(float(secs))
    size[label] = int(nbytes) if nbytes not in ("", "-") else 0
    if peak_kb not in ("", "-"):
        peak[label].append(int(peak_kb))

fastest = {label: min(values) for label, values in seconds.items()}
highest = {label: max(values) for label, values in peak.items() if values}

print("\n%-50s %9s %9s %9s" % ("run (fastest of %d rounds; peak: highest)" % rounds, "seconds", "MB/s", "peak MiB"))
for label in order:
    mbps = "%.1f" % (size[label] / 1e6 / fastest[label]) if size[label] and fastest[label] > 0 else "-"
    most = "%.1f" % (highest[label] / 1024) if label in highest else "-"
    print("%-50s %9.3f %9s %9s" % (label, fastest[label], mbps, most))
print("(MB/s: bytes fetched, hashed or written / 10^6 / seconds; peak: maximum resident set of that process)\n")

def goal(text, figure, base, unit, most):
    ratio = figure / base
    verdict = "met" if ratio <= most else "NOT met"
    print("goal: %-58s %8.3f %s / %8.3f %s = %5.2f  (goal <= %.2f: %s)" % (text, figure, unit, base, unit, ratio, most, verdict))

goal("1 GiB full install / its floor", fastest["1 GiB: engine, full install"],
     fastest["1 GiB: floor (fetch + digest + write)"], "s", 1.05)
goal("1 GiB full install / curl + sha256sum", fastest["1 GiB: engine, full install"],
     fastest["1 GiB: curl + sha256sum"], "s", 1.00)
goal("20,000 x 4 KiB full install / its floor", fastest["20,000 x 4 KiB: engine, full install"],
     fastest["20,000 x 4 KiB: floor (fetch + digest + write)"], "s", 1.15)
goal("20,000 x 4 KiB nothing needed / sha256sum of the same files", fastest["20,000 x 4 KiB: engine, nothing needed"],
     fastest["20,000 x 4 KiB: sha256sum"], "s", 0.35)
for name, largest in (("1 GiB", big_size), ("20,000 x 4 KiB", small_size)):
    goal("%s full install peak / (largest file + 16 MiB)" % name, highest["%s: engine, full install" % name] / 1024,
         largest / 1048576 + 16, "MiB", 1.00)
EOF
