#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the songs and the server need (and, with
# --sounds, what remaking the sounds needs; with --bench, what the benchmarks' anchors need; with
# --fuzz, what the libFuzzer build needs).
# Idempotent: packages already present are left alone. apt-get as root, sudo otherwise.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config ccache
  # Qt 6
  qt6-base-dev qt6-declarative-dev qt6-declarative-private-dev qt6-multimedia-dev qt6-svg-dev qt6-tools-dev-tools
  qml6-module-qtquick qml6-module-qtqml-workerscript qml6-module-qtquick-window
  qml6-module-qtquick-shapes qml6-module-qtmultimedia qml6-module-qttest
  qml6-module-qtquick-layouts
  libqt6svg6 qt6-qpa-plugins
  # the photo export's JPEG encoder; cjpeg for its benchmark (bench/photo)
  libjpeg62-turbo-dev libjpeg-turbo-progs
  # media back-end
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
  # server (Boost.Beast and Boost.Asio, header-only)
  libboost-dev
  libsqlite3-dev libpq-dev libsodium-dev libcurl4-openssl-dev
  # server tests: a real SMTP listener, a throw-away PostgreSQL cluster (its programs run as
  # nobody through setpriv when the tests run as root), nginx in front of several servers
  python3 python3-aiosmtpd postgresql util-linux nginx curl
  # the studio's browser test: Chromium headless, and npm for axe-core (tests/studio/package.json)
  chromium nodejs
  # look
  fonts-sil-andika
  # screenshots and media generation
  xvfb xauth ffmpeg
)
# Only to remake the committed sounds (tools/make-game-sounds.sh): tools/install-deps.sh --sounds
if [ "${1:-}" = "--sounds" ]; then
  PACKAGES+=(fluidsynth fluid-soundfont-gm sox espeak-ng)
fi
# Only for the benchmarks: the server's load (bench/server/bench_server.sh,
# bench/server/bench_scale.sh), the start-up's instruction count
# (bench/startup/count_instructions.sh).
if [ "${1:-}" = "--bench" ]; then
  PACKAGES+=(wrk valgrind)
fi

# Only for real fuzzing (fuzz/run.sh): clang with its libFuzzer and sanitizer runtimes, and
# llvm-symbolizer. The normal build runs the targets over their seeds without them.
if [ "${1:-}" = "--fuzz" ]; then
  PACKAGES+=(clang libclang-rt-14-dev llvm)
fi

if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# npm comes with some builds of nodejs; Debian's own is a package of its own.
if ! command -v npm >/dev/null 2>&1; then
  missing+=(npm)
fi

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages already installed"
else
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get update -qq
  "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
  echo "install-deps: done"
fi

# The accessibility checker the studio's browser test runs, at the version its lock file names
# (nothing is fetched when the build or the tests run).
STUDIO_TESTS="$(dirname "$0")/../tests/studio"
if [ ! -f "$STUDIO_TESTS/node_modules/axe-core/axe.min.js" ] ||
   [ "$STUDIO_TESTS/package-lock.json" -nt "$STUDIO_TESTS/node_modules/.package-lock.json" ]; then
  echo "install-deps: installing axe-core for the studio's browser test"
  (cd "$STUDIO_TESTS" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
fi
