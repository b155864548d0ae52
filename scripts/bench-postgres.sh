#!/usr/bin/env bash
# The backend's scaling, measured side by side in one run on a throw-away PostgreSQL cluster
# with its durable defaults (fsync on): tarnwick-server-bench against one SQLite server
# process, then 1, 2 and 4 server processes on PostgreSQL (a new database each), then
# pgbench's simple update on the same cluster, each count ROUNDS times, the best kept.
#
# Every side gets cores of its own, as machines of their own would: server i the
# CORES_PER_SERVER cores from i * CORES_PER_SERVER, the load generator and pgbench the last
# TARNWICK_BENCH_CLIENT_CORES (3) cores, the cluster the cores in between. Build the release
# tree first. TARNWICK_BENCH_SERVER_THREADS sets each server's workers (16).
#
# TARNWICK_BENCH_BEFORE=DIR, the release tree of an older build, measures that build beside
# this one: each round runs the older build's servers on PostgreSQL, then this build's, on
# the same cluster, so that both face the same machine, and the ratios of one run compare.
#
#   scripts/bench-postgres.sh [CORES_PER_SERVER] [SECONDS] [ROUNDS] [CONNECTIONS]
set -euo pipefail
cd "$(dirname "$0")/.."
per_server="${1:-1}"
seconds="${2:-3}"
rounds="${3:-2}"
connections="${4:-256}"
bench=build/bench/server/tarnwick-server-bench

cores="$(nproc)"
servers_end=$((4 * per_server - 1))
clients_from=$((cores - ${TARNWICK_BENCH_CLIENT_CORES:-3}))
database_from=$((servers_end + 1))
database_end=$((clients_from - 1))
if [ "$database_end" -lt "$database_from" ]; then
  echo "bench-postgres: $cores cores leave none for the database beside 4 servers of $per_server" >&2
  exit 2
fi

if [ -z "${TARNWICK_TEST_DATABASE_URL:-}" ]; then
  # The cluster's files on tmpfs when there is one, so that a full or slow disk does not
  # decide the figures (every sync is then free, for SQLite and PostgreSQL alike).
  [ -d /dev/shm ] && export TMPDIR="${TMPDIR:-/dev/shm}"
  TARNWICK_PG_DURABLE=1 TARNWICK_PG_CORES="$database_from-$database_end" \
    exec bash scripts/with-postgres.sh bash "$0" "$@"
fi
base="${TARNWICK_TEST_DATABASE_URL%/*}"

run() {  # BENCH ROUNDS [FLAGS...]
  local binary="$1" times="$2"
  shift 2
  "$binary" --database "$base/postgres" --servers 1,2,4 --cores-per-server "$per_server" \
    --server-cores "0-$servers_end" --client-cores "$clients_from-$((cores - 1))" --client-threads 3 \
    --clients "$connections" --seconds "$seconds" --rounds "$times" --io-threads "$per_server" \
    --server-threads "${TARNWICK_BENCH_SERVER_THREADS:-16}" "$@"
}

before="${TARNWICK_BENCH_BEFORE:-}"
if [ -z "$before" ]; then
  run "$bench" "$rounds"
  exit 0
fi
if [ ! -x "$before/bench/server/tarnwick-server-bench" ]; then
  echo "bench-postgres: $before holds no bench/server/tarnwick-server-bench" >&2
  exit 2
fi
for round in $(seq "$rounds"); do
  echo "== round $round of $rounds: the older build ($before), load average $(cut -d' ' -f1-3 /proc/loadavg)"
  run "$before/bench/server/tarnwick-server-bench" 1 --no-sqlite --no-pgbench
  echo "== round $round of $rounds: this build, load average $(cut -d' ' -f1-3 /proc/loadavg)"
  run "$bench" 1
done
