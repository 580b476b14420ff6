#!/usr/bin/env bash
# Builds what is needed, publishes the bundled content (data/) and the server-only content
# (content/) for the address the server listens on, starts the reference content server on
# 127.0.0.1 with it, and runs the app against it. Extra arguments go to the app (see: pibapp --help).
set -euo pipefail
cd "$(dirname "$0")/.."

PORT=${PIB_SERVER_PORT:-8765}
BUILD=${PIB_BUILD_DIR:-build}
# Kept between runs, as a real server keeps its content: a publication for another port raises
# the catalogues' timestamps above what an earlier run's app stored.
ROOT=${PIB_CONTENT_ROOT:-${XDG_DATA_HOME:-$HOME/.local/share}/pib-content/root}
URL="http://127.0.0.1:$PORT/"

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
  echo "run: no display here; for a screenshot instead: QT_QPA_PLATFORM=offscreen tools/run.sh --quit-after 3000 --screenshot shot.png" >&2
  exit 2
fi

bash tools/install-deps.sh >/dev/null
bash tools/make-songs.sh
cmake -G Ninja -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target pibapp pib-content-server pib-content
"$BUILD/tools/content/pib-content" publish data content "$ROOT" --base-url "$URL"

LOG="$BUILD/content-server.log"
"$BUILD/server/pib-content-server" --host 127.0.0.1 --port "$PORT" --content "$ROOT" >"$LOG" 2>&1 &
SERVER=$!
trap 'kill $SERVER 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  grep -q '^listening on' "$LOG" && break
  if ! kill -0 $SERVER 2>/dev/null; then
    echo "run: the content server did not start:" >&2
    cat "$LOG" >&2
    exit 1
  fi
  sleep 0.1
done
echo "run: content server on $URL serving $ROOT (log: $LOG)"

export QT_QUICK_BACKEND=${QT_QUICK_BACKEND:-$( [ "${QT_QPA_PLATFORM:-}" = offscreen ] && echo software || true)}
[ -n "$QT_QUICK_BACKEND" ] || unset QT_QUICK_BACKEND
export QT_MEDIA_BACKEND=gstreamer
"$BUILD/src/pibapp" --content-url "$URL" "$@"
