#!/usr/bin/env bash
# Runs a command beside a private PostgreSQL server that lives only as long as the command:
#
#   scripts/with-postgres.sh BUILD_DIR COMMAND [ARG...]
#
# The cluster is made in a temporary folder (initdb), listens on a Unix socket in that folder and
# on a free port of 127.0.0.1 only, holds the database vela owned by the role vela (password
# authentication over TCP, trust over the socket) and the sample table EMPLOYEE (42 rows, index
# ByName) that BUILD_DIR/bin/make-employee-db writes for it. The command sees the connection in
# the environment:
#
#   VELA_TEST_PG_HOST, VELA_TEST_PG_PORT   127.0.0.1 and the port
#   VELA_TEST_PG_SOCKET                    the folder of the Unix socket
#   VELA_TEST_PG_DATABASE, VELA_TEST_PG_USER, VELA_TEST_PG_PASSWORD
#   VELA_TEST_PG_STOP, VELA_TEST_PG_START  commands that stop the server and start it again
#
# The server is stopped and its folder removed when the command ends, whatever its outcome (and on
# an interrupt); the command's exit status is this script's. PostgreSQL does not run as root: as
# root, the server runs as the user postgres (the Debian package makes it), which owns the folder.
#
# When no server can be started the script fails, unless VELA_SKIP_POSTGRES=1, with which it runs
# the command without one (the tests that need the server then skip, saying so).
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: with-postgres.sh BUILD_DIR COMMAND [ARG...]" >&2; exit 2; }
build=$(cd "$1" && pwd)
shift

if [ "${VELA_SKIP_POSTGRES:-0}" = 1 ]; then
  echo "with-postgres: VELA_SKIP_POSTGRES=1: no PostgreSQL server; its tests skip" >&2
  exec "$@"
fi

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)
[ -n "$bindir" ] && [ -x "$bindir/initdb" ] || {
  echo "with-postgres: PostgreSQL's server programs are not installed (scripts/install-deps.sh installs them)" >&2
  exit 1
}

as_server=()
if [ "$(id -u)" -eq 0 ]; then
  id postgres >/dev/null 2>&1 || { echo "with-postgres: running as root, and there is no user postgres to run the server" >&2; exit 1; }
  as_server=(runuser -u postgres --)
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/vela-pg-XXXXXX")
chmod 755 "$dir"
[ ${#as_server[@]} -eq 0 ] || chown postgres: "$dir"
log=$dir/server.log
started=0
cleanup() {
  local status=$?
  if [ "$started" = 1 ]; then
    "${as_server[@]}" "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  exit $status
}
trap cleanup EXIT
trap 'exit 130' INT TERM

password=vela-test-$RANDOM$RANDOM
if ! "${as_server[@]}" "$bindir/initdb" -D "$dir/data" -U postgres --auth-local=trust --auth-host=scram-sha-256 \
  --encoding=UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1; then
  cat "$dir/initdb.log" >&2
  echo "with-postgres: initdb failed" >&2
  exit 1
fi

# A free port: a few tries from a random start, as another server may hold one.
port=
for _ in 1 2 3 4 5 6 7 8; do
  try=$((20000 + RANDOM % 20000))
  if "${as_server[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$log" -w -t 30 \
    -o "-c listen_addresses=127.0.0.1 -c port=$try -c unix_socket_directories=$dir -c fsync=off" start >/dev/null 2>&1; then
    port=$try
    started=1
    break
  fi
done
if [ -z "$port" ]; then
  cat "$log" >&2 || true
  echo "with-postgres: the server did not start" >&2
  exit 1
fi

psql=("$bindir/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir" -p "$port" -U postgres)
"${psql[@]}" -d postgres -c "CREATE ROLE vela LOGIN PASSWORD '$password'" -c "CREATE DATABASE vela OWNER vela" >/dev/null
"$build/bin/make-employee-db" --rows 42 --postgresql - | "${psql[@]}" -U vela -d vela >/dev/null

export VELA_TEST_PG_HOST=127.0.0.1 VELA_TEST_PG_PORT=$port VELA_TEST_PG_SOCKET=$dir
export VELA_TEST_PG_DATABASE=vela VELA_TEST_PG_USER=vela VELA_TEST_PG_PASSWORD=$password
printf -v VELA_TEST_PG_STOP '%q ' "${as_server[@]}" "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop
printf -v VELA_TEST_PG_START '%q ' "${as_server[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$log" -w -t 30 \
  -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$dir -c fsync=off" start
export VELA_TEST_PG_STOP VELA_TEST_PG_START
echo "with-postgres: PostgreSQL $("$bindir/postgres" --version | sed -n "s/^postgres (PostgreSQL) \([^ ]*\).*/\1/p") on 127.0.0.1:$port and $dir" >&2
set +e
"$@"
status=$?
set -e
exit $status
