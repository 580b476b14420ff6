#!/usr/bin/env bash
# Writes deploy/nginx.conf with its values filled in, to standard output.
#
#   deploy/render-nginx-conf.sh --listen 80 --root /srv/pib/content/live \
#       --server 127.0.0.1:8801 --server 127.0.0.1:8802 [--temp /var/lib/nginx/pib] \
#       > /etc/nginx/sites-available/pib
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
listen="" root="" temp="/var/lib/nginx/pib" servers=()
while [ $# -gt 0 ]; do
  case "$1" in
    --listen) listen="$2"; shift 2 ;;
    --root) root="$2"; shift 2 ;;
    --temp) temp="$2"; shift 2 ;;
    --server) servers+=("$2"); shift 2 ;;
    *) echo "render-nginx-conf: unknown option $1" >&2; exit 1 ;;
  esac
done
if [ -z "$listen" ] || [ -z "$root" ] || [ ${#servers[@]} -eq 0 ]; then
  echo "usage: render-nginx-conf.sh --listen ADDR --root DIR --server HOST:PORT... [--temp DIR]" >&2
  exit 1
fi
plain='^[][A-Za-z0-9_./:-]+$'
for value in "$listen" "$root" "$temp" "${servers[@]}"; do
  if [[ ! "$value" =~ $plain ]]; then
    echo "render-nginx-conf: '$value' is not a plain address or path" >&2
    exit 1
  fi
done
lines=""
for server in "${servers[@]}"; do
  lines+="server $server max_fails=3 fail_timeout=10s;\n    "
done
sed -e "s|@LISTEN@|$listen|g" -e "s|@CONTENT_ROOT@|$root|g" -e "s|@TEMP@|$temp|g" \
    -e "s|@SERVERS@|${lines%\\n    }|" "$here/nginx.conf"
