#!/usr/bin/env bash
# The whole service on one machine, as it would run on several: PostgreSQL
# in a throw-away cluster, N pib-content-server processes on loopback ports
# sharing it, and nginx in front serving the published content and handing
# the dynamic routes to the servers.
#
#   deploy/try-out.sh [--servers N] [--port PORT] [--build DIR] [--check]
#
#   --servers N  server processes (default 2), on ports PORT+1 to PORT+N
#   --port PORT  where nginx listens on 127.0.0.1 (default 8765, the app's)
#   --build DIR  the build folder (default build/)
#   --check      start everything, ask each part once, stop and say whether
#                all answered (exit 0) or not (1), instead of serving until
#                Ctrl-C
#
# Everything lives in a temporary folder (named at start, removed at the
# end); nothing outside it is touched. Needs PostgreSQL and nginx
# (tools/install-deps.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=deploy/pg-cluster.sh
source "$root/deploy/pg-cluster.sh"

servers=2 port=8765 build="$root/build" check=0
while [ $# -gt 0 ]; do
  case "$1" in
    --servers) servers="$2"; shift 2 ;;
    --port) port="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --check) check=1; shift ;;
    *) echo "try-out: unknown option $1 (see the top of $0)" >&2; exit 1 ;;
  esac
done
[[ "$servers" =~ ^[1-9][0-9]?$ ]] || { echo "try-out: --servers takes 1 to 99" >&2; exit 1; }
[[ "$port" =~ ^[0-9]+$ ]] && [ "$port" -gt 0 ] && [ $((port + servers)) -lt 65536 ] ||
  { echo "try-out: bad --port" >&2; exit 1; }
server_bin="$build/server/pib-content-server"
content_bin="$build/tools/content/pib-content"
for bin in "$server_bin" "$content_bin"; do
  [ -x "$bin" ] || { echo "try-out: no $bin (build first: cmake --build $build)" >&2; exit 1; }
done
nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"
[ -x "$nginx_bin" ] || { echo "try-out: nginx is missing (tools/install-deps.sh)" >&2; exit 1; }

work="$(mktemp -d /tmp/pib-try-out.XXXXXX)"
chmod 755 "$work" # nginx's workers read the content root
pids=()
nginx_pid=""
cleanup() {
  set +e
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  pg_cluster_stop "$work/pg"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

echo "try-out: in $work"
echo "try-out: PostgreSQL ..."
pg_cluster_start "$work/pg"
pg_cluster_createdb "$work/pg" pib
database="$(pg_cluster_url "$work/pg" pib)"

echo "try-out: publishing data/ and content/ for http://127.0.0.1:$port/ ..."
"$content_bin" publish "$root/data" "$root/content" "$work/content" --base-url "http://127.0.0.1:$port/" \
  >"$work/publish.log" 2>&1 || { cat "$work/publish.log" >&2; exit 1; }
chmod -R a+rX "$work/content"

# Waits until a log's first line says where it listens.
wait_listening() {
  for _ in $(seq 200); do
    grep -q '^listening on ' "$1" 2>/dev/null && return 0
    sleep 0.05
  done
  echo "try-out: a server did not start:" >&2
  cat "${1%.log}.err" >&2
  return 1
}

upstreams=()
for i in $(seq "$servers"); do
  p=$((port + i))
  # The database address goes in the environment, where a password would be
  # kept off the command line.
  PIB_DATABASE_URL="$database" "$server_bin" --host 127.0.0.1 --port "$p" --content "$work/content" \
    --state-dir "$work/state-$i" --outbox "$work/outbox" --trusted-proxy 127.0.0.1 \
    >"$work/server-$i.log" 2>"$work/server-$i.err" &
  pids+=($!)
  upstreams+=(--server "127.0.0.1:$p")
done
for i in $(seq "$servers"); do wait_listening "$work/server-$i.log"; done
echo "try-out: $servers servers on ports $((port + 1)) to $((port + servers))"

mkdir -p "$work/nginx/temp"
[ "$(id -u)" -eq 0 ] && chown -R 65534:65534 "$work/nginx/temp"
"$root/deploy/render-nginx-conf.sh" --listen "127.0.0.1:$port" --root "$work/content/live" \
  --temp "$work/nginx/temp" "${upstreams[@]}" >"$work/nginx/pib.conf"
{
  [ "$(id -u)" -eq 0 ] && echo "user nobody nogroup;"
  cat <<CONF
daemon off;
worker_processes auto;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 4096; }
http {
  include /etc/nginx/mime.types;
  default_type application/octet-stream;
  access_log $work/nginx/access.log;
  include $work/nginx/pib.conf;
}
CONF
} >"$work/nginx/nginx.conf"
"$nginx_bin" -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" &
nginx_pid=$!
for _ in $(seq 100); do
  curl -s -o /dev/null "http://127.0.0.1:$port/health" && break
  sleep 0.05
done

base="http://127.0.0.1:$port"
if [ "$check" -eq 1 ]; then
  failed=0
  expect() { # status, what, curl arguments...
    local want="$1" what="$2"
    shift 2
    local got
    got="$(curl -s -o /dev/null -w '%{http_code}' "$@")"
    if [ "$got" = "$want" ]; then echo "try-out: ok   $what ($got)"; else echo "try-out: FAIL $what: $got, not $want"; failed=1; fi
  }
  expect 200 "static catalogue from nginx" "$base/xml/versions.xml"
  expect 206 "a byte range from nginx" -r 0-99 "$base/xml/versions.xml"
  expect 404 "a missing file" "$base/xml/none.xml"
  expect 200 "health through nginx" "$base/health"
  for i in $(seq $((servers * 2))); do
    expect 204 "an analytics hit ($i)" -d "v=try-out&tid=PIB-LOCAL-1&t=$i" "$base/analytics/collect"
  done
  total="$(curl -s -D - -o /dev/null "$base/analytics/views" | tr -d '\r' | awk -F': ' 'tolower($1) == "x-total-count" { print $2 }')"
  if [ "$total" = "$((servers * 2))" ]; then echo "try-out: ok   every hit in the store, whichever server took it"; else echo "try-out: FAIL hits stored: ${total:-none}"; failed=1; fi
  expect 200 "a sign-in check" -d "username=nobody&password=wrong-one" "$base/community/api/check_credentials.xml"
  handled="$(grep -h -c 'POST /analytics/collect 204' "$work"/server-*.log | tr '\n' ' ')"
  echo "try-out: hits taken by each server: $handled"
  exit "$failed"
fi

echo "try-out: nginx on $base/ (static from $work/content/live, the rest to the servers)"
echo "try-out: run the app against it: build/src/app/pibapp --content-url $base/"
echo "try-out: e-mails sent go to $work/outbox; logs in $work; Ctrl-C stops everything"
wait "$nginx_pid"
