#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, makes a small sample release, serves it
# over HTTPS on 127.0.0.1 and runs the launcher against it with --from, so
# that the window, the progress and then the game's output can be seen.
# The sample launcher is built to trust only the sample site's own authority.
# Without a display it runs under Xvfb and saves a screenshot of the window.
# With --windows, the same with the Windows launcher, cross-built, and a
# Windows sample game, run under Wine in a private Wine prefix.
# The other arguments are passed on to the launcher (and so to the sample game).
#   bash scripts/run-sample.sh [--windows] [arguments for the game]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

windows=
if [ "${1:-}" = --windows ]; then
  windows=1
  shift
fi

# The Linux set-up also brings the tools of the run: Xvfb, xdotool, xwd, openssl.
deps=$(bash scripts/setup-deps.sh | tail -n 1)
work="$root/build-sample${windows:+-windows}"
[ -f "$work/ca/site.pem" ] || bash scripts/make_test_certs.sh "$work/ca" "$work/ca" "Tarn Sample Site Authority"
if [ -n "$windows" ]; then
  windows_deps=$(bash scripts/setup-windows-deps.sh | tail -n 1)
  cmake -S . -B "$work" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DTARN_WINDOWS_PREFIX="$windows_deps" \
    -DTARN_CA_BUNDLE="$work/ca/ca.pem" -DBUILD_TESTING=OFF >/dev/null
  x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -Werror -static -s \
    -o "$work/tarn-game.exe" scripts/sample_game_windows.cpp
  # The Windows build's TLS library matches no IP address of a certificate.
  launcher=launcher.exe platform=windows game="$work/tarn-game.exe" host=localhost
else
  cmake -S . -B "$work" -G Ninja -DTARN_DEPS_PREFIX="$deps" -DTARN_CA_BUNDLE="$work/ca/ca.pem" \
    -DBUILD_TESTING=OFF >/dev/null
  launcher=launcher platform=linux game= host=127.0.0.1
fi
cmake --build "$work" --target launcher >/dev/null

rm -rf "$work/site" "$work/port"
python3 scripts/make_sample_release.py "$work/site" "$platform" ${game:+"$game"}
python3 scripts/sample_site.py "$work/site" "$work/ca/site.pem" "$work/ca/site.key" "$work/port" 400000 &
server=$!
wine_prefix=
cleanup() {
  kill "$server" 2>/dev/null || true
  if [ -n "$wine_prefix" ]; then
    WINEPREFIX=$wine_prefix wineserver -k 2>/dev/null || true
    rm -rf "$wine_prefix"
  fi
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || { echo "run-sample: the sample site did not start" >&2; exit 1; }
site="https://$host:$(cat "$work/port")"

# A fresh player's folder, so that every run shows a first install.
rm -rf "$work/player"
mkdir -p "$work/player"
cp "$work/$launcher" "$work/player/$launcher"
run=("$work/player/$launcher" --from "$site" "$@")
if [ -n "$windows" ]; then
  wine_prefix=$(mktemp -d)
  # A UTF-8 locale, so that arguments beyond ASCII reach the launcher as they are.
  export WINEPREFIX=$wine_prefix WINEDEBUG=-all LC_ALL=C.UTF-8
  run=(wine "${run[@]}")
fi
echo "run-sample: the launcher updates $work/player/game from $site"
if [ -n "${DISPLAY:-}" ]; then
  [ -z "$wine_prefix" ] || bash scripts/prepare-wine-prefix.sh "$wine_prefix"
  "${run[@]}"
else
  shot="$work/screenshot.png"
  rm -f "$shot"
  # Under Wine the window draws a frame of its own around its 640 by 360:
  # the screen leaves room for it, and the screenshot is of the window.
  screen=640x360
  [ -z "$windows" ] || screen=800x480
  xvfb-run -a -s "-screen 0 ${screen}x24" bash -c '
    set -e
    shot=$1 wine_prefix=$2
    shift 2
    [ -z "$wine_prefix" ] || bash scripts/prepare-wine-prefix.sh "$wine_prefix"
    "$@" & launcher=$!
    window=$(xdotool search --sync --onlyvisible --name "^Project Tarn$" | head -n 1)
    sleep 1.5
    xwd -id "$window" -silent > "$shot.xwd" && python3 scripts/xwd_to_png.py "$shot.xwd" "$shot" && rm -f "$shot.xwd"
    wait $launcher' _ "$shot" "$wine_prefix" "${run[@]}"
  if [ -f "$shot" ]; then
    echo "run-sample: no display here, so the window ran under Xvfb; its screenshot is $shot"
  else
    echo "run-sample: no display here, so the window ran under Xvfb; it closed before its screenshot" >&2
  fi
fi
