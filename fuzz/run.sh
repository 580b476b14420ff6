#!/usr/bin/env bash
# Runs the libFuzzer targets: builds them with clang (PIB_FUZZ=ON) in their own build folder,
# then runs each for N inputs over its seeds, several targets at once.
#
#   fuzz/run.sh [--runs N] [--chunk N] [--jobs J] [--build-dir DIR] [--no-build] [TARGET[:P]...]
#
# --runs N      inputs per target (default 20000; the long run: --runs 1000000)
# --chunk N     inputs per libFuzzer process (default 2000000): a long run is several processes
#               one after another on the same corpus, so memory that ASan keeps does not pile up
# --jobs J      processes at the same time (default 3; the build itself runs 3 jobs)
# --build-dir   default build-fuzz-clang/ in the repository
# TARGET[:P]    e.g. catalogue updater:2 (default: all); P processes share the target's runs
#               and its corpus
#
# New inputs a run finds go to DIR/fuzz-work/TARGET/corpus (the seeds in fuzz/corpus/ are only
# read); crashes to DIR/fuzz-work/TARGET/artifacts/, logs to DIR/fuzz-work/TARGET/log-K.txt.
# Exits non-zero when any target crashed or reported a fault.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(dirname "$here")"
runs=20000
chunk=2000000
jobs=3
build="$repo/build-fuzz-clang"
do_build=1
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --chunk) chunk="$2"; shift 2 ;;
    --build-dir) build="$2"; shift 2 ;;
    --no-build) do_build=0; shift ;;
    -h|--help) sed -n '2,15p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "run.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
# The markup targets: a dictionary of their tokens, and their whole length from the first run
# on (libFuzzer would otherwise raise the length slowly, and the repeats that grow a document
# to its caps could not reach them).
flags() {
  case "$1" in
    catalogue|updater|versions|description) echo "-dict=$here/xml.dict -len_control=0" ;;
    credentials) echo "-dict=$here/xml.dict" ;;
  esac
}

if [ "$do_build" -eq 1 ]; then
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -G Ninja -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPIB_FUZZ=ON >/dev/null
  fi
  # Several people share the machine's memory: a lean build.
  cmake --build "$build" --target fuzz -j 3
fi

# The targets and the longest input of each (the most the app or server takes of what it
# parses), as the build lists them.
table="$build/fuzz/targets.txt"
[ -f "$table" ] || { echo "run.sh: no $table (build with PIB_FUZZ=ON first)" >&2; exit 2; }
max_len() { awk -v t="$1" '$1 == t { print $2 }' "$table"; }
if [ ${#targets[@]} -eq 0 ]; then
  read -r -a targets <<<"$(awk '{ printf "%s ", $1 }' "$table")"
fi

# Scratch folders of the targets in memory where there is room.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
# One frame of allocation stack: deeper ones, unwound through Qt (built without frame pointers),
# are garbage that fills ASan's stack store until every allocation crawls. Run a crashing input
# again with the defaults for whole allocation stacks.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:quarantine_size_mb=64:malloc_context_size=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# run_one TARGET K P: the K-th of P processes of TARGET, runs/P inputs (rounded up).
run_one() {
  local t="$1" k="$2" p="$3" work="$build/fuzz-work/$1"
  local log="$work/log-$k.txt"
  mkdir -p "$work/corpus" "$work/artifacts"
  : >"$log"
  local start=$SECONDS status=0 executed=0 left=$(( (runs + p - 1) / p )) part n
  while [ "$left" -gt 0 ] && [ "$status" -eq 0 ]; do
    part=$(( left < chunk ? left : chunk ))
    # shellcheck disable=SC2046
    "$build/fuzz/fuzz_$t" -runs="$part" -max_len="$(max_len "$t")" $(flags "$t") -timeout=20 -rss_limit_mb=3072 \
      -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" "$here/corpus/$t" \
      >>"$log" 2>&1 || status=$?
    n=$(grep -E 'stat::number_of_executed_units' "$log" | awk '{print $2}' | tail -1)
    executed=$(( executed + ${n:-0} ))
    left=$(( left - part ))
  done
  local name="$t"
  [ "$p" -gt 1 ] && name="$t ($k of $p)"
  if [ "$status" -eq 0 ]; then
    echo "$name: ok, $executed runs in $((SECONDS - start)) s, corpus $(ls "$work/corpus" | wc -l) files"
  else
    echo "$name: FAILED (exit $status) after $executed runs, $((SECONDS - start)) s; see $log and $work/artifacts/"
    grep -E 'ERROR|fuzz check failed|SUMMARY|deadly signal' "$log" | head -5 | sed 's/^/  /'
  fi
  return "$status"
}
export -f run_one max_len flags
export build here runs chunk table

for item in "${targets[@]}"; do
  t="${item%%:*}"
  p=1
  [ "$item" != "$t" ] && p="${item#*:}"
  [ -x "$build/fuzz/fuzz_$t" ] || { echo "run.sh: no target $t" >&2; exit 2; }
  for k in $(seq 1 "$p"); do echo "$t $k $p"; done
done | xargs -P "$jobs" -L 1 bash -c 'run_one "$@"' _
