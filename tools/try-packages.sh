#!/usr/bin/env bash
# Tries the Debian packages on a clean Debian 12: builds them (cpack), makes a throw-away root
# with debootstrap, installs them there with apt (which brings every dependency from Debian's
# archive), then starts the content server as its systemd unit runs it (its command, its user,
# its state folder) and the app offscreen against it, and checks both; last it purges the server.
# Not part of CI: it downloads a minimal Debian and the packages' dependencies (the root takes
# about 1.3 GB) and takes a few minutes. As root.
#
#   tools/try-packages.sh [--keep] [--root DIR]
#     --keep      leave the root (and its mounts taken down) for a look afterwards
#     --root DIR  make the root there (default: a new folder under /var/tmp); an existing root
#                 made by an earlier run is reused, its packages installed anew
# The app's screenshot is left in <build>/try-packages/, with the logs.
set -euo pipefail
cd "$(dirname "$0")/.."

KEEP=0 ROOT=
while [ $# -gt 0 ]; do
  case "$1" in
    --keep) KEEP=1 ;;
    --root) ROOT=$2; shift ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "try-packages: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
[ "$(id -u)" -eq 0 ] || { echo "try-packages: run as root (debootstrap, chroot, mounts)" >&2; exit 2; }

BUILD=${PIB_BUILD_DIR:-build}
OUT=$BUILD/try-packages
say() { echo "try-packages: $*"; }

bash tools/install-deps.sh --try-packages >/dev/null
cmake -G Ninja -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target pibapp PibApp pib-content-server pib-content
rm -rf "$OUT" && mkdir -p "$OUT/debs"
(cd "$BUILD" && cpack -B "$PWD/try-packages/debs" >"$PWD/try-packages/cpack.log")
rm -rf "$OUT/debs/_CPack_Packages"
say "packages: $(cd "$OUT/debs" && echo *.deb)"

if [ -z "$ROOT" ]; then
  ROOT=$(mktemp -d /var/tmp/pib-try-root.XXXXXX)
  chmod 755 "$ROOT" # a system's root: the service's user must reach its files
fi
mounted=()
server=
cleanup() {
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
  # Never removed while anything (the host's /dev above all) is still mounted in it.
  if [ "$KEEP" -eq 1 ]; then
    say "root kept in $ROOT"
  elif grep -qF " $ROOT/" /proc/mounts; then
    say "something is still mounted in $ROOT: left in place"
  else
    rm -rf --one-file-system "$ROOT"
  fi
}
trap cleanup EXIT

if [ ! -x "$ROOT/usr/bin/apt-get" ]; then
  say "debootstrap of Debian 12 into $ROOT"
  debootstrap --variant=minbase bookworm "$ROOT" >"$OUT/debootstrap.log" 2>&1 \
    || { tail -20 "$OUT/debootstrap.log" >&2; exit 1; }
fi
for m in proc sys dev dev/pts; do
  mkdir -p "$ROOT/$m"
  case "$m" in
    proc) mount -t proc proc "$ROOT/proc" ;;
    *) mount --bind "/$m" "$ROOT/$m" ;;
  esac
  mounted+=("$ROOT/$m")
done
cp /etc/resolv.conf "$ROOT/etc/resolv.conf" 2>/dev/null || true
in_root() { chroot "$ROOT" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }

# No service manager runs in the root: the packages' scripts must cope, as in a container.
say "installing the packages with apt"
rm -rf "$ROOT/tmp/debs" && cp -r "$OUT/debs" "$ROOT/tmp/debs"
in_root apt-get update -qq >"$OUT/apt.log" 2>&1
debs=()
for deb in "$ROOT"/tmp/debs/*.deb; do debs+=("${deb#"$ROOT"}"); done
if ! in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${debs[@]}" \
     >>"$OUT/apt.log" 2>&1; then
  tail -30 "$OUT/apt.log" >&2
  exit 1
fi
say "installed: $(in_root dpkg-query -W -f '${Package} ${Version}, ' pibapp pib-content-server pib-content)"
in_root id pib-content-server >/dev/null || { echo "try-packages: no user pib-content-server" >&2; exit 1; }

# The service as its unit says: the command line (on a free port here, so that a server of this
# machine is left alone), the user, the state folder made by the service manager, the umask.
unit=$ROOT/usr/lib/systemd/system/pib-content-server.service
command=$(sed -n 's/^ExecStart=//p' "$unit")
user=$(sed -n 's/^User=//p' "$unit")
state=/var/lib/$(sed -n 's/^StateDirectory=//p' "$unit")
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
in_root install -d -m 0700 -o "$user" -g "$user" "$state"
command=${command//'${STATE_DIRECTORY}'/$state}
say "starting the service as $user: $command --port $port"
in_root setpriv --reuid="$user" --regid="$user" --init-groups --no-new-privs --inh-caps=-all \
  sh -c "umask 077; exec $command --port $port" >"$OUT/server.log" 2>&1 &
server=$!
for _ in $(seq 100); do
  grep -q '^listening on' "$OUT/server.log" && break
  kill -0 "$server" 2>/dev/null || { cat "$OUT/server.log" >&2; exit 1; }
  sleep 0.1
done
base=http://127.0.0.1:$port/
python3 - "$base" <<'EOF' || exit 1
import sys, urllib.request
for path in ("xml/versions.xml", "xml/language_cy.xml", "video/bedtime/index.m3u8"):
    with urllib.request.urlopen(sys.argv[1] + path, timeout=10) as reply:
        assert reply.status == 200 and reply.read(), path
print("try-packages: the service serves its installed folders")
EOF

# The app, offscreen against the service: its first start asks for the language; with one chosen,
# the next start updates its catalogues from the service and shows the home screen.
say "starting the app offscreen"
app=(/usr/bin/env -i PATH=/usr/bin:/bin HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/runtime QT_QPA_PLATFORM=offscreen
     QT_QUICK_BACKEND=software QT_MEDIA_BACKEND=gstreamer pibapp --content-url "$base" --analytics-url "")
in_root install -d -m 0700 /tmp/home /tmp/runtime
in_root "${app[@]}" --quit-after 500 >"$OUT/app.log" 2>&1
in_root sed -i 's/^language=$/language=cy/' /tmp/home/.local/share/pib/pibapp/pibapp_settings.ini
in_root "${app[@]}" --quit-after 8000 --screenshot /tmp/home/shot.png >>"$OUT/app.log" 2>&1
cp "$ROOT/tmp/home/shot.png" "$OUT/shot.png"
grep -q 'home screen drawn' "$OUT/app.log" || { cat "$OUT/app.log" >&2; exit 1; }
grep -q 'GET /xml/versions.xml 200' "$OUT/server.log" || { echo "try-packages: the app asked the service for nothing" >&2; exit 1; }
say "the app reached its home screen against the service (screenshot: $OUT/shot.png)"

kill "$server" && wait "$server" 2>/dev/null || true
server=
say "purging the server"
in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q pib-content-server >>"$OUT/apt.log" 2>&1
[ ! -e "$ROOT$state" ] || { echo "try-packages: $state left after the purge" >&2; exit 1; }
say "all well"
