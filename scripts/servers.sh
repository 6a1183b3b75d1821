#!/usr/bin/env bash
# Throwaway database servers for the tests, on 127.0.0.1 only.
#
#   eval "$(scripts/servers.sh start)"   starts them and exports KVL_TEST_PG, KVL_TEST_FB, FIREBIRD,
#                                        FIREBIRD_LOCK, KVL_TEST_MY and KVL_SERVERS_DIR
#   scripts/servers.sh stop              stops what that start started and removes its folder
#
# Installs nothing. PostgreSQL 15 runs as a private cluster, owned by the user postgres; Firebird
# runs embedded on a database file, so there is no Firebird server here; MariaDB runs as a server
# of its own on a data folder here, owned by the user mysql. Without root each runs as ourselves.
# The tests that kill a server start private servers of their own.
#
# Each start gets a folder of its own (mktemp) and a free port, so that two runs on one machine
# do not meet; the folder carries a marker, and stop removes a folder only when it has one.
# KVL_SERVERS_DIR (start: a folder to use, or restart in; stop: the folder to stop) and
# KVL_PG_PORT and KVL_MY_PORT (fixed ports) may be set. start fails with one line when a server cannot start.
set -euo pipefail

MARKER=.kvl-test-servers
PG_BIN="${KVL_PG_BIN:-/usr/lib/postgresql/15/bin}"
PG_USER=kvl
PG_DB=kvl_test
MY_USER=kvl
MY_DB=kvl_test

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
        head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$file"
        chmod 600 "$file"
    fi
    cat "$file"
}

# Runs a command as the MariaDB server's owner.
as_mysql() {
    if [ "$(id -u)" = 0 ]; then
        runuser -u mysql -- "$@"
    else
        "$@"
    fi
}

pg_running() { [ -f "$DIR/pg/data/postmaster.pid" ] && as_postgres "$PG_BIN/pg_ctl" -D "$DIR/pg/data" status >/dev/null 2>&1; }

# Nothing answers on it now; the server may still lose the race for it, and then start retries.
free_port() {
    local port
    for _ in $(seq 50); do
        port=$((20000 + RANDOM % 40000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return 0
        fi
    done
    return 1
}

# Why a server did not start: the last complaint in its log, else the log's last line.
last_words() {
    [ -f "$1" ] || return 0
    local why
    why="$(grep -E 'FATAL|ERROR|could not|error' "$1" | tail -n 1)"
    [ -n "$why" ] || why="$(grep -v '^\s*$' "$1" | tail -n 1)"
    echo "$why"
}

pg_start_on() {
    local port="$1"
    as_postgres "$PG_BIN/pg_ctl" -D "$DIR/pg/data" -l "$DIR/pg/log" -w -t 30 \
        -o "-k $DIR/pg -p $port -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
        start >/dev/null 2>&1
}

start_pg() {
    local pw="$1"
    if [ ! -x "$PG_BIN/initdb" ]; then
        say "PostgreSQL cannot start: no PostgreSQL server in $PG_BIN"
        return 1
    fi
    mkdir -p "$DIR/pg"
    [ "$(id -u)" = 0 ] && chown postgres "$DIR/pg"
    if [ ! -f "$DIR/pg/data/PG_VERSION" ]; then
        local pwfile="$DIR/pg/pwfile"
        printf '%s\n' "$pw" >"$pwfile"
        [ "$(id -u)" = 0 ] && chown postgres "$pwfile"
        if ! as_postgres "$PG_BIN/initdb" -D "$DIR/pg/data" -U postgres --pwfile="$pwfile" \
            --auth-local=trust --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$DIR/pg/initdb.log" 2>&1; then
            rm -f "$pwfile"
            say "PostgreSQL cannot start: initdb failed: $(last_words "$DIR/pg/initdb.log")"
            return 1
        fi
        rm -f "$pwfile"
    fi
    if ! pg_running; then
        local tries=1 port
        [ -z "${KVL_PG_PORT:-}" ] && tries=5
        for _ in $(seq "$tries"); do
            port="${KVL_PG_PORT:-$(free_port)}" || break
            if pg_start_on "$port"; then
                echo "$port" >"$DIR/pg/port"
                break
            fi
            rm -f "$DIR/pg/port"
        done
        if [ ! -f "$DIR/pg/port" ]; then
            say "PostgreSQL cannot start: $(last_words "$DIR/pg/log")"
            return 1
        fi
    fi
    PG_PORT="$(cat "$DIR/pg/port" 2>/dev/null || echo "${KVL_PG_PORT:-54329}")"
    local psql=(as_postgres "$PG_BIN/psql" -h "$DIR/pg" -p "$PG_PORT" -U postgres -d postgres -v ON_ERROR_STOP=1 -qtA)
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
    if ! command -v isql-fb >/dev/null || [ ! -d /etc/firebird/3.0 ]; then
        say "Firebird cannot start: its tools (isql-fb, /etc/firebird/3.0) are missing"
        return 1
    fi
    mkdir -p "$DIR/firebird/lock"
    FB_ROOT="$(fb_root)"
    [ -f "$FB_FILE" ] && return 0
    printf "CREATE DATABASE '%s' USER 'SYSDBA' PASSWORD '%s';\n" "$FB_FILE" "$pw" >"$DIR/firebird/create.sql"
    if ! FIREBIRD="$FB_ROOT" FIREBIRD_LOCK="$DIR/firebird/lock" isql-fb -q -i "$DIR/firebird/create.sql" \
        >"$DIR/firebird/create.log" 2>&1 || [ ! -f "$FB_FILE" ]; then
        say "Firebird cannot start: creating the database failed: $(last_words "$DIR/firebird/create.log")"
        return 1
    fi
}

# The server's first error names the cause; the ones after it say that it gave up.
my_complaint() {
    local why
    why="$(grep -m 1 '\[ERROR\]' "$DIR/mariadb/server.err" 2>/dev/null | sed 's/^.*\[ERROR\] //')"
    [ -n "$why" ] || why="$(last_words "$DIR/mariadb/server.err")"
    echo "${why:-no word from the server in $DIR/mariadb/server.err}"
}

my_pid() { cat "$DIR/mariadb/data/server.pid" 2>/dev/null; }
my_running() { local pid; pid="$(my_pid)" && [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; }
# The all-powerful account of the one who ran the install, over the socket, without a password.
my_sql() { mariadb --no-defaults --socket="$DIR/mariadb/s.sock" -u"$(id -un)" -N -B "$@"; }

# The tests want speed, not durability: no commit waits for the disk, no binary log. LOAD DATA
# LOCAL is allowed for the bulk load; names are not resolved, so an account's host is an address.
my_start_on() {
    local port="$1" my="$DIR/mariadb"
    rm -f "$my/server.err"
    as_mysql setsid mariadbd --no-defaults --datadir="$my/data" --socket="$my/s.sock" --port="$port" \
        --bind-address=127.0.0.1 --pid-file="$my/data/server.pid" --log-error="$my/server.err" \
        --skip-log-bin --skip-name-resolve --local-infile=1 --innodb-flush-log-at-trx-commit=0 \
        --innodb-doublewrite=0 --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
        </dev/null >/dev/null 2>&1 &
    local server=$!
    for _ in $(seq 300); do
        if my_sql -e 'select 1' >/dev/null 2>&1; then
            return 0
        fi
        kill -0 "$server" 2>/dev/null || return 1
        sleep 0.1
    done
    echo "[ERROR] no answer on $my/s.sock within 30 seconds" >>"$my/server.err"
    my_stop
    kill "$server" 2>/dev/null || true
    return 1
}

start_my() {
    local pw="$1" my="$DIR/mariadb"
    if ! command -v mariadbd >/dev/null && [ -x /usr/sbin/mariadbd ]; then PATH="$PATH:/usr/sbin"; fi
    if ! command -v mariadbd >/dev/null || ! command -v mariadb-install-db >/dev/null; then
        say "MariaDB cannot start: no MariaDB server (package mariadb-server)"
        return 1
    fi
    mkdir -p "$my"
    local owner
    owner="$(id -un)"
    [ "$(id -u)" = 0 ] && owner=mysql && chown mysql "$my"
    if [ ! -d "$my/data/mysql" ]; then
        if ! as_mysql mariadb-install-db --no-defaults --user="$owner" --datadir="$my/data" \
            --auth-root-authentication-method=socket --skip-test-db \
            >"$my/install.log" 2>&1; then
            say "MariaDB cannot start: mariadb-install-db failed: $(last_words "$my/install.log")"
            return 1
        fi
    fi
    if ! my_running; then
        local tries=1 port
        [ -z "${KVL_MY_PORT:-}" ] && tries=5
        rm -f "$my/port"
        for _ in $(seq "$tries"); do
            port="${KVL_MY_PORT:-$(free_port)}" || break
            if my_start_on "$port"; then
                echo "$port" >"$my/port"
                break
            fi
        done
        if [ ! -f "$my/port" ]; then
            say "MariaDB cannot start: $(my_complaint)"
            return 1
        fi
    fi
    MY_PORT="$(cat "$my/port")"
    my_sql -e "create user if not exists '$MY_USER'@'127.0.0.1' identified by '$pw';
        grant all privileges on *.* to '$MY_USER'@'127.0.0.1' with grant option;
        create database if not exists $MY_DB;"
}

my_stop() {
    local pid
    pid="$(my_pid)" || return 0
    kill "$pid" 2>/dev/null || return 0
    for _ in $(seq 300); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
}

ours() { [ -n "${DIR:-}" ] && [ -d "$DIR" ] && [ -f "$DIR/$MARKER" ]; }

# Stops and removes what a start made in $DIR, and nothing when the folder is not marked as ours.
stop_dir() {
    if ! ours; then
        say "not stopping ${DIR:-(no folder)}: it was not made by servers.sh start"
        return 1
    fi
    if pg_running; then
        as_postgres "$PG_BIN/pg_ctl" -D "$DIR/pg/data" -m fast -w stop >/dev/null
    fi
    my_stop
    rm -rf "$DIR"
}

start() {
    if [ -n "${KVL_SERVERS_DIR:-}" ]; then
        DIR="$KVL_SERVERS_DIR"
        if [ -n "$(ls -A "$DIR" 2>/dev/null)" ] && ! ours; then
            say "not starting in $DIR: it holds files that servers.sh start did not make"
            exit 1
        fi
        mkdir -p "$DIR"
    else
        DIR="$(mktemp -d /tmp/kvl_servers.XXXXXX)"
    fi
    touch "$DIR/$MARKER"
    chmod 755 "$DIR"
    FB_FILE="$DIR/firebird/kvl_test.fdb"
    local pw
    pw="$(password)"
    # a half-started set is of no use to the tests, and nobody would stop it
    if ! start_pg "$pw" || ! start_fb "$pw" || ! start_my "$pw"; then
        stop_dir || true
        exit 1
    fi
    echo "export KVL_SERVERS_DIR='$DIR'"
    echo "export KVL_TEST_PG='postgresql://$PG_USER:$pw@127.0.0.1:$PG_PORT/$PG_DB'"
    echo "export FIREBIRD='$FB_ROOT'"
    echo "export FIREBIRD_LOCK='$DIR/firebird/lock'"
    echo "export KVL_TEST_FB='firebird:$FB_FILE?user=SYSDBA&password=$pw'"
    echo "export KVL_TEST_MY='mariadb://$MY_USER:$pw@127.0.0.1:$MY_PORT/$MY_DB'"
}

stop() {
    DIR="${KVL_SERVERS_DIR:-}"
    if [ -z "$DIR" ]; then
        say "nothing to stop: KVL_SERVERS_DIR is not set (start exports it)"
        exit 1
    fi
    stop_dir || exit 1
    echo "unset KVL_TEST_PG KVL_TEST_FB FIREBIRD FIREBIRD_LOCK KVL_TEST_MY KVL_SERVERS_DIR"
}

case "${1:-}" in
start) start ;;
stop) stop ;;
*)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
