#!/usr/bin/env bash
# Instructions from process start to the home screen's first frame, counted by valgrind's
# callgrind: the app (offline, home screen of a stored language) against the bare window. The
# count does not move with the machine's load, so it shows a change where timings are noisy.
#
#   bench/startup/count_instructions.sh [build dir]      (needs valgrind: tools/install-deps.sh --bench)
set -euo pipefail
BUILD=${1:-build}
command -v valgrind >/dev/null || { echo "valgrind is not installed (tools/install-deps.sh --bench)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime" "$work/storage"
printf '[General]\nfirst_load=0\nlanguage=en\n' > "$work/storage/pibapp_settings.ini"
count() {
  PIB_EXIT_AT_HOME=1 QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software XDG_RUNTIME_DIR="$work/runtime" \
    valgrind --tool=callgrind --callgrind-out-file="$work/out" "$@" 2>&1 |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
bare=$(count "$BUILD/bench/startup/bare_window")
app=$(count "$BUILD/src/pibapp" --storage-dir "$work/storage" --content-url http://127.0.0.1:1/ --analytics-url "")
awk -v b="$bare" -v a="$app" 'BEGIN {
  printf "instructions to the first home frame: bare window %.1f M, pibapp %.1f M, ratio %.2f\n", b / 1e6, a / 1e6, a / b }'
