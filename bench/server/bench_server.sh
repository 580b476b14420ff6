#!/usr/bin/env bash
# Load benchmark of the reference content server over loopback with wrk.
#
#  1. requests per second on kept-alive connections for a catalogue, posted
#     screen views and the first page of views (the store full from the
#     posts: 100 hits a page), then one connection alone (where a reply held
#     back until the client's delayed acknowledgement shows as ~40 ms per
#     request);
#  2. the catalogue from nginx serving the same folder in the same run, and
#     the ratio of the two;
#  3. slow clients: SLOW_CLIENTS connections that each send one header byte
#     every two seconds, and the latency of normal requests meanwhile;
#  4. memory: the server's resident size before and after MEMORY_SECONDS of
#     catalogue GETs, misses and ranges.
#
# usage: bench/server/bench_server.sh [SERVER_BINARY] [SECONDS]
#   SERVER_BINARY  default build/server/pib-content-server
#   SECONDS        length of each wrk run of 1 and 2 (default 5)
# Environment: CONNECTIONS (default 64), THREADS (wrk's, default 4),
#   SLOW_CLIENTS (default 1000), SLOW_SECONDS (default 30),
#   MEMORY_SECONDS (default 60), PARTS (default "routes nginx slow memory").
# Needs wrk and nginx: tools/install-deps.sh --bench. nginx runs as this
# user from a temporary prefix; nothing outside it is touched.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
here="$root/bench/server"
server="${1:-$root/build/server/pib-content-server}"
seconds="${2:-5}"
connections="${CONNECTIONS:-64}"
threads="${THREADS:-4}"
slow_clients="${SLOW_CLIENTS:-1000}"
slow_seconds="${SLOW_SECONDS:-30}"
memory_seconds="${MEMORY_SECONDS:-60}"
parts="${PARTS:-routes nginx slow memory}"
content="$root/data"
catalogue="xml/en-vod.xml"

command -v wrk >/dev/null || { echo "bench_server: wrk is missing (tools/install-deps.sh --bench)" >&2; exit 1; }
nginx="$(command -v nginx || echo /usr/sbin/nginx)"
if [[ " $parts " == *" nginx "* ]] && [ ! -x "$nginx" ]; then
  echo "bench_server: nginx is missing (tools/install-deps.sh --bench)" >&2
  exit 1
fi
[ -x "$server" ] || { echo "bench_server: no server at $server (build it first)" >&2; exit 1; }

work="$(mktemp -d)"
pid=""
nginx_pid=""
stop_server() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  pid=""
}
cleanup() {
  stop_server
  if [ -n "$nginx_pid" ]; then kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Starts the server on a free port; sets pid and base. The request log goes
# to a file, as a deployed server's stdout would.
start_server() {
  "$server" --port 0 --content "$content" --state-dir "$work/state" "$@" >"$work/log" 2>"$work/errors" &
  pid=$!
  local port=""
  for _ in $(seq 100); do
    port="$(sed -n '1s|^listening on http://127\.0\.0\.1:\([0-9]*\)/$|\1|p' "$work/log")"
    [ -n "$port" ] && break
    sleep 0.05
  done
  [ -n "$port" ] || { echo "bench_server: the server did not start" >&2; cat "$work/errors" >&2; exit 1; }
  base="http://127.0.0.1:$port"
}

# A loopback port nothing listens on.
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
peak_kib() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status"; }

# Prints "NAME  REQUESTS/S  AVERAGE LATENCY  ERRORS" from one wrk run and
# leaves the rate in $rps.
run() {
  local name="$1" c="$2" t="$3"
  shift 3
  local out latency errors
  out="$(wrk -t"$t" -c"$c" -d"${seconds}s" --latency "$@")"
  rps="$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")"
  latency="$(awk '$1 == "Latency" {print $2; exit}' <<<"$out")"
  errors="$(awk '/Non-2xx|Socket errors/ {print}' <<<"$out" | tr -s ' ' | tr '\n' ';')"
  printf '%-34s %12s req/s   avg latency %-10s %s\n' "$name" "$rps" "$latency" "${errors:-no errors}"
}

echo "server: $server ($connections connections, $threads wrk threads, ${seconds}s per run, $(nproc) cores)"

if [[ " $parts " == *" routes "* ]]; then
  echo "== routes"
  start_server
  cat >"$work/post.lua" <<'LUA'
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
wrk.body = "v=screen_songs&tid=PIB-LOCAL-1&t=1700000000000"
LUA
  run "catalogue $catalogue" "$connections" "$threads" "$base/$catalogue"
  run "post a screen view" "$connections" "$threads" -s "$work/post.lua" "$base/analytics/collect"
  run "views, first page" "$connections" "$threads" "$base/analytics/views"
  run "catalogue, one connection" 1 1 "$base/$catalogue"
  stop_server
fi

if [[ " $parts " == *" nginx "* ]]; then
  echo "== against nginx, the same folder"
  nginx_port="$(free_port)"
  mkdir -p "$work/nginx/logs"
  # As nginx is usually run: a worker a core, sendfile, an access log.
  cat >"$work/nginx/nginx.conf" <<CONF
worker_processes auto;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log;
events { worker_connections 4096; }
http {
  types { application/xml xml; image/jpeg jpg; image/png png; video/mp4 mp4; }
  default_type application/octet-stream;
  access_log $work/nginx/logs/access.log;
  sendfile on;
  tcp_nopush on;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    root $content;
  }
}
CONF
  "$nginx" -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/logs/error.log" &
  nginx_pid=$!
  for _ in $(seq 100); do
    python3 -c "import socket; socket.create_connection((\"127.0.0.1\", $nginx_port), 1).close()" 2>/dev/null && break
    sleep 0.05
  done
  start_server
  run "nginx: catalogue" "$connections" "$threads" "http://127.0.0.1:$nginx_port/$catalogue"
  nginx_rps="$rps"
  run "ours: catalogue" "$connections" "$threads" "$base/$catalogue"
  ours_rps="$rps"
  awk -v a="$ours_rps" -v b="$nginx_rps" 'BEGIN { printf "ratio ours / nginx: %.2f\n", a / b }'
  stop_server
  kill "$nginx_pid" 2>/dev/null || true
  wait "$nginx_pid" 2>/dev/null || true
  nginx_pid=""
fi

if [[ " $parts " == *" slow "* ]]; then
  echo "== slow clients"
  start_server
  python3 "$here/slow_clients.py" "${base##*:}" --count "$slow_clients" --seconds "$slow_seconds" \
    --target "/$catalogue"
  echo "server resident after the trial: $(rss_kib "$pid") KiB"
  stop_server
fi

if [[ " $parts " == *" memory "* ]]; then
  echo "== memory over ${memory_seconds}s of load"
  start_server
  # Catalogues, a miss and a range in turn.
  cat >"$work/mix.lua" <<'LUA'
local paths = {"/xml/en-vod.xml", "/xml/cy-vod.xml", "/xml/missing.xml", "/xml/story_en.xml"}
local i = 0
request = function()
  i = i + 1
  local headers = {}
  if i % 4 == 0 then headers["Range"] = "bytes=100-999" end
  return wrk.format("GET", paths[i % #paths + 1], headers)
end
LUA
  start_rss="$(rss_kib "$pid")"
  wrk -t"$threads" -c"$connections" -d1s -s "$work/mix.lua" "$base/" >/dev/null
  warm_rss="$(rss_kib "$pid")"
  # The resident size every tenth of the run, while it runs.
  (
    for _ in $(seq 10); do
      sleep "$(awk -v s="$memory_seconds" 'BEGIN { print s / 10 }')"
      printf '%s ' "$(rss_kib "$pid")"
    done
  ) >"$work/rss" &
  sampler=$!
  seconds="$memory_seconds" run "mixed GETs (a quarter 404)" "$connections" "$threads" -s "$work/mix.lua" "$base/"
  wait "$sampler" || true
  end_rss="$(rss_kib "$pid")"
  echo "resident: $start_rss KiB at start, $warm_rss KiB after 1 s of load," \
    "$end_rss KiB after ${memory_seconds}s more; peak $(peak_kib "$pid") KiB"
  echo "resident during the run (KiB, every $((memory_seconds / 10))s): $(cat "$work/rss")"
  stop_server
fi
