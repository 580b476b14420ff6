#!/usr/bin/env bash
# Instructions from process start to the home screen's first frame, counted by valgrind's
# callgrind: the app (offline, home screen of a stored language) against the bare window, in all
# threads and in the UI thread alone (work moved to workers leaves the second). The count does
# not move with the machine's load, so it shows a change where timings are noisy.
#
#   bench/startup/count_instructions.sh [build dir]      (needs valgrind: tools/install-deps.sh --bench)
set -euo pipefail
BUILD=${1:-build}
command -v valgrind >/dev/null || { echo "valgrind is not installed (tools/install-deps.sh --bench)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime" "$work/storage"
printf '[General]\nfirst_load=0\nlanguage=en\n' > "$work/storage/pibapp_settings.ini"
# Prints "<all threads> <UI thread>".
count() {
  rm -f "$work"/out*
  PIB_EXIT_AT_HOME=1 QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software XDG_RUNTIME_DIR="$work/runtime" \
    valgrind --tool=callgrind --separate-threads=yes --callgrind-out-file="$work/out" "$@" >/dev/null 2>&1
  awk '/^totals:/ { all += $2; if (FILENAME ~ /-01$/) ui = $2 } END { print all, ui }' "$work"/out-*
}
read -r bare bare_ui < <(count "$BUILD/bench/startup/bare_window")
read -r app app_ui < <(count "$BUILD/src/pibapp" --storage-dir "$work/storage" --content-url http://127.0.0.1:1/ --analytics-url "")
awk -v b="$bare" -v a="$app" -v bu="$bare_ui" -v au="$app_ui" 'BEGIN {
  printf "instructions to the first home frame, all threads: bare window %.1f M, pibapp %.1f M, ratio %.2f\n", b / 1e6, a / 1e6, a / b
  printf "instructions to the first home frame, UI thread:   bare window %.1f M, pibapp %.1f M, ratio %.2f\n", bu / 1e6, au / 1e6, au / bu }'
