#!/usr/bin/env bash
# Load benchmark of the reference content server over loopback with wrk.
#
#  1. requests per second on kept-alive connections for a catalogue, posted
#     screen views and the first page of views (the store full from the
#     posts: 100 hits a page), then one connection alone (where a reply held
#     back until the client's delayed acknowledgement shows as ~40 ms per
#     request);
#  2. the catalogue from nginx serving the same folder, in ROUNDS rounds that
#     alternate which of the two goes first: requests per second, p50 and
#     p99 latency of each (medians of the rounds) and their ratios;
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
#   MEMORY_SECONDS (default 60), PARTS (default "routes nginx slow memory"),
#   ROUNDS (default 3), SERVER_CORES (default 0,1: both servers are pinned
#   to these, taskset's list), WRK_CORES (default 2-5: the load runs there,
#   so it never takes the servers' turns).
# Neither server writes an access log: ours runs with --no-request-log,
# nginx with access_log off and one worker per server core.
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
rounds="${ROUNDS:-3}"
server_cores="${SERVER_CORES:-0,1}"
wrk_cores="${WRK_CORES:-2-5}"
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

# Starts the server on a free port, on the server cores, without its
# request log; sets pid and base.
start_server() {
  taskset -c "$server_cores" "$server" --port 0 --content "$content" --state-dir "$work/state" \
    --no-request-log "$@" >"$work/log" 2>"$work/errors" &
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

# wrk's latency ("170.00us", "1.20ms", "2.00s") in milliseconds.
in_ms() {
  awk -v v="$1" 'BEGIN { n = v + 0; if (v ~ /us$/) n /= 1000; else if (v ~ /[0-9]s$/ && v !~ /ms$/) n *= 1000
                         printf "%.3f", n }'
}

# Prints "NAME  REQUESTS/S  P50  P99  ERRORS" from one wrk run (on the wrk
# cores) and leaves the rate in $rps and the percentiles, in ms, in $p50
# and $p99.
run() {
  local name="$1" c="$2" t="$3"
  shift 3
  local out errors
  out="$(taskset -c "$wrk_cores" wrk -t"$t" -c"$c" -d"${seconds}s" --latency "$@")"
  rps="$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")"
  p50="$(in_ms "$(awk '$1 == "50%" {print $2; exit}' <<<"$out")")"
  p99="$(in_ms "$(awk '$1 == "99%" {print $2; exit}' <<<"$out")")"
  errors="$(awk '/Non-2xx|Socket errors/ {print}' <<<"$out" | tr -s ' ' | tr '\n' ';')"
  printf '%-34s %12s req/s   p50 %8s ms   p99 %8s ms   %s\n' "$name" "$rps" "$p50" "$p99" "${errors:-no errors}"
}

median() { tr ' ' '\n' <<<"$*" | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "server: $server ($connections connections, $threads wrk threads, ${seconds}s per run;" \
  "$(nproc --all) cores, servers on $server_cores ($(taskset -c "$server_cores" nproc) cores), wrk on $wrk_cores;" \
  "load average $(cut -d' ' -f1-3 /proc/loadavg))"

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
  echo "== against nginx, the same folder, the same cores, $rounds rounds"
  nginx_port="$(free_port)"
  mkdir -p "$work/nginx/logs"
  # As nginx is usually run, without its access log: a worker a core (of
  # those it may use), sendfile.
  cat >"$work/nginx/nginx.conf" <<CONF
worker_processes $(taskset -c "$server_cores" nproc);
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log;
events { worker_connections 4096; }
http {
  types { application/xml xml; image/jpeg jpg; image/png png; video/mp4 mp4; }
  default_type application/octet-stream;
  access_log off;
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
  taskset -c "$server_cores" "$nginx" -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/logs/error.log" &
  nginx_pid=$!
  for _ in $(seq 100); do
    python3 -c "import socket; socket.create_connection((\"127.0.0.1\", $nginx_port), 1).close()" 2>/dev/null && break
    sleep 0.05
  done
  start_server
  theirs_rps="" theirs_p50="" theirs_p99="" ours_rps="" ours_p50="" ours_p99=""
  nginx_round() {
    run "round $1, nginx: catalogue" "$connections" "$threads" "http://127.0.0.1:$nginx_port/$catalogue"
    theirs_rps+=" $rps" theirs_p50+=" $p50" theirs_p99+=" $p99"
  }
  ours_round() {
    run "round $1, ours: catalogue" "$connections" "$threads" "$base/$catalogue"
    ours_rps+=" $rps" ours_p50+=" $p50" ours_p99+=" $p99"
  }
  for r in $(seq "$rounds"); do
    if ((r % 2)); then nginx_round "$r"; ours_round "$r"; else ours_round "$r"; nginx_round "$r"; fi
  done
  nginx_rps="$(median $theirs_rps)" nginx_p50="$(median $theirs_p50)" nginx_p99="$(median $theirs_p99)"
  our_rps="$(median $ours_rps)" our_p50="$(median $ours_p50)" our_p99="$(median $ours_p99)"
  printf '%-34s %12s req/s   p50 %8s ms   p99 %8s ms   (medians of %d rounds)\n' \
    "nginx: catalogue" "$nginx_rps" "$nginx_p50" "$nginx_p99" "$rounds"
  printf '%-34s %12s req/s   p50 %8s ms   p99 %8s ms   (medians of %d rounds)\n' \
    "ours: catalogue" "$our_rps" "$our_p50" "$our_p99" "$rounds"
  awk -v a="$our_rps" -v b="$nginx_rps" -v c="$our_p99" -v d="$nginx_p99" 'BEGIN {
    rate = a / b; tail = c / d
    printf "ratio ours / nginx: req/s %.2f (goal >= 0.90: %s), p99 %.2f (goal <= 3.00: %s)\n", rate,
      (rate >= 0.9 ? "met" : "MISSED"), tail, (tail <= 3 ? "met" : "MISSED") }'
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
  taskset -c "$wrk_cores" wrk -t"$threads" -c"$connections" -d1s -s "$work/mix.lua" "$base/" >/dev/null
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
