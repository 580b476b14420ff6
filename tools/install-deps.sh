#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the songs, the server and the package
# checks need. Flags add what only some work needs, and may be given together
# (e.g. tools/install-deps.sh --fuzz --sounds --bench):
#   --sounds        remaking the committed sounds (tools/make-game-sounds.sh)
#   --bench         the benchmarks' anchors (bench/run.sh, bench/server, bench/startup, bench/photo)
#   --fuzz          the libFuzzer build (fuzz/run.sh)
#   --try-packages  installing the Debian packages in a throw-away root (tools/try-packages.sh)
# Idempotent: packages already present are left alone. apt-get as root, sudo otherwise.
set -euo pipefail

usage() { sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; }

PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config ccache
  # Qt 6: the libraries the code links, the QML modules its views import (QtQuick, whose QtQml
  # pulls in QtQml.WorkerScript; QtQuick.Window, QtQuick.Shapes, QtMultimedia), and the SVG
  # image plug-in the games' pictures are read with
  qt6-base-dev qt6-declarative-dev qt6-multimedia-dev
  qml6-module-qtquick qml6-module-qtqml-workerscript qml6-module-qtquick-window
  qml6-module-qtquick-shapes qml6-module-qtmultimedia
  libqt6svg6
  # the photo export's JPEG encoder
  libjpeg62-turbo-dev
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
  # the package test: the Debian packages' dependencies (dpkg-shlibdeps), their metadata and
  # desktop entry and man pages checked, the service's unit verified
  dpkg-dev appstream desktop-file-utils man-db systemd
  # the spoken names of catalogue entries the bundle has no recording of, made on the device
  # (and their tests)
  espeak-ng
)

for arg in "$@"; do
  case "$arg" in
    --sounds) PACKAGES+=(fluidsynth fluid-soundfont-gm sox espeak-ng) ;;
    # the server's anchor and load, the start-up's instruction count, cjpeg beside the photo export
    --bench) PACKAGES+=(wrk valgrind libjpeg-turbo-progs) ;;
    # clang with its libFuzzer and sanitizer runtimes, and llvm-symbolizer; the normal build runs
    # the targets over their seeds without them
    --fuzz) PACKAGES+=(clang libclang-rt-14-dev llvm) ;;
    --try-packages) PACKAGES+=(debootstrap) ;;
    -h|--help) usage; exit 0 ;;
    *) echo "install-deps: unknown flag $arg" >&2; usage >&2; exit 2 ;;
  esac
done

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
