#!/usr/bin/env bash
# Every benchmark of the product in one run, each figure printed beside its goal, and at the end
# the figures that miss theirs.
#
#   bench/run.sh [build dir]     (default build/; builds the benchmarks first)
#
# Anchors: a bare Qt Quick window (start-up, memory), the memory after the first visit of every
# screen (growth over the switches), one frame at 60 Hz (the UI thread's longest step), the frame
# budget of 4 ms (list fling, games, sticker drags), the start goals (video), libjpeg-turbo's
# cjpeg (photo export) and nginx (the server). The start-up is timed on two cores (taskset -c
# 0,1) and on all; the UI thread's steps are watched offscreen and, where xvfb-run is installed,
# under Xvfb with OpenGL. A figure whose tool is missing (valgrind, nginx, wrk:
# tools/install-deps.sh --bench; xvfb-run) is skipped with a line saying so. The raw outputs
# stay in the folder it names at the end.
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
missed=()
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
# row FIGURE VALUE ANCHOR RATIO GOAL [OP LIMIT [OF]]: a figure with its goal; with OP (<= or >=)
# and LIMIT, the ratio (or, OF=value, the value) is held to it and the row says met or MISSED.
row() {
  local verdict=""
  if [ $# -ge 7 ]; then
    local x="$4"
    [ "${8:-ratio}" = value ] && x="$2"
    verdict=$(awk -v x="$x" -v op="$6" -v l="$7" 'BEGIN {
      if (x == "" || x == "-" || x == "none") { print "MISSED (no figure)"; exit }
      ok = op == "<=" ? x + 0 <= l + 0 : x + 0 >= l + 0; print ok ? "met" : "MISSED" }')
    [ "${verdict%% *}" = MISSED ] && missed+=("$1")
  fi
  rows+=("$(printf '%-74s %10s %10s %6s   %-52s %s' "$1" "${2:--}" "${3:--}" "$4" "$5" "$verdict")")
}
load() { cut -d' ' -f1-3 /proc/loadavg; }

echo "running the benchmarks on $(nproc --all) cores, load average $(load) (raw outputs in $out) ..."
load_start=$(load)

# Start-up, memory and the UI thread's steps. All cores: also the memory 3 s in, the stalls of
# the start (offline and online) and of 10 rounds of 12 switches after the first visit of every
# screen. Two cores: the start-up alone.
"$B/startup/bench_startup" --runs 15 --settled 3 --stalls 3 --online 3 --rounds 10 >"$out/startup.txt" 2>&1
"$B/startup/bench_startup" --cores 0,1 --runs 15 --settled 3 --stalls 0 --online 0 --rounds 0 >"$out/startup-2cores.txt" 2>&1
for f in startup startup-2cores; do
  where=$([ "$f" = startup ] && echo "all cores" || echo "2 cores")
  bare_ms=$(awk '/^bare window/ { print $3 }' "$out/$f.txt")
  app_ms=$(awk '/^pibapp  / { print $2 }' "$out/$f.txt")
  splash_ms=$(awk '/^pibapp splash/ { print $3 }' "$out/$f.txt")
  row "start-up to the splash's first frame, ms ($where)" "$splash_ms" "$bare_ms" "$(ratio "$splash_ms" "$bare_ms")" "anchor: bare window"
  row "start-up to the finished home screen (banner drawn), ms ($where)" "$app_ms" "$bare_ms" "$(ratio "$app_ms" "$bare_ms")" \
    "anchor: bare window; goal <= 1.50" "<=" 1.50
  read -r bare_kib app_kib < <(sed -n 's/^settled memory .*: bare window \([0-9]*\) KiB, pibapp \([0-9]*\) KiB.*/\1 \2/p' "$out/$f.txt")
  row "resident memory 3 s after the start, KiB ($where)" "${app_kib:-}" "${bare_kib:-}" "$(ratio "${app_kib:-0}" "${bare_kib:-0}")" \
    "anchor: bare window; goal <= 1.50" "<=" 1.50
done
bare_kib=$(awk '/^bare window/ { print $NF }' "$out/startup.txt")
app_kib=$(awk '/^pibapp  / { print $NF }' "$out/startup.txt")
row "peak memory at the home screen, KiB" "$app_kib" "$bare_kib" "$(ratio "$app_kib" "$bare_kib")" "anchor: bare window"
first=$(awk '/^round  1 / { print $3 }' "$out/startup.txt")
last=$(awk '/^round / { v = $3 } END { print v }' "$out/startup.txt")
switches=$(awk '/^round / { n = $2 } END { print (n - 1) * 12 }' "$out/startup.txt")
row "resident memory after $switches more switches (the song plays), KiB" "$last" "$first" "$(ratio "$last" "$first")" \
  "anchor: after every screen once; goal <= 1.03" "<=" 1.03
# stalls FILE PLATFORM: a row for each "longest UI-thread step" line.
stalls() {
  while IFS=$'\t' read -r what worst; do
    row "longest UI-thread step, ms: ${what} ($2)" "$worst" "16.7" "$(ratio "$worst" 16.7)" "worst of the runs; goal <= 1.00 (one frame)" "<=" 1.00
  done < <(sed -n 's/^longest UI-thread step, \(.*\), worst of [0-9]*: \([0-9.]*\) ms.*/\1\t\2/p' "$1" |
           sed 's/online start storing [0-9]* newer catalogues (a 1.5 MB video list among them), first frame to home screen/online start with its stores/; s/start-up, //')
}
stalls "$out/startup.txt" offscreen
if command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1280x1024x24" env -u QT_QUICK_BACKEND QT_QPA_PLATFORM=xcb \
    "$B/startup/bench_startup" --runs 0 --settled 0 --stalls 3 --online 3 --rounds 2 >"$out/startup-xvfb.txt" 2>&1
  stalls "$out/startup-xvfb.txt" "Xvfb, OpenGL"
else
  row "longest UI-thread steps under Xvfb" "-" "-" "-" "skipped: no xvfb-run"
fi
if command -v valgrind >/dev/null; then
  bench/startup/count_instructions.sh "$BUILD" >"$out/instructions.txt" 2>&1
  for threads in "all threads" "UI thread"; do
    read -r bi ai < <(sed -n "s/.*$threads: *bare window \([0-9.]*\) M, pibapp \([0-9.]*\) M.*/\1 \2/p" "$out/instructions.txt")
    row "instructions to the finished home screen ($threads), M" "$ai" "$bi" "$(ratio "$ai" "$bi")" "anchor: bare window (load-independent)"
  done
else
  row "instructions to the finished home screen" "-" "-" "-" "skipped: no valgrind"
fi

# Opening the video list: 4,000 songs against 40.
"$B/lists/bench_list_open" >"$out/open.txt" 2>&1
read -r base_ms base_mib < <(awk '$1 == 40 { print $3, $5 }' "$out/open.txt")
read -r big_ms big_mib < <(awk '$1 == 4000 { print $3, $5 }' "$out/open.txt")
row "video list open to its first frame, 4,000 songs against 40, ms" "${big_ms:--}" "${base_ms:--}" "$(ratio "${big_ms:-0}" "${base_ms:-0}")" \
  "anchor: 40 songs; goal <= 1.20" "<=" 1.20
grow=$(awk -v a="${big_mib:-0}" -v b="${base_mib:-0}" 'BEGIN { printf "%+.1f", a - b }')
row "video list resident after opening, 4,000 songs against 40, MiB" "${big_mib:--}" "${base_mib:--}" "$grow" \
  "the difference; goal <= +10 MiB" "<=" 10

# Frame work, p99 against the 4 ms budget.
frames() { # file, label prefix: every "name: N frames" block's p99
  awk -v label="$2" '/: [0-9]+ frames$/ { name = $0; sub(/: [0-9]+ frames$/, "", name); sub(/^ +/, "", name) }
       /frame work/ { for (i = 1; i <= NF; ++i) if ($i == "p99") print label name "\t" $(i + 1) }' "$1"
}
"$B/lists/bench_list_fling" >"$out/lists.txt" 2>&1
"$B/games/bench_games" >"$out/games.txt" 2>&1
"$B/photo/bench_photo" >"$out/photo.txt" 2>&1
lp99=$(sed -n 's/.*frame work.*p99 \([0-9.]*\) ms.*/\1/p' "$out/lists.txt" | head -1)
row "frame work p99, ms: list fling" "$lp99" "4" "$(ratio "$lp99" 4)" "goal <= 1.00" "<=" 1.00
while IFS=$'\t' read -r name p99; do
  row "frame work p99, ms: $name" "$p99" "4" "$(ratio "$p99" 4)" "goal <= 1.00" "<=" 1.00
done < <(frames "$out/games.txt" "game (real sound layer) "; frames "$out/photo.txt" "")

# The start online against the shipped content, against the offline start; a publication.
"$B/content/bench_content_start" --runs 15 >"$out/content.txt" 2>&1
on_ms=$(awk '/^online  / { print $2; exit }' "$out/content.txt")
off_ms=$(awk '/^offline  / { print $2; exit }' "$out/content.txt")
row "home screen online with the shipped content, ms over offline" "$on_ms" "$off_ms" \
  "$(awk -v a="${on_ms:-0}" -v b="${off_ms:-0}" 'BEGIN { printf "%+d", a - b }')" "anchor: offline; goal <= +60 ms" "<=" 60
if grep -q '(as it should)' "$out/content.txt" && grep -q 'game_cy.xml holds the change' "$out/content.txt"; then
  row "after publishing one catalogue, next start fetches and stores" "2 of 2" "-" "-" "goal: the version list and that catalogue"
else
  row "after publishing one catalogue, next start fetches and stores" "wrong" "-" "-" "goal: the version list and that catalogue"
  missed+=("after publishing one catalogue, next start fetches and stores")
fi

# Video start against its goals, the process's first stream counted.
"$B/video/bench_video_start" >"$out/video.txt" 2>&1
first_ms=$(sed -n 's/^first stream in the process.*: picture \([0-9]*\) ms.*/\1/p' "$out/video.txt")
row "video first picture, ms: the process's first stream (shipped song)" "$first_ms" "300" "$(ratio "${first_ms:-0}" 300)" \
  "goal <= 1.00" "<=" 1.00
while IFS=$'\t' read -r name median worst goal; do
  row "video first picture, median ms: $name" "$median" "$goal" "$(ratio "$median" "$goal")" "goal <= 1.00" "<=" 1.00
  row "video first picture, worst ms: $name" "$worst" "$goal" "$(ratio "$worst" "$goal")" "goal <= 1.00" "<=" 1.00
done < <(sed -n 's/^\(.*[^ ]\) *first picture: median *\([0-9]*\) ms, max *\([0-9]*\) ms.*(goal \([0-9]*\) ms.*/\1\t\2\t\3\t\4/p' "$out/video.txt")

# Photo export against cjpeg; the e-mail path's longest UI-thread step.
"$B/photo/bench_photo_export" >"$out/export.txt" 2>&1
ours=$(sed -n 's/.*export (render and encode): \([0-9.]*\) ms.*/\1/p' "$out/export.txt")
theirs=$(sed -n 's/.*cjpeg -quality 100: \([0-9.]*\) ms.*/\1/p' "$out/export.txt")
row "photo export (render + JPEG q100), ms" "$ours" "$theirs" "$(ratio "$ours" "$theirs")" "anchor: cjpeg -quality 100; goal <= 1.30" "<=" 1.30
mail_ms=$(sed -n 's/.*tap to form (worst of [0-9]*): .* \([0-9.]*\) ms drawn.*/\1/p' "$out/export.txt")
row "longest UI-thread step, e-mail tap to its form, ms" "$mail_ms" "8" "$(ratio "${mail_ms:-0}" 8)" "goal <= 1.00" "<=" 1.00

# The server against nginx (same cores, no access logs, alternating rounds); slow clients;
# memory over a minute.
if command -v nginx >/dev/null && command -v wrk >/dev/null; then
  bash bench/server/bench_server.sh "$BUILD/server/pib-content-server" >"$out/server.txt" 2>&1
  read -r nginx_rps nginx_p50 nginx_p99 < <(awk '/^nginx: catalogue/ { print $3, $6, $9 }' "$out/server.txt")
  read -r ours_rps ours_p50 ours_p99 < <(awk '/^ours: catalogue/ { print $3, $6, $9 }' "$out/server.txt")
  row "server catalogue GETs, 64 connections, req/s" "$ours_rps" "$nginx_rps" "$(ratio "$ours_rps" "$nginx_rps")" \
    "anchor: nginx, same 2 cores; goal >= 0.90" ">=" 0.90
  row "server catalogue GETs, 64 connections, p50 ms" "$ours_p50" "$nginx_p50" "$(ratio "$ours_p50" "$nginx_p50")" "anchor: nginx"
  row "server catalogue GETs, 64 connections, p99 ms" "$ours_p99" "$nginx_p99" "$(ratio "$ours_p99" "$nginx_p99")" \
    "anchor: nginx; goal <= 3.00" "<=" 3.00
  slow_max=$(sed -n 's/^normal request meanwhile: .*max \([0-9.]*\) ms.*/\1/p' "$out/server.txt")
  row "normal request under 1,000 slow clients, ms" "${slow_max:-none}" "100" "$(ratio "${slow_max:-0}" 100)" \
    "worst of the trial; goal <= 1.00" "<=" 1.00
  read -r warm end < <(sed -n 's/^resident: [0-9]* KiB at start, \([0-9]*\) KiB after 1 s of load, \([0-9]*\) KiB.*/\1 \2/p' "$out/server.txt")
  row "server resident after 60 s of load, KiB" "${end:-}" "${warm:-}" "$(ratio "${end:-0}" "${warm:-0}")" "anchor: after 1 s of load"
else
  row "server requests/s against nginx" "-" "-" "-" "skipped: no nginx or wrk (tools/install-deps.sh --bench)"
fi

# Several servers on one PostgreSQL behind nginx; SQLite against PostgreSQL; nginx in front. The
# servers' scaling is judged only where the machine has the cores for 4 servers, nginx, PostgreSQL
# and wrk beside them.
if command -v nginx >/dev/null && command -v wrk >/dev/null; then
  bash bench/server/bench_scale.sh "$BUILD" >"$out/scale.txt" 2>&1
  scale() { awk -v n="$1" -v what="$2" '$1 == "scale:" && $2 == n { for (i = 1; i <= NF; ++i) if ($i == what) { v = $(i + 1); sub(/\/s,?$/, "", v); print v } }' "$out/scale.txt"; }
  judged=()
  [ "$(nproc)" -ge 8 ] && judged=(">=")
  for n in 2 4; do
    goal=$([ "$n" = 4 ] && echo 3.00 || echo 1.50)
    row "analytics hits/s via nginx, $n servers against 1 (PostgreSQL)" "$(scale "$n" hits)" "$(scale 1 hits)" \
      "$(ratio "$(scale "$n" hits)" "$(scale 1 hits)")" "goal >= $goal while the cores allow" ${judged[@]:+"${judged[@]}" "$goal"}
  done
  row "sign-in checks/s via nginx, 4 servers against 1" "$(scale 4 checks)" "$(scale 1 checks)" \
    "$(ratio "$(scale 4 checks)" "$(scale 1 checks)")" "goal >= 3.00 while the cores allow" ${judged[@]:+"${judged[@]}" 3.00}
  read -r held1 held4 < <(sed -n 's/^held: 1 server: hits \([0-9]*\)\/s; 4 servers: hits \([0-9]*\)\/s/\1 \2/p' "$out/scale.txt")
  row "analytics hits/s, 4 servers of 8 connections against 1" "${held4:-}" "${held1:-}" \
    "$(ratio "${held4:-0}" "${held1:-0}")" "goal >= 3.00 (the servers' own scaling)" ${judged[@]:+"${judged[@]}" 3.00}
  read -r sq pg < <(sed -n 's/^engines: sqlite \([0-9]*\)\/s, postgresql \([0-9]*\)\/s/\1 \2/p' "$out/scale.txt")
  row "analytics hits/s, one server: SQLite against PostgreSQL" "${sq:-}" "${pg:-}" "$(ratio "${sq:-0}" "${pg:-0}")" "anchor: PostgreSQL"
  read -r front alone < <(sed -n 's/^static: front \([0-9]*\)\/s, alone \([0-9]*\)\/s/\1 \2/p' "$out/scale.txt")
  row "catalogue GETs/s, nginx in front against nginx alone" "${front:-}" "${alone:-}" \
    "$(ratio "${front:-0}" "${alone:-0}")" "goal >= 0.95" ">=" 0.95
else
  row "several servers behind nginx" "-" "-" "-" "skipped: no nginx or wrk (tools/install-deps.sh --bench)"
fi

printf '\n%d cores; load average %s at the start, %s at the end\n' "$(nproc --all)" "$load_start" "$(load)"
printf '%-74s %10s %10s %6s   %-52s %s\n' "figure" "value" "anchor" "ratio" "goal" ""
printf '%s\n' "${rows[@]}"
if [ ${#missed[@]} -eq 0 ]; then
  echo "every figure with a goal meets it"
else
  echo "${#missed[@]} figures miss their goals:"
  printf '  %s\n' "${missed[@]}"
fi
echo "raw outputs: $out"
