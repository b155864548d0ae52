#!/usr/bin/env bash
# The backend's scaling, measured side by side in one run on a throw-away PostgreSQL cluster
# with its durable defaults (fsync on): tarnwick-server-bench against SQLite in process, then
# against 1, 2 and 4 server processes on PostgreSQL (a new database each), then pgbench's
# simple-update rate on the same cluster. Build the release tree first.
#
#   scripts/bench-postgres.sh [CLIENTS] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
clients="${1:-16}"
seconds="${2:-3}"
bench=build/bench/server/tarnwick-server-bench

if [ -z "${TARNWICK_TEST_DATABASE_URL:-}" ]; then
  TARNWICK_PG_DURABLE=1 exec bash scripts/with-postgres.sh bash "$0" "$@"
fi
base="${TARNWICK_TEST_DATABASE_URL%/*}"
psql=("$TARNWICK_TEST_POSTGRES_BIN/psql" -q -d "$base/postgres")

echo "== SQLite, in process"
"$bench" --clients "$clients" --seconds "$seconds" --no-peers | grep -v '^embedded'
for servers in 1 2 4; do
  "${psql[@]}" -c "CREATE DATABASE bench_$servers"
  echo "== PostgreSQL, $servers server processes"
  "$bench" --database "$base/bench_$servers" --servers "$servers" --clients "$clients" --seconds "$seconds" --no-peers
done
echo "== pgbench simple update (-N), $clients clients, same cluster"
"${psql[@]}" -c "CREATE DATABASE pgbench"
"$TARNWICK_TEST_POSTGRES_BIN/pgbench" -q -i -s 10 "$base/pgbench" >/dev/null 2>&1
"$TARNWICK_TEST_POSTGRES_BIN/pgbench" -N -c "$clients" -j 4 -T "$((seconds * 3))" "$base/pgbench" 2>&1 | grep -E 'tps|latency average'
