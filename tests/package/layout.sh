#!/usr/bin/env bash
# Unpacks the Debian package into a scratch root and checks what an installation gets: the
# files in their places, the owner's guides beside the README with everything they link to, the
# secrets file root's only, the conffiles, the dependencies, the service unit, a program that runs
# and finds its web folder from where it is installed, and its first start on the settings file as
# packaged: one line in the log, "not configured", then serving once the file names the database.
set -euo pipefail
deb="${1:?usage: tests/package/layout.sh PACKAGE.deb}"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(mktemp -d)"
pid=
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null; rm -rf "$root"' EXIT
fail() { echo "package: $*" >&2; exit 1; }

dpkg-deb -x "$deb" "$root"
for f in usr/bin/quorvel usr/bin/quorvel-escpos \
         usr/share/quorvel/client/index.html usr/share/quorvel/client/client.js \
         usr/share/quorvel/templates/signin.html usr/share/quorvel/assets/js/jquery.js \
         usr/share/quorvel/files/font-awesome/css/font-awesome.min.css \
         etc/quorvel/quorvel.toml etc/quorvel/quorvel.env lib/systemd/system/quorvel.service \
         usr/share/doc/quorvel/README.md usr/share/doc/quorvel/docs/owner.md usr/share/doc/quorvel/docs/waiter.md; do
  [ -e "$root/$f" ] || fail "/$f is missing"
done
# Every page and picture the README and the guides link to is installed where the link leads.
doc="$root/usr/share/doc/quorvel"
for page in "$doc/README.md" "$doc"/docs/*.md; do
  for link in $(grep -o '](\([^)]*\))' "$page" | sed 's/^](//; s/)$//; s/#.*//' | grep -v '^[a-z]*:' | sort -u); do
    [ -e "$(dirname "$page")/$link" ] || fail "$(basename "$page") links to $link, which the package lacks"
  done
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

# The first start, as the service makes it: the packaged settings name no database. Each wait below
# looks at the program's output until what it waits for is there (20 s at most).
run="$root/run"
mkdir -p "$run"
conf="$root/etc/quorvel/quorvel.toml"
waitfor() {  # TEXT FILE
  for _ in $(seq 200); do
    grep -q "$1" "$2" && return 0
    kill -0 "$pid" 2>/dev/null || fail "quorvel ended before saying \"$1\": $(cat "$run/out" "$run/log")"
    sleep 0.1
  done
  fail "quorvel did not say \"$1\": $(cat "$run/out" "$run/log")"
}
get() {  # PORT PATH: the whole answer
  exec 3<>"/dev/tcp/127.0.0.1/$1"
  printf 'GET %s HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n' "$2" >&3
  cat <&3
  exec 3<&-
}
(cd "$run" && exec env QUORVEL_SERVER_LISTEN=127.0.0.1 QUORVEL_SERVER_PORT=0 QUORVEL_DATABASE_PASSWORD=masterkey \
   "$root/usr/bin/quorvel" --config "$conf" >"$run/out" 2>"$run/log") &
pid=$!
waitfor 'not configured' "$run/log"
[ "$(wc -l <"$run/log")" = 1 ] || fail "a start without settings should say one line: $(cat "$run/log")"
grep -q "the settings file $conf does not name the database (database.path)" "$run/log" ||
  fail "the line does not say what is missing: $(cat "$run/log")"
port="$(sed -n 's/.*"not configured" at http:\/\/127.0.0.1:\([0-9]*\) .*/\1/p' "$run/log")"
answer="$(get "$port" /healthz)"
grep -q '^HTTP/1.1 503' <<<"$answer" && grep -q '{"status":"not configured"}' <<<"$answer" ||
  fail "/healthz while not configured answered: $answer"

# The owner fills the settings in: the program starts serving without being restarted.
"$here/../../scripts/make-demo-db" "$run/demo.fdb" >/dev/null
sed -i "s|^host = \"localhost\"|host = \"\"|; s|^# path = .*|path = '$run/demo.fdb'|; s|^user = \"sysdba\"|user = \"SYSDBA\"|" "$conf"
waitfor 'serving at' "$run/out"
port="$(sed -n 's/.*serving at http:\/\/127.0.0.1:\([0-9]*\).*/\1/p' "$run/out")"
answer="$(get "$port" /healthz)"
grep -q '^HTTP/1.1 200' <<<"$answer" || fail "/healthz once configured answered: $answer"
grep -q "database $run/demo.fdb has every table and column Quorvel uses" "$run/log" ||
  fail "the database was not reached: $(cat "$run/log")"
kill "$pid"
wait "$pid" || fail "quorvel did not stop cleanly: $(cat "$run/log")"
pid=

echo "package: $(basename "$deb") unpacks with its layout and waits for its settings; $("$root/usr/bin/quorvel" --version)"
