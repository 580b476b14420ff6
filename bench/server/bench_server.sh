#!/usr/bin/env bash
# Load benchmark of the reference content server over loopback with wrk:
# requests per second on kept-alive connections for a catalogue, posted
# screen views and the first page of views (the store full from the posts:
# 100 hits a page, or all of them from a server without pages), then one
# connection alone
# (where a reply held back until the client's delayed acknowledgement
# shows as ~40 ms per request).
#
# usage: bench/server/bench_server.sh [SERVER_BINARY] [SECONDS]
#   SERVER_BINARY  default build/server/pib-content-server
#   SECONDS        length of each run (default 5)
# Environment: CONNECTIONS (default 10), THREADS (default 2).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
server="${1:-$root/build/server/pib-content-server}"
seconds="${2:-5}"
connections="${CONNECTIONS:-10}"
threads="${THREADS:-2}"

command -v wrk >/dev/null || { echo "bench_server: wrk is missing (tools/install-deps.sh installs it)" >&2; exit 1; }
[ -x "$server" ] || { echo "bench_server: no server at $server (build it first)" >&2; exit 1; }

work="$(mktemp -d)"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The request log goes to a file, as a deployed server's stdout would.
"$server" --port 0 --content "$root/data" >"$work/log" 2>"$work/errors" &
pid=$!
port=""
for _ in $(seq 100); do
  port="$(sed -n '1s|^listening on http://127\.0\.0\.1:\([0-9]*\)/$|\1|p' "$work/log")"
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || { echo "bench_server: the server did not start" >&2; cat "$work/errors" >&2; exit 1; }
base="http://127.0.0.1:$port"

cat >"$work/post.lua" <<'LUA'
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
wrk.body = "v=screen_songs&tid=PIB-LOCAL-1&t=1700000000000"
LUA

# Prints "NAME  REQUESTS/S  AVERAGE LATENCY" from one wrk run.
run() {
  local name="$1" c="$2" t="$3"
  shift 3
  local out
  out="$(wrk -t"$t" -c"$c" -d"${seconds}s" --latency "$@")"
  local rps latency errors
  rps="$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")"
  latency="$(awk '$1 == "Latency" {print $2; exit}' <<<"$out")"
  errors="$(awk '/Non-2xx|Socket errors/ {print}' <<<"$out" | tr -s ' ' | tr '\n' ';')"
  printf '%-34s %12s req/s   avg latency %-10s %s\n' "$name" "$rps" "$latency" "$errors"
}

echo "server: $server ($connections connections, $threads threads, ${seconds}s per run)"
run "catalogue xml/en-vod.xml" "$connections" "$threads" "$base/xml/en-vod.xml"
run "post a screen view" "$connections" "$threads" -s "$work/post.lua" "$base/analytics/collect"
run "views, first page (of all kept)" "$connections" "$threads" "$base/analytics/views"
run "catalogue, one connection" 1 1 "$base/xml/en-vod.xml"
