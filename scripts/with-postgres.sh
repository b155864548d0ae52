#!/usr/bin/env bash
# Runs a command beside a throw-away PostgreSQL cluster of its own: initdb in a temporary
# folder, a free loopback port, the server as an unprivileged user (CI runs as root, and
# PostgreSQL refuses to run as root). The command gets the cluster's URI in
# TARNWICK_TEST_DATABASE_URL; the cluster is stopped and its folder removed when the
# command ends, whether it passed or not. A system PostgreSQL service is never touched.
#
#   scripts/with-postgres.sh ctest --test-dir build
set -euo pipefail

bin=""
for dir in /usr/lib/postgresql/*/bin; do
  [ -x "$dir/initdb" ] && bin="$dir"
done
if [ -z "$bin" ]; then
  echo "with-postgres: PostgreSQL is not installed (scripts/setup.sh installs it); running without it" >&2
  exec "$@"
fi

folder="$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-pg.XXXXXX")"
data="$folder/data"
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
  owner=nobody
  chown "$owner" "$folder"
  chmod 700 "$folder"
  as_owner=(runuser -u "$owner" --)
fi

stop() {
  local status=$?
  if [ -f "$data/postmaster.pid" ]; then
    "${as_owner[@]}" "$bin/pg_ctl" -D "$data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$folder"
  exit "$status"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
"${as_owner[@]}" "$bin/initdb" -D "$data" -U tarnwick --auth=trust -E UTF8 --locale=C >"$folder/initdb.log" 2>&1 ||
  { cat "$folder/initdb.log" >&2; exit 1; }
# fsync off: the suites kill servers, never this cluster, and a test run needs no power-cut
# safety. TARNWICK_PG_DURABLE=1 keeps PostgreSQL's defaults, for measurements.
durability="-c fsync=off -c full_page_writes=off"
[ "${TARNWICK_PG_DURABLE:-0}" = 1 ] && durability=""
# TARNWICK_PG_CORES=8-11 keeps the cluster (every backend it forks) on those cores, for
# measurements where the servers and the clients have cores of their own.
pinned=()
[ -n "${TARNWICK_PG_CORES:-}" ] && pinned=(taskset -c "$TARNWICK_PG_CORES")
"${pinned[@]}" "${as_owner[@]}" "$bin/pg_ctl" -D "$data" -l "$folder/server.log" -w -t 60 start \
  -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$folder -c max_connections=400 \
      $durability" >/dev/null ||
  { cat "$folder/server.log" >&2; exit 1; }
"$bin/psql" -q -h 127.0.0.1 -p "$port" -U tarnwick -d postgres -c "CREATE DATABASE tarnwick_test" >/dev/null

export TARNWICK_TEST_POSTGRES_BIN="$bin"
export TARNWICK_TEST_DATABASE_URL="postgresql://tarnwick@127.0.0.1:$port/tarnwick_test"
echo "with-postgres: PostgreSQL at $TARNWICK_TEST_DATABASE_URL"
# In the background, so that a TERM to this script stops the cluster at once, not only once
# the command has ended by itself.
"$@" &
child=$!
trap 'kill -TERM "$child" 2>/dev/null; exit 143' TERM
trap 'kill -INT "$child" 2>/dev/null; exit 130' INT
wait "$child"
