#!/usr/bin/env bash
# The service beyond one machine, measured on this one with wrk: nginx from
# the shipped configuration (deploy/nginx.conf) in front of 1, 2 and 4
# pib-content-server processes sharing one PostgreSQL (a throw-away cluster,
# default durability: every commit flushed).
#
#  1. analytics hits (POST /analytics/collect) and sign-in checks (a wrong
#     password, so an argon2id hash each) per second through nginx with 1, 2
#     and 4 servers; the goal is 4 servers at 3 times one or more, while the
#     machine has the cores (wrk, nginx and PostgreSQL take some too);
#     the same hits once more with each server held to 8 store connections
#     (3 threads of store work), where one server alone no longer reaches
#     what the one PostgreSQL can take: how the servers themselves scale;
#  2. one server's analytics hits per second with its state in SQLite
#     against the same in PostgreSQL;
#  3. static catalogue GETs through nginx in front (the shipped
#     configuration) against nginx alone serving the same folder; goal 0.95
#     or more.
#
# usage: bench/server/bench_scale.sh [BUILD_DIR] [SECONDS]
#   BUILD_DIR  default build/
#   SECONDS    length of each wrk run (default 5)
# Environment: CONNECTIONS (wrk's for hits and GETs, default 64),
#   LOGIN_CONNECTIONS (for sign-ins, default 24: fewer than one server's
#   hashing threads and queue hold, so every check is hashed), THREADS (wrk's,
#   default 4), SERVERS (default "1 2 4"), PG_SETTINGS (more "-c name=value"
#   for PostgreSQL, e.g. "-c synchronous_commit=off" to see the servers'
#   own ceiling past the disk's flushes), SERVER_ARGS (more options for
#   every server, e.g. "--database-connections 8").
# Needs wrk, nginx and PostgreSQL: tools/install-deps.sh --bench. Everything
# runs from a temporary folder; nothing outside it is touched.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# shellcheck source=deploy/pg-cluster.sh
source "$root/deploy/pg-cluster.sh"
build="${1:-$root/build}"
seconds="${2:-5}"
connections="${CONNECTIONS:-64}"
login_connections="${LOGIN_CONNECTIONS:-24}"
threads="${THREADS:-4}"
counts="${SERVERS:-1 2 4}"
server="$build/server/pib-content-server"
catalogue="xml/en-vod.xml"

command -v wrk >/dev/null || { echo "bench_scale: wrk is missing (tools/install-deps.sh --bench)" >&2; exit 1; }
nginx="$(command -v nginx || echo /usr/sbin/nginx)"
[ -x "$nginx" ] || { echo "bench_scale: nginx is missing (tools/install-deps.sh --bench)" >&2; exit 1; }
[ -x "$server" ] || { echo "bench_scale: no server at $server (build it first)" >&2; exit 1; }
[ -n "$(pg_cluster_bin)" ] || { echo "bench_scale: PostgreSQL is missing (tools/install-deps.sh)" >&2; exit 1; }

work="$(mktemp -d /tmp/pib-bench-scale.XXXXXX)"
chmod 755 "$work"
pids=()
nginx_pid=""
stop_servers() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  pids=()
}
stop_nginx() {
  if [ -n "$nginx_pid" ]; then kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi
  nginx_pid=""
}
cleanup() {
  set +e
  stop_nginx
  stop_servers
  pg_cluster_stop "$work/pg"
  rm -rf "$work"
}
trap cleanup EXIT

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Starts a server; its port in $port. Arguments after the name go to it.
start_server() {
  local name="$1"
  shift
  "$server" --host 127.0.0.1 --port 0 --content "$root/data" --state-dir "$work/$name" \
    --trusted-proxy 127.0.0.1 --login-attempts 1000 --mail-rate 100000 ${SERVER_ARGS:-} "$@" \
    >"$work/$name.log" 2>"$work/$name.err" &
  pids+=($!)
  port=""
  for _ in $(seq 200); do
    port="$(sed -n '1s|^listening on http://127\.0\.0\.1:\([0-9]*\)/$|\1|p' "$work/$name.log" 2>/dev/null)"
    [ -n "$port" ] && return 0
    sleep 0.05
  done
  echo "bench_scale: a server did not start" >&2
  cat "$work/$name.err" >&2
  exit 1
}

# nginx on $nginx_port with a config of its own: "front" (the shipped one, to
# the given server ports) or "alone" (a plain static server of data/).
start_nginx() {
  local kind="$1"
  shift
  local dir="$work/nginx-$kind"
  mkdir -p "$dir/temp"
  [ "$(id -u)" -eq 0 ] && chown -R 65534:65534 "$dir/temp"
  nginx_port="$(free_port)"
  if [ "$kind" = front ]; then
    local servers=()
    for p in "$@"; do servers+=(--server "127.0.0.1:$p"); done
    "$root/deploy/render-nginx-conf.sh" --listen "127.0.0.1:$nginx_port" --root "$root/data" \
      --temp "$dir/temp" "${servers[@]}" >"$dir/site.conf"
  else
    cat >"$dir/site.conf" <<CONF
server {
  listen 127.0.0.1:$nginx_port;
  root $root/data;
  client_body_temp_path $dir/temp/body;
  proxy_temp_path $dir/temp/proxy;
  location / { sendfile on; tcp_nopush on; }
}
CONF
  fi
  {
    [ "$(id -u)" -eq 0 ] && echo "user nobody nogroup;"
    cat <<CONF
daemon off;
worker_processes auto;
pid $dir/nginx.pid;
error_log $dir/error.log;
events { worker_connections 4096; }
http {
  include /etc/nginx/mime.types;
  default_type application/octet-stream;
  access_log $dir/access.log;
  include $dir/site.conf;
}
CONF
  } >"$dir/nginx.conf"
  "$nginx" -p "$dir" -c "$dir/nginx.conf" -e "$dir/error.log" &
  nginx_pid=$!
  for _ in $(seq 100); do
    curl -s -o /dev/null "http://127.0.0.1:$nginx_port/$catalogue" && return 0
    sleep 0.05
  done
  echo "bench_scale: nginx did not start" >&2
  cat "$dir/error.log" >&2
  exit 1
}

cat >"$work/hit.lua" <<'LUA'
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
wrk.body = "v=screen_selection_video&tid=PIB-LOCAL-1&t=1700000000000"
LUA
# A new name each time (none held back by its own limit), a wrong password.
cat >"$work/login.lua" <<'LUA'
local n = 0
request = function()
  n = n + 1
  local body = "username=plentyn-" .. math.random(1, 1000000000) .. "-" .. n .. "&password=dyfalu-anghywir"
  return wrk.format("POST", "/community/api/check_credentials.xml",
                    {["Content-Type"] = "application/x-www-form-urlencoded"}, body)
end
LUA

# Runs wrk; prints a line and leaves the rate of 2xx answers in $ok_rps.
run() {
  local name="$1" c="$2"
  shift 2
  local out total bad duration
  out="$(wrk -t"$threads" -c"$c" -d"${seconds}s" "$@")"
  total="$(awk '/requests in/ { print $1 }' <<<"$out")"
  duration="$(awk '/requests in/ { sub(/s,$/, "", $4); print $4 }' <<<"$out")"
  bad="$(awk '/Non-2xx or 3xx responses:/ { print $4 }' <<<"$out")"
  ok_rps="$(awk -v t="$total" -v b="${bad:-0}" -v d="$duration" 'BEGIN { printf "%.0f", (t - b) / d }')"
  printf '%-44s %10s ok/s   (%s answered, %s not 2xx)\n' "$name" "$ok_rps" "$total" "${bad:-0}"
}

echo "bench_scale: $server, $(nproc) cores, ${seconds}s per run"
# shellcheck disable=SC2086
pg_cluster_start "$work/pg" -c shared_buffers=256MB ${PG_SETTINGS:-}
declare -A hits logins
for n in $counts; do
  pg_cluster_createdb "$work/pg" "scale$n"
  ports=()
  for i in $(seq "$n"); do
    PIB_DATABASE_URL="$(pg_cluster_url "$work/pg" "scale$n")" start_server "scale$n-$i"
    ports+=("$port")
  done
  start_nginx front "${ports[@]}"
  run "hits, $n servers behind nginx" "$connections" -s "$work/hit.lua" "http://127.0.0.1:$nginx_port/analytics/collect"
  hits[$n]="$ok_rps"
  run "sign-in checks, $n servers behind nginx" "$login_connections" -s "$work/login.lua" "http://127.0.0.1:$nginx_port/"
  logins[$n]="$ok_rps"
  stop_nginx
  stop_servers
done
for n in $counts; do
  echo "scale: $n servers: hits ${hits[$n]}/s, sign-in checks ${logins[$n]}/s"
done
declare -A held
for n in 1 4; do
  pg_cluster_createdb "$work/pg" "held$n"
  ports=()
  for i in $(seq "$n"); do
    PIB_DATABASE_URL="$(pg_cluster_url "$work/pg" "held$n")" start_server "held$n-$i" --database-connections 8
    ports+=("$port")
  done
  start_nginx front "${ports[@]}"
  run "hits, $n servers of 8 connections" "$connections" -s "$work/hit.lua" "http://127.0.0.1:$nginx_port/analytics/collect"
  held[$n]="$ok_rps"
  stop_nginx
  stop_servers
done
echo "held: 1 server: hits ${held[1]}/s; 4 servers: hits ${held[4]}/s"

# One server, the same hits, straight to it: SQLite against PostgreSQL.
start_server engine-sqlite
run "hits, one server on SQLite" "$connections" -s "$work/hit.lua" "http://127.0.0.1:$port/analytics/collect"
sqlite_rps="$ok_rps"
stop_servers
pg_cluster_createdb "$work/pg" engine
PIB_DATABASE_URL="$(pg_cluster_url "$work/pg" engine)" start_server engine-pg
run "hits, one server on PostgreSQL" "$connections" -s "$work/hit.lua" "http://127.0.0.1:$port/analytics/collect"
pg_rps="$ok_rps"
stop_servers
echo "engines: sqlite $sqlite_rps/s, postgresql $pg_rps/s"

# Static GETs: the shipped configuration (in front of a server) against nginx alone, in turn
# twice, the better of each (other work on the machine moves single runs).
start_server static
static_port="$port"
front_rps=0
alone_rps=0
for _ in 1 2; do
  start_nginx front "$static_port"
  run "catalogue GETs, nginx in front" "$connections" "http://127.0.0.1:$nginx_port/$catalogue"
  [ "$ok_rps" -gt "$front_rps" ] && front_rps="$ok_rps"
  stop_nginx
  start_nginx alone
  run "catalogue GETs, nginx alone" "$connections" "http://127.0.0.1:$nginx_port/$catalogue"
  [ "$ok_rps" -gt "$alone_rps" ] && alone_rps="$ok_rps"
  stop_nginx
done
stop_servers
echo "static: front $front_rps/s, alone $alone_rps/s"
