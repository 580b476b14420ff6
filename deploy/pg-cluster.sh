# A throw-away PostgreSQL cluster for the try-out and the benchmarks, to be
# sourced: initdb in a folder of its own, listening only on a Unix socket
# there. As root (initdb refuses root) its programs run as nobody, who then
# owns the folder.
#
#   pg_cluster_start DIR [SETTING...]   makes and starts it; each SETTING
#                                       is a "-c name=value" for postgres
#   pg_cluster_url DIR DB               a --database URL for database DB
#   pg_cluster_createdb DIR DB
#   pg_cluster_stop DIR [MODE]          fast (the default) or immediate

pg_cluster_bin() {
  local bin
  bin="$(pg_config --bindir 2>/dev/null || true)"
  if [ -n "$bin" ] && [ -x "$bin/initdb" ]; then echo "$bin"; return; fi
  for bin in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -t/ -k5 -n -r); do
    if [ -x "$bin/initdb" ]; then echo "$bin"; return; fi
  done
  bin="$(dirname "$(command -v initdb 2>/dev/null || echo /nonexistent/initdb)")"
  [ -x "$bin/initdb" ] && echo "$bin"
}

pg_cluster_as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"
  else
    "$@"
  fi
}

pg_cluster_start() {
  local dir="$1"
  shift
  local bin
  bin="$(pg_cluster_bin)"
  if [ -z "$bin" ]; then
    echo "no PostgreSQL programs (initdb): tools/install-deps.sh installs them" >&2
    return 1
  fi
  mkdir -p "$dir"
  chmod 700 "$dir"
  [ "$(id -u)" -eq 0 ] && chown 65534:65534 "$dir"
  pg_cluster_as_owner "$bin/initdb" -D "$dir/data" -U pib -A trust -E UTF8 --no-locale >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; return 1; }
  pg_cluster_as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/log" -w \
    -o "-k $dir -c listen_addresses= -c max_connections=400 $*" start >/dev/null ||
    { cat "$dir/log" >&2; return 1; }
}

pg_cluster_url() { echo "postgresql:///$2?host=$1&user=pib"; }

pg_cluster_createdb() { "$(pg_cluster_bin)/createdb" -h "$1" -U pib "$2"; }

pg_cluster_stop() {
  local bin
  bin="$(pg_cluster_bin)"
  [ -d "$1/data" ] && pg_cluster_as_owner "$bin/pg_ctl" -D "$1/data" -w -m "${2:-fast}" stop >/dev/null 2>&1 || true
}
