#!/usr/bin/env bash
# Every benchmark of the product in one run, each figure printed against its anchor as a ratio.
#
#   bench/run.sh [build dir]     (default build/; builds the benchmarks first)
#
# Anchors: a bare Qt Quick window (start-up, peak memory), the memory after the first visit of
# every screen (growth over the switches), the frame budget of 4 ms (list fling, games, sticker
# drags), the start goals (video), libjpeg-turbo's cjpeg (photo export) and nginx (the server).
# A figure whose tool is missing (valgrind, nginx, wrk: tools/install-deps.sh --bench) is skipped
# with a line saying so. The raw outputs stay in the folder it names at the end.
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
B="$BUILD/bench"
cmake --build "$BUILD" --target bench_startup bare_window bench_list_fling bench_list_open bench_games bench_photo \
  bench_photo_export bench_video_start bench_content_start pib-content-server pib-content pibapp >/dev/null || exit 1
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
[ "$QT_QPA_PLATFORM" = offscreen ] && export QT_QUICK_BACKEND=${QT_QUICK_BACKEND:-software}
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR" 2>/dev/null
out=$(mktemp -d /tmp/pib-bench.XXXXXX)
rows=()
row() { rows+=("$(printf '%-60s %10s %10s %6s   %s' "$1" "$2" "$3" "$4" "$5")"); }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

echo "running the benchmarks (raw outputs in $out) ..."
# Start-up and memory: 9 rounds of 12 switches after the first visit of every screen.
"$B/startup/bench_startup" --runs 15 --rounds 9 >"$out/startup.txt" 2>&1
bare_ms=$(awk '/^bare window/ { print $3 }' "$out/startup.txt")
app_ms=$(awk '/^pibapp  / { print $2 }' "$out/startup.txt")
splash_ms=$(awk '/^pibapp splash/ { print $3 }' "$out/startup.txt")
bare_kib=$(awk '/^bare window/ { print $NF }' "$out/startup.txt")
app_kib=$(awk '/^pibapp  / { print $NF }' "$out/startup.txt")
row "start-up to the splash's first frame, ms" "$splash_ms" "$bare_ms" "$(ratio "$splash_ms" "$bare_ms")" "anchor: bare window"
row "start-up to the home screen's first frame, ms" "$app_ms" "$bare_ms" "$(ratio "$app_ms" "$bare_ms")" "goal <= 1.50"
row "peak memory at the home screen, KiB" "$app_kib" "$bare_kib" "$(ratio "$app_kib" "$bare_kib")" "anchor: bare window"
first=$(awk '/^round  1 / { print $3 }' "$out/startup.txt")
last=$(awk '/^round / { v = $3 } END { print v }' "$out/startup.txt")
switches=$(awk '/^round / { n = $2 } END { print (n - 1) * 12 }' "$out/startup.txt")
row "resident memory after $switches more switches, KiB" "$last" "$first" "$(ratio "$last" "$first")" "goal <= 1.03"
if command -v valgrind >/dev/null; then
  bench/startup/count_instructions.sh "$BUILD" >"$out/instructions.txt" 2>&1
  for threads in "all threads" "UI thread"; do
    read -r bi ai < <(sed -n "s/.*$threads: *bare window \([0-9.]*\) M, pibapp \([0-9.]*\) M.*/\1 \2/p" "$out/instructions.txt")
    row "instructions to the home screen's frame ($threads), M" "$ai" "$bi" "$(ratio "$ai" "$bi")" "anchor: bare window (load-independent)"
  done
else
  row "instructions to the home screen's frame" "-" "-" "-" "skipped: no valgrind"
fi

# Opening the video list: 4,000 songs against 40.
"$B/lists/bench_list_open" >"$out/open.txt" 2>&1
read -r base_ms base_mib < <(awk '$1 == 40 { print $3, $5 }' "$out/open.txt")
read -r big_ms big_mib < <(awk '$1 == 4000 { print $3, $5 }' "$out/open.txt")
row "video list open to its first frame, 4,000 songs against 40, ms" "${big_ms:--}" "${base_ms:--}" "$(ratio "${big_ms:-0}" "${base_ms:-0}")" "goal <= 1.20"
row "video list resident after opening, 4,000 songs against 40, MiB" "${big_mib:--}" "${base_mib:--}" \
  "$(awk -v a="${big_mib:-0}" -v b="${base_mib:-0}" 'BEGIN { printf "%+.1f", a - b }')" "goal <= +10 MiB (the difference)"

# Frame work, p99 against the 4 ms budget.
frames() { # file, label prefix: every "name: N frames" block's p99
  awk -v label="$2" '/: [0-9]+ frames$/ { name = $0; sub(/: [0-9]+ frames$/, "", name); sub(/^ +/, "", name) }
       /frame work/ { for (i = 1; i <= NF; ++i) if ($i == "p99") print label name "\t" $(i + 1) }' "$1"
}
"$B/lists/bench_list_fling" >"$out/lists.txt" 2>&1
"$B/games/bench_games" >"$out/games.txt" 2>&1
"$B/photo/bench_photo" >"$out/photo.txt" 2>&1
lp99=$(sed -n 's/.*frame work.*p99 \([0-9.]*\) ms.*/\1/p' "$out/lists.txt" | head -1)
row "frame work p99, ms: list fling" "$lp99" "4" "$(ratio "$lp99" 4)" "goal <= 1.00"
while IFS=$'\t' read -r name p99; do
  row "frame work p99, ms: $name" "$p99" "4" "$(ratio "$p99" 4)" "goal <= 1.00"
done < <(frames "$out/games.txt" "game "; frames "$out/photo.txt" "")

# The start online against the shipped content, against the offline start; a publication.
"$B/content/bench_content_start" --runs 15 >"$out/content.txt" 2>&1
on_ms=$(awk '/^online / { print $2 }' "$out/content.txt")
off_ms=$(awk '/^offline / { print $2 }' "$out/content.txt")
row "home screen online with the shipped content, ms" "$on_ms" "$off_ms" "$(ratio "$on_ms" "$off_ms")" \
  "anchor: offline; goal <= offline + 60 ms"
if grep -q '(as it should)' "$out/content.txt" && grep -q 'game_cy.xml holds the change' "$out/content.txt"; then
  fetched="2 of 2"
else
  fetched="wrong"
fi
row "after publishing one catalogue, next start fetches" "$fetched" "-" "-" "goal: the version list and that catalogue, stored"

# Video start against its goals.
"$B/video/bench_video_start" >"$out/video.txt" 2>&1
while IFS=$'\t' read -r name median goal; do
  row "video first picture, median ms: $name" "$median" "$goal" "$(ratio "$median" "$goal")" "goal <= 1.00 (every run in the raw output)"
done < <(sed -n 's/^\(.*[^ ]\) *first picture: median *\([0-9]*\) ms.*(goal \([0-9]*\) ms.*/\1\t\2\t\3/p' "$out/video.txt")

# Photo export against cjpeg.
"$B/photo/bench_photo_export" >"$out/export.txt" 2>&1
ours=$(sed -n 's/.*export (render and encode): \([0-9.]*\) ms.*/\1/p' "$out/export.txt")
theirs=$(sed -n 's/.*cjpeg -quality 100: \([0-9.]*\) ms.*/\1/p' "$out/export.txt")
row "photo export (render + JPEG q100), ms" "$ours" "$theirs" "$(ratio "$ours" "$theirs")" "anchor: cjpeg -quality 100; goal <= 1.30"

# The server against nginx; slow clients; memory over a minute.
if command -v nginx >/dev/null && command -v wrk >/dev/null; then
  bash bench/server/bench_server.sh "$BUILD/server/pib-content-server" >"$out/server.txt" 2>&1
  nginx_rps=$(awk '/^nginx: catalogue/ { print $3 }' "$out/server.txt")
  ours_rps=$(awk '/^ours: catalogue/ { print $3 }' "$out/server.txt")
  row "server catalogue GETs, 64 connections, req/s" "$ours_rps" "$nginx_rps" "$(ratio "$ours_rps" "$nginx_rps")" "anchor: nginx; goal >= 0.90"
  slow_max=$(sed -n 's/^normal request meanwhile: .*max \([0-9.]*\) ms.*/\1/p' "$out/server.txt")
  row "normal request under 1,000 slow clients, ms" "${slow_max:-none}" "100" "$(ratio "${slow_max:-0}" 100)" "worst of the trial; goal <= 1.00"
  read -r warm end < <(sed -n 's/^resident: [0-9]* KiB at start, \([0-9]*\) KiB after 1 s of load, \([0-9]*\) KiB.*/\1 \2/p' "$out/server.txt")
  row "server resident after 60 s of load, KiB" "${end:-}" "${warm:-}" "$(ratio "${end:-0}" "${warm:-0}")" "anchor: after 1 s of load"
else
  row "server requests/s against nginx" "-" "-" "-" "skipped: no nginx or wrk (tools/install-deps.sh --bench)"
fi

# Several servers on one PostgreSQL behind nginx; SQLite against PostgreSQL; nginx in front.
if command -v nginx >/dev/null && command -v wrk >/dev/null; then
  bash bench/server/bench_scale.sh "$BUILD" >"$out/scale.txt" 2>&1
  scale() { awk -v n="$1" -v what="$2" '$1 == "scale:" && $2 == n { for (i = 1; i <= NF; ++i) if ($i == what) { v = $(i + 1); sub(/\/s,?$/, "", v); print v } }' "$out/scale.txt"; }
  for n in 2 4; do
    row "analytics hits/s via nginx, $n servers against 1 (PostgreSQL)" "$(scale "$n" hits)" "$(scale 1 hits)" \
      "$(ratio "$(scale "$n" hits)" "$(scale 1 hits)")" "goal >= $([ "$n" = 4 ] && echo 3.00 || echo 1.50) while the cores allow"
  done
  row "sign-in checks/s via nginx, 4 servers against 1" "$(scale 4 checks)" "$(scale 1 checks)" \
    "$(ratio "$(scale 4 checks)" "$(scale 1 checks)")" "goal >= 3.00 while the cores allow"
  read -r held1 held4 < <(sed -n 's/^held: 1 server: hits \([0-9]*\)\/s; 4 servers: hits \([0-9]*\)\/s/\1 \2/p' "$out/scale.txt")
  row "analytics hits/s, 4 servers of 8 connections against 1" "${held4:-}" "${held1:-}" \
    "$(ratio "${held4:-0}" "${held1:-0}")" "goal >= 3.00 (the servers' own scaling)"
  read -r sq pg < <(sed -n 's/^engines: sqlite \([0-9]*\)\/s, postgresql \([0-9]*\)\/s/\1 \2/p' "$out/scale.txt")
  row "analytics hits/s, one server: SQLite against PostgreSQL" "${sq:-}" "${pg:-}" "$(ratio "${sq:-0}" "${pg:-0}")" "anchor: PostgreSQL"
  read -r front alone < <(sed -n 's/^static: front \([0-9]*\)\/s, alone \([0-9]*\)\/s/\1 \2/p' "$out/scale.txt")
  row "catalogue GETs/s, nginx in front against nginx alone" "${front:-}" "${alone:-}" "$(ratio "${front:-0}" "${alone:-0}")" "goal >= 0.95"
else
  row "several servers behind nginx" "-" "-" "-" "skipped: no nginx or wrk (tools/install-deps.sh --bench)"
fi

printf '\n%-60s %10s %10s %6s   %s\n' "figure" "value" "anchor" "ratio" "goal"
printf '%s\n' "${rows[@]}"
echo "raw outputs: $out"
