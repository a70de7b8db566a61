#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, makes a small sample release, serves it
# over HTTPS on 127.0.0.1 and runs the launcher against it with --from, so
# that the window, the progress and then the game's output can be seen.
# The sample launcher is built to trust only the sample site's own authority.
# Without a display it runs under Xvfb and saves a screenshot of the window.
# Arguments are passed on to the launcher (and so to the sample game).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

deps=$(bash scripts/setup-deps.sh | tail -n 1)
work="$root/build-sample"
[ -f "$work/ca/site.pem" ] || bash scripts/make_test_certs.sh "$work/ca" "$work/ca" "Tarn Sample Site Authority"
cmake -S . -B "$work" -G Ninja -DTARN_DEPS_PREFIX="$deps" -DTARN_CA_BUNDLE="$work/ca/ca.pem" \
  -DBUILD_TESTING=OFF >/dev/null
cmake --build "$work" --target launcher >/dev/null

rm -rf "$work/site" "$work/port"
python3 scripts/make_sample_release.py "$work/site"
python3 scripts/sample_site.py "$work/site" "$work/ca/site.pem" "$work/ca/site.key" "$work/port" 400000 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || { echo "run-sample: the sample site did not start" >&2; exit 1; }
site="https://127.0.0.1:$(cat "$work/port")"

mkdir -p "$work/player"
cp "$work/launcher" "$work/player/launcher"
echo "run-sample: the launcher updates $work/player/game from $site"
if [ -n "${DISPLAY:-}" ]; then
  "$work/player/launcher" --from "$site" "$@"
else
  shot="$work/screenshot.png"
  xvfb-run -a -s "-screen 0 640x360x24" bash -c '
    "$1" --from "$2" "${@:4}" & launcher=$!
    sleep 1.5
    xwd -root -silent > "$3.xwd" && python3 scripts/xwd_to_png.py "$3.xwd" "$3" && rm -f "$3.xwd"
    wait $launcher' _ "$work/player/launcher" "$site" "$shot" "$@"
  echo "run-sample: no display here, so the window ran under Xvfb; its screenshot is $shot"
fi
