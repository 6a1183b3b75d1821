#!/usr/bin/env bash
# Throwaway database servers for the tests, on 127.0.0.1 only.
#
#   eval "$(scripts/servers.sh start)"   starts them (again) and exports KVL_TEST_PG, KVL_TEST_FB
#   scripts/servers.sh stop              stops what start started and removes its files
#
# Installs nothing. PostgreSQL 15 runs as a private cluster in a temporary folder, owned by the
# user postgres; Firebird runs embedded on a database file, so there is no Firebird server here.
# The tests that kill a server start private PostgreSQL and Firebird servers of their own.
# KVL_SERVERS_DIR (default /tmp/kvl_servers) and KVL_PG_PORT (default 54329) may be set.
set -euo pipefail

DIR="${KVL_SERVERS_DIR:-/tmp/kvl_servers}"
PORT="${KVL_PG_PORT:-54329}"
PG_BIN="${KVL_PG_BIN:-/usr/lib/postgresql/15/bin}"
PG_USER=kvl
PG_DB=kvl_test
FB_FILE="$DIR/firebird/kvl_test.fdb"

say() { echo "servers.sh: $*" >&2; }

# Runs a command as the cluster's owner; without root we are that owner already.
as_postgres() {
    if [ "$(id -u)" = 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

password() {
    local file="$DIR/password"
    if [ ! -s "$file" ]; then
        mkdir -p "$DIR"
        head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$file"
        chmod 600 "$file"
    fi
    cat "$file"
}

pg_running() { [ -f "$DIR/pg/data/postmaster.pid" ] && as_postgres "$PG_BIN/pg_ctl" -D "$DIR/pg/data" status >/dev/null 2>&1; }

start_pg() {
    local pw="$1"
    if [ ! -x "$PG_BIN/initdb" ]; then
        say "no PostgreSQL server in $PG_BIN"
        return 1
    fi
    mkdir -p "$DIR/pg"
    [ "$(id -u)" = 0 ] && chown postgres "$DIR/pg"
    if [ ! -f "$DIR/pg/data/PG_VERSION" ]; then
        local pwfile="$DIR/pg/pwfile"
        printf '%s\n' "$pw" >"$pwfile"
        [ "$(id -u)" = 0 ] && chown postgres "$pwfile"
        as_postgres "$PG_BIN/initdb" -D "$DIR/pg/data" -U postgres --pwfile="$pwfile" \
            --auth-local=trust --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$DIR/pg/initdb.log" 2>&1
        rm -f "$pwfile"
    fi
    if ! pg_running; then
        as_postgres "$PG_BIN/pg_ctl" -D "$DIR/pg/data" -l "$DIR/pg/log" -w -t 30 \
            -o "-k $DIR/pg -p $PORT -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
            start >/dev/null
    fi
    local psql=(as_postgres "$PG_BIN/psql" -h "$DIR/pg" -p "$PORT" -U postgres -d postgres -v ON_ERROR_STOP=1 -qtA)
    if [ "$("${psql[@]}" -c "select count(*) from pg_roles where rolname = '$PG_USER'")" = 0 ]; then
        "${psql[@]}" -c "create role $PG_USER login password '$pw'"
    fi
    if [ "$("${psql[@]}" -c "select count(*) from pg_database where datname = '$PG_DB'")" = 0 ]; then
        "${psql[@]}" -c "create database $PG_DB owner $PG_USER"
    fi
}

# The embedded engine's own configuration: in SuperClassic mode several processes (a test and
# the tdg it starts) may open one database file at a time, sharing the lock folder.
fb_root() {
    local root="$DIR/firebird/root"
    mkdir -p "$root"
    for f in fbintl.conf plugins.conf databases.conf; do
        [ -f "$root/$f" ] || cp "/etc/firebird/3.0/$f" "$root/$f"
    done
    echo "ServerMode = SuperClassic" >"$root/firebird.conf"
    # a security database of its own: the system's one may be open in another mode elsewhere
    if [ -r /var/lib/firebird/3.0/system/security3.fdb ]; then
        [ -f "$root/security3.fdb" ] || cp /var/lib/firebird/3.0/system/security3.fdb "$root/security3.fdb"
        echo "SecurityDatabase = $root/security3.fdb" >>"$root/firebird.conf"
    fi
    echo "$root"
}

start_fb() {
    local pw="$1"
    mkdir -p "$DIR/firebird/lock"
    if ! command -v isql-fb >/dev/null || [ ! -d /etc/firebird/3.0 ]; then
        say "no isql-fb: Firebird tools are missing"
        return 1
    fi
    FB_ROOT="$(fb_root)"
    [ -f "$FB_FILE" ] && return 0
    printf "CREATE DATABASE '%s' USER 'SYSDBA' PASSWORD '%s';\n" "$FB_FILE" "$pw" >"$DIR/firebird/create.sql"
    FIREBIRD="$FB_ROOT" FIREBIRD_LOCK="$DIR/firebird/lock" isql-fb -q -i "$DIR/firebird/create.sql" \
        >"$DIR/firebird/create.log" 2>&1
}

start() {
    mkdir -p "$DIR"
    chmod 755 "$DIR"
    local pw
    pw="$(password)"
    if start_pg "$pw"; then
        echo "export KVL_TEST_PG='postgresql://$PG_USER:$pw@127.0.0.1:$PORT/$PG_DB'"
    else
        say "PostgreSQL not started"
    fi
    if start_fb "$pw"; then
        echo "export FIREBIRD='$FB_ROOT'"
        echo "export FIREBIRD_LOCK='$DIR/firebird/lock'"
        echo "export KVL_TEST_FB='firebird:$FB_FILE?user=SYSDBA&password=$pw'"
    else
        say "Firebird database not created"
    fi
}

stop() {
    if pg_running; then
        as_postgres "$PG_BIN/pg_ctl" -D "$DIR/pg/data" -m fast -w stop >/dev/null
    fi
    rm -rf "$DIR"
    echo "unset KVL_TEST_PG KVL_TEST_FB FIREBIRD FIREBIRD_LOCK"
}

case "${1:-}" in
start) start ;;
stop) stop ;;
*)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
