#!/usr/bin/env bash
# Starts or stops a private, throwaway PostgreSQL cluster for the tests.
#   pg-cluster.sh start DIR   prints the environment to export
#   pg-cluster.sh stop DIR
#   pg-cluster.sh halt DIR     stops the server, keeping the cluster
#   pg-cluster.sh resume DIR   starts a halted cluster again on its port
# PostgreSQL refuses to run as root, so as root the cluster runs as the
# unprivileged "postgres" user of the Debian package.
set -euo pipefail
cmd="$1"; dir="$2"
BIN="$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)"
runas() {
  if [ "$(id -u)" -eq 0 ]; then su postgres -s /bin/sh -c "$*"; else sh -c "$*"; fi
}
case "$cmd" in
start)
  mkdir -p "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$dir"
  chmod 700 "$dir"
  runas "'$BIN/initdb' -D '$dir/data' -U postgres --auth=trust -E UTF8 --locale=C.UTF-8" >"$dir/initdb.log" 2>&1
  port=$(( 20000 + RANDOM % 20000 ))
  echo "$port" >"$dir/port"
  runas "'$BIN/pg_ctl' -D '$dir/data' -l '$dir/server.log' -w -o \"-k '$dir' -p $port -c listen_addresses='' -c fsync=off -c max_connections=200\" start" >/dev/null
  echo "export QZ_TEST_PGHOST='$dir' QZ_TEST_PGPORT=$port QZ_TEST_PGUSER=postgres"
  ;;
halt)
  runas "'$BIN/pg_ctl' -D '$dir/data' -m fast -w stop" >/dev/null
  ;;
resume)
  port=$(cat "$dir/port")
  runas "'$BIN/pg_ctl' -D '$dir/data' -l '$dir/server.log' -w -o \"-k '$dir' -p $port -c listen_addresses='' -c fsync=off -c max_connections=200\" start" >/dev/null
  ;;
stop)
  runas "'$BIN/pg_ctl' -D '$dir/data' -m immediate stop" >/dev/null 2>&1 || true
  rm -rf "$dir"
  ;;
*) echo "usage: $0 start|stop|halt|resume DIR" >&2; exit 2 ;;
esac
