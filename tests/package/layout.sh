#!/usr/bin/env bash
# Unpacks the Debian package into a scratch root and checks what an installation gets: the
# files in their places, the secrets file root's only, the conffiles, the dependencies, the
# service unit, and a program that runs and finds its web folder from where it is installed.
set -euo pipefail
deb="${1:?usage: tests/package/layout.sh PACKAGE.deb}"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
fail() { echo "package: $*" >&2; exit 1; }

dpkg-deb -x "$deb" "$root"
for f in usr/bin/quorvel usr/bin/quorvel-escpos \
         usr/share/quorvel/client/index.html usr/share/quorvel/client/client.js \
         usr/share/quorvel/templates/signin.html usr/share/quorvel/assets/js/jquery.js \
         usr/share/quorvel/files/font-awesome/css/font-awesome.min.css \
         etc/quorvel/quorvel.toml etc/quorvel/quorvel.env lib/systemd/system/quorvel.service; do
  [ -e "$root/$f" ] || fail "/$f is missing"
done
[ "$(stat -c %a "$root/etc/quorvel/quorvel.env")" = 600 ] || fail "/etc/quorvel/quorvel.env is not mode 600"

conffiles="$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles)"
for f in /etc/quorvel/quorvel.toml /etc/quorvel/quorvel.env; do
  grep -qx "$f" <<<"$conffiles" || fail "$f is not a conffile"
done
depends="$(dpkg-deb -f "$deb" Depends)"
for d in libfbclient2 libssl3 adduser systemd; do
  grep -q "$d" <<<"$depends" || fail "Depends lacks $d: $depends"
done
# Listed first: grep -q stops reading early, which pipefail would count against tar.
control="$(dpkg-deb --ctrl-tarfile "$deb" | tar -t)"
grep -qx ./postinst <<<"$control" || fail "no postinst"

unit="$root/lib/systemd/system/quorvel.service"
for line in 'User=quorvel' 'Restart=on-failure' 'EnvironmentFile=-/etc/quorvel/quorvel.env' \
            'ExecStart=/usr/bin/quorvel --config /etc/quorvel/quorvel.toml' 'StandardError=journal' \
            'LimitNOFILE=8192'; do
  grep -qx "$line" "$unit" || fail "the unit lacks $line"
done

version="$("$root/usr/bin/quorvel" --version)" || fail "quorvel --version failed"
grep -q '^quorvel [0-9]' <<<"$version" || fail "quorvel --version does not answer: $version"
# The installed program finds /usr/share/quorvel (here under the scratch root) by itself; the
# database is left out so that the check answers at once.
out="$(QUORVEL_DATABASE_HOST= QUORVEL_DATABASE_PATH="$root/none.fdb" \
       "$root/usr/bin/quorvel" check --config "$root/etc/quorvel/quorvel.toml" || true)"
grep -qx "ok       web folder $root/usr/share/quorvel" <<<"$out" || fail "web folder not found: $out"
echo "package: $(basename "$deb") unpacks with its layout; $("$root/usr/bin/quorvel" --version)"
