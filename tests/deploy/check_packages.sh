#!/usr/bin/env bash
# The Debian packages cpack makes from this build: their names, dependencies, files and
# maintainer scripts; the desktop entry, AppStream metadata, man pages and systemd unit checked by
# their own validators; nothing installed names the checkout or the build; and the programs run
# from where the packages put them, finding their files relative to themselves.
#   check_packages.sh BUILD_DIR SOURCE_DIR APP_ID MODULE_DIR (the main module's, under the prefix)
set -euo pipefail
BUILD=$(cd "$1" && pwd) SOURCE=$(cd "$2" && pwd) APP_ID=$3 MODULE=usr/$4/libPibApp.so
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

if ! cpack --config "$BUILD/CPackConfig.cmake" -B "$WORK/out" >"$WORK/cpack.log" 2>&1; then
  cat "$WORK/cpack.log" >&2
  exit 1
fi
arch=$(dpkg --print-architecture)
declare -A deb
for p in pibapp pib-content-server pib-content; do
  deb[$p]=$(ls "$WORK"/out/${p}_*_"$arch".deb 2>/dev/null | head -1)
  [ -n "${deb[$p]}" ] || { fail "no package $p in $(ls "$WORK/out")"; continue; }
  [ "$(dpkg-deb -f "${deb[$p]}" Package)" = "$p" ] || fail "$p: wrong Package field"
  dpkg-deb -x "${deb[$p]}" "$WORK/root"
  dpkg-deb -e "${deb[$p]}" "$WORK/control-$p"
done
[ "$failures" -eq 0 ] || exit 1
ROOT=$WORK/root

# Dependencies: the libraries from dpkg-shlibdeps, and what is loaded by name.
needs() { # package dependency...
  local depends names
  depends=$(dpkg-deb -f "${deb[$1]}" Depends)
  names=$(sed 's/ ([^)]*)//g; s/, /\n/g' <<<"$depends")
  shift
  for d in "$@"; do
    grep -qxF "$d" <<<"$names" || fail "Depends lacks $d: $depends"
  done
}
needs pibapp libc6 libqt6core6 libqt6gui6 libqt6qml6 libqt6quick6 libqt6multimedia6 libjpeg62-turbo \
  qml6-module-qtquick qml6-module-qtqml-workerscript qml6-module-qtquick-window qml6-module-qtquick-shapes \
  qml6-module-qtmultimedia libqt6svg6 gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav \
  fonts-sil-andika
needs pib-content-server libc6 libstdc++6 libsqlite3-0 libsodium23 libcurl4 adduser
needs pib-content libqt6core6 libqt6gui6 libqt6xml6 ffmpeg

# Files where a Debian system looks for them.
for f in usr/bin/pibapp "$MODULE" usr/share/pibapp/data/xml/versions.xml \
         usr/share/pibapp/data/AppDefaultsForPublish/Default~iphone.png \
         "usr/share/applications/$APP_ID.desktop" "usr/share/metainfo/$APP_ID.metainfo.xml" \
         usr/share/man/man1/pibapp.1.gz \
         usr/bin/pib-content-server usr/share/pib-content-server/data/xml/versions.xml \
         usr/share/pib-content-server/content/video/bedtime/index.m3u8 \
         usr/lib/systemd/system/pib-content-server.service usr/share/man/man1/pib-content-server.1.gz \
         usr/bin/pib-content usr/share/man/man1/pib-content.1.gz; do
  [ -f "$ROOT/$f" ] || fail "missing /$f"
done
for p in "${!deb[@]}"; do
  for f in copyright changelog.Debian.gz; do
    [ -f "$ROOT/usr/share/doc/$p/$f" ] || fail "missing /usr/share/doc/$p/$f"
  done
done
for size in 16 24 32 48 64 128 256 512; do
  icon="$ROOT/usr/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png"
  [ -f "$icon" ] || { fail "missing icon $size"; continue; }
  # The PNG header's width and height, big-endian at bytes 16 and 20.
  read -r w h < <(od -An -tu4 --endian=big -j16 -N8 "$icon")
  [ "$w $h" = "$size $size" ] || fail "icon $size is $w x $h"
done
[ -z "$(find "$ROOT" -name '*.debug' -o -name .gitkeep)" ] || fail "debug files or placeholders installed"
# Owned by root, no file writable by others.
for p in "${!deb[@]}"; do
  dpkg-deb -c "${deb[$p]}" | awk '$2 != "root/root" || substr($1, 9, 1) == "w" { print; bad = 1 } END { exit bad }' \
    || fail "$p: files not owned by root or writable by all"
done

# Nothing installed names the checkout or the build folder; the programs are stripped and carry
# no RPATH.
if hits=$(grep -rlF -e "$SOURCE/" -e "$BUILD/" "$ROOT"); then
  fail "files naming the checkout or the build: $hits"
fi
for elf in usr/bin/pibapp "$MODULE" usr/bin/pib-content-server usr/bin/pib-content; do
  readelf -S "$ROOT/$elf" | grep -q '\.debug_info' && fail "$elf is not stripped"
  readelf -d "$ROOT/$elf" | grep -Eq 'RPATH|RUNPATH' && fail "$elf carries an RPATH"
done

# The metadata as the desktops and software centres read it.
desktop-file-validate "$ROOT/usr/share/applications/$APP_ID.desktop" || fail "desktop entry"
appstreamcli validate --no-net --explain "$ROOT/usr/share/metainfo/$APP_ID.metainfo.xml" || fail "AppStream metadata"
for man in "$ROOT"/usr/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$man" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$(basename "$man"): $warnings"
  zcat "$man" | grep -q '@' && fail "$(basename "$man") has an unconfigured @VARIABLE@"
done

# The service: its own user, a state folder, and the hardening a network service should have.
unit=$ROOT/usr/lib/systemd/system/pib-content-server.service
for setting in User=pib-content-server StateDirectory=pib-content-server NoNewPrivileges=yes \
               ProtectSystem=strict ProtectHome=yes PrivateTmp=yes PrivateDevices=yes \
               'RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX' SystemCallFilter=@system-service \
               CapabilityBoundingSet= '--state-dir ${STATE_DIRECTORY}'; do
  grep -qF -- "$setting" "$unit" || fail "the unit lacks $setting"
done
if command -v systemd-analyze >/dev/null; then
  # Verified as it is but for its command, which is looked for in the system's folders.
  mkdir "$WORK/unit"
  sed "s|^ExecStart=pib-content-server |ExecStart=$ROOT/usr/bin/pib-content-server |" "$unit" \
    >"$WORK/unit/pib-content-server.service"
  systemd-analyze verify --man=no "$WORK/unit/pib-content-server.service" || fail "systemd-analyze verify"
  exposure=$(systemd-analyze security --offline=yes "$unit" 2>/dev/null | sed -n 's/.*exposure level for [^:]*: \([0-9.]*\).*/\1/p')
  awk -v e="$exposure" 'BEGIN { exit !(e != "" && e <= 2.0) }' || fail "the unit's exposure is $exposure (at most 2.0)"
fi
for script in postinst prerm postrm; do
  [ -x "$WORK/control-pib-content-server/$script" ] || { fail "no executable $script"; continue; }
  sh -n "$WORK/control-pib-content-server/$script" || fail "$script: syntax"
done
grep -q 'adduser --system' "$WORK/control-pib-content-server/postinst" || fail "postinst makes no system user"

# Run from where the packages put them: each finds its files relative to itself.
help=$("$ROOT/usr/bin/pib-content-server" --help)
grep -qF "$ROOT/usr/share/pib-content-server/data, then $ROOT/usr/share/pib-content-server/content" <<<"$help" \
  || fail "the installed server does not name its installed folders: $help"
"$ROOT/usr/bin/pib-content" --help >/dev/null || fail "pib-content --help"
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software QT_MEDIA_BACKEND=gstreamer
export XDG_RUNTIME_DIR=$WORK/runtime HOME=$WORK/home
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
# The first start asks for the language; with one chosen, an offline start shows the home screen.
offline=(--content-url http://127.0.0.1:9/ --analytics-url "")
"$ROOT/usr/bin/pibapp" "${offline[@]}" --quit-after 300 >"$WORK/app.log" 2>&1 || fail "the installed app's first start"
sed -i 's/^language=$/language=en/' "$HOME/.local/share/pib/pibapp/pibapp_settings.ini"
if ! "$ROOT/usr/bin/pibapp" "${offline[@]}" --quit-after 4000 --screenshot "$WORK/shot.png" >>"$WORK/app.log" 2>&1 \
   || ! grep -q 'home screen drawn' "$WORK/app.log" || [ ! -s "$WORK/shot.png" ]; then
  fail "the installed app did not reach its home screen:"
  cat "$WORK/app.log" >&2
fi

[ "$failures" -eq 0 ] || exit 1
echo "packages: $(cd "$WORK/out" && ls ./*.deb | tr '\n' ' ')all checked"
