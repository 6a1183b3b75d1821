// The fill run on PostgreSQL and Firebird against the engines' own limits, in one process.
//   PostgreSQL: the run through COPY (its default), 1,000,000 rows of 8 integer columns, against
//               COPY of the same values in one stream, text and binary; and the run through
//               INSERT against a plain libpq loop over one prepared statement, 100,000 rows.
//   Firebird:   the run against a plain loop on the client library's own interface (isc_dsql_*),
//               one prepared statement, 100,000 rows.
//   MariaDB:    the run, 100,000 rows, against a plain loop over one prepared statement of the
//               client library (mysql_stmt_*), and against LOAD DATA LOCAL of the same values
//               sent from memory in one statement.
// Each is measured in turns, and the median is reported, so that a passing load on the machine
// weighs on all of them alike. Lines "ratio <what> <rate> <baseline> <ratio> <target>" are read
// by bench/run.sh.
// Reads KVL_TEST_PG, KVL_TEST_FB and KVL_TEST_MY (scripts/servers.sh start prints them); an
// engine without its variable is left out.
#include "UTFillConstants.h"
#include "UTFillObject/TIntegerFillField.h"
#include "UTFillProjects/TFillProject.h"
#include "UTFillProjects/TFillProjects.h"
#include "base/Exceptions.h"
#include "base/Random.h"
#include "kvl3_db/Drivers.h"
#include "kvl3_db/Ukvl_connectivityfactory.h"
#include "kvl3_db/soci/SociRows.h"
#include "uTFillStructureEngineVEX.h"

#include <ibase.h>
#include <libpq-fe.h>
#include <mysql.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int BulkRows = 1000000;
constexpr int Rows = 100000; // the row by row paths
constexpr int Columns = 8;
constexpr int PerTransaction = 1000;
constexpr int Rounds = 3;
constexpr uint64_t Seed = 20261207;

// Where the two sides of a PostgreSQL round run: the bench on one CPU and the server process of
// its connection on the other, the same two for the fill and for COPY, swapped from round to
// round. The CPUs of a shared machine can differ in speed by 40 %: unpinned, which one each
// process landed on decided the ratio (0.41 to 0.89 for one binary and one server).
class TPlacement {
public:
    // Unpinned where the bench has fewer than two CPUs.
    static TPlacement ForRound(int round) {
        const std::vector<int> cpus = allowed();
        if (cpus.size() < 2) return {};
        const size_t first = static_cast<size_t>(round) % 2;
        TPlacement p;
        p.client_ = cpus[first];
        p.server_ = cpus[1 - first];
        return p;
    }
    void PinClient() const {
        if (client_ >= 0) pin(0, {client_});
    }
    // A server process the bench may not move (another user's) stays where it is, with a note.
    void PinServer(int pid) const {
        if (server_ < 0 || pin(pid, {server_})) return;
        static bool told = false;
        if (!std::exchange(told, true)) std::printf("note: the server's processes cannot be pinned\n");
    }
    // The bench back on all its CPUs, for the engines that follow.
    static void Release() { pin(0, allowed()); }

private:
    static std::vector<int> allowed() {
        static const std::vector<int> cpus = [] {
            std::vector<int> all;
            cpu_set_t set;
            CPU_ZERO(&set);
            if (sched_getaffinity(0, sizeof set, &set) != 0) return all;
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
                if (CPU_ISSET(cpu, &set)) all.push_back(cpu);
            return all;
        }();
        return cpus;
    }
    static bool pin(int pid, const std::vector<int>& cpus) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int cpu : cpus)
            CPU_SET(cpu, &set);
        return sched_setaffinity(pid, sizeof set, &set) == 0;
    }

    int client_ = -1;
    int server_ = -1;
};

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::string createTable(const std::string& name) {
    std::string sql = "create table " + name + " (";
    for (int c = 1; c <= Columns; ++c)
        sql += (c > 1 ? ", c" : "c") + std::to_string(c) + " integer";
    return sql + ")";
}

// The server process of a PostgreSQL connection.
int pgBackend(kvl::TKVL_Connection& connection) {
    auto q = kvl::KVL_GetCursor(connection, "select pg_backend_pid()");
    q->Open();
    return std::stoi(q->FieldAsString(0));
}

// The rows per second of the run; with insertOnly the rows go one by one. A placement is for a
// PostgreSQL connection.
double runFill(const std::string& connectionString, const std::string& table, int rows, int perTransaction,
               bool insertOnly = false, const TPlacement* placement = nullptr) {
    auto connection = kvl::KVL_OpenConnection(connectionString);
    if (placement) {
        placement->PinClient();
        placement->PinServer(pgBackend(*connection));
    }
    connection->ExecuteCommand("CUSTOM", createTable(table));
    TFillStructureEngineVEX engine(*connection, connection->Database(), nullptr);
    TFillProjects projects;
    projects.InsertOnly = insertOnly;
    projects.SetStructureEngine(&engine);
    projects.CreateStructure();
    for (TFillProject* p : projects.Projects) {
        if (!kvl::SameText(p->TableName, table)) continue;
        p->doFill = true;
        p->Rows = rows;
        p->RowsPerTransaction = perTransaction;
        for (auto& f : p->GetFillFields()) {
            auto* i = dynamic_cast<TIntegerFillField*>(f.get());
            i->FillType = fillRandom;
            i->RangeFrom = 1;
            i->RangeTo = 1000000;
        }
    }
    kvl::RandSeed(Seed);
    auto start = std::chrono::steady_clock::now();
    projects.startInsert();
    double s = seconds(start);
    for (TFillProject* p : projects.Projects)
        if (p->doFill && p->Statistics.RowsInserted != rows)
            throw std::runtime_error("the run inserted " + std::to_string(p->Statistics.RowsInserted) +
                                     " rows");
    projects.Projects.Clear();
    return rows / s;
}

// The value the run's random integer field draws for a range of 1 to 1,000,000, so that COPY
// sends the same values.
int32_t drawn() {
    return static_cast<int32_t>(1 + kvl::Random() * 1000000);
}

void pgCheck(PGresult* r, PGconn* c, ExecStatusType ok) {
    if (PQresultStatus(r) != ok) {
        std::string m = PQerrorMessage(c);
        PQclear(r);
        throw std::runtime_error(m);
    }
    PQclear(r);
}

PGconn* pgConnect(const std::string& uri, const TPlacement& placement) {
    PGconn* c = PQconnectdb(uri.c_str());
    if (PQstatus(c) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(c));
    placement.PinClient();
    placement.PinServer(PQbackendPID(c));
    return c;
}

double pgPlainLoop(const std::string& uri, const TPlacement& placement) {
    PGconn* c = pgConnect(uri, placement);
    pgCheck(PQexec(c, createTable("bench_libpq").c_str()), c, PGRES_COMMAND_OK);
    pgCheck(PQprepare(c, "ins", "insert into bench_libpq values ($1,$2,$3,$4,$5,$6,$7,$8)", Columns, nullptr),
            c, PGRES_COMMAND_OK);
    std::vector<std::string> text(Columns);
    std::vector<const char*> values(Columns);
    auto start = std::chrono::steady_clock::now();
    pgCheck(PQexec(c, "begin"), c, PGRES_COMMAND_OK);
    for (int row = 1; row <= Rows; ++row) {
        for (int k = 0; k < Columns; ++k) {
            text[static_cast<size_t>(k)] = std::to_string(drawn());
            values[static_cast<size_t>(k)] = text[static_cast<size_t>(k)].c_str();
        }
        pgCheck(PQexecPrepared(c, "ins", Columns, values.data(), nullptr, nullptr, 0), c, PGRES_COMMAND_OK);
        if (row % PerTransaction == 0) {
            pgCheck(PQexec(c, "commit"), c, PGRES_COMMAND_OK);
            pgCheck(PQexec(c, "begin"), c, PGRES_COMMAND_OK);
        }
    }
    pgCheck(PQexec(c, "commit"), c, PGRES_COMMAND_OK);
    double s = seconds(start);
    PQfinish(c);
    return Rows / s;
}

void putBig(std::string& out, uint32_t value, int bytes) {
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xff);
}

// COPY of BulkRows rows in one stream and one transaction, in pieces of about 256 KB.
double pgCopy(const std::string& uri, bool binary, const TPlacement& placement) {
    PGconn* c = pgConnect(uri, placement);
    const std::string table = binary ? "bench_copy_bin" : "bench_copy";
    pgCheck(PQexec(c, createTable(table).c_str()), c, PGRES_COMMAND_OK);
    kvl::RandSeed(Seed);
    auto start = std::chrono::steady_clock::now();
    const std::string sql = "copy " + table + " from stdin" + (binary ? " (format binary)" : "");
    pgCheck(PQexec(c, sql.c_str()), c, PGRES_COPY_IN);
    std::string data;
    if (binary) data.append("PGCOPY\n\377\r\n\0\0\0\0\0\0\0\0\0", 19);
    for (int row = 1; row <= BulkRows; ++row) {
        if (binary) putBig(data, Columns, 2);
        for (int k = 0; k < Columns; ++k) {
            if (binary) {
                putBig(data, 4, 4);
                putBig(data, static_cast<uint32_t>(drawn()), 4);
            } else {
                data += (k ? "\t" : "") + std::to_string(drawn());
            }
        }
        if (!binary) data += '\n';
        if (data.size() < (256 << 10)) continue;
        PQputCopyData(c, data.data(), static_cast<int>(data.size()));
        data.clear();
    }
    if (binary) putBig(data, 0xffff, 2);
    PQputCopyData(c, data.data(), static_cast<int>(data.size()));
    PQputCopyEnd(c, nullptr);
    pgCheck(PQgetResult(c), c, PGRES_COMMAND_OK);
    double s = seconds(start);
    PQfinish(c);
    return BulkRows / s;
}

// The parts of "firebird:/path?user=U&password=P".
struct TFbAddress {
    std::string path, user, password;
};

TFbAddress fbAddress(const std::string& cs) {
    const kvl::TKVL_UriParts uri = kvl::KVL_SplitUri(cs);
    TFbAddress a{uri.Path, uri.User, uri.Password};
    for (const auto& [key, value] : uri.Query) {
        if (key == "user") a.user = value;
        if (key == "password") a.password = value;
    }
    return a;
}

// Throws with the client's own words when the last call failed.
void fbCheck(const ISC_STATUS* status, const char* what) {
    if (status[0] != 1 || status[1] == 0) return;
    std::string message = what;
    char text[512];
    const ISC_STATUS* at = status;
    while (fb_interpret(text, sizeof text, &at) > 0)
        message += std::string(": ") + text;
    throw std::runtime_error(message);
}

void dpbText(std::string& dpb, char tag, const std::string& value) {
    dpb += tag;
    dpb += static_cast<char>(value.size());
    dpb += value;
}

// The client library's own interface, no layer between: one prepared INSERT, its eight
// parameters bound once as 32-bit integers, a commit every PerTransaction rows.
double firebirdPlainLoop(const std::string& cs) {
    const TFbAddress a = fbAddress(cs);
    std::string dpb(1, static_cast<char>(isc_dpb_version1));
    dpbText(dpb, isc_dpb_user_name, a.user);
    dpbText(dpb, isc_dpb_password, a.password);
    ISC_STATUS_ARRAY st{};
    isc_db_handle db = 0;
    isc_attach_database(st, 0, a.path.c_str(), &db, static_cast<short>(dpb.size()), dpb.data());
    fbCheck(st, "attach");
    isc_tr_handle tr = 0;
    isc_start_transaction(st, &tr, 1, &db, 0, nullptr);
    fbCheck(st, "start");
    isc_dsql_execute_immediate(st, &db, &tr, 0, createTable("bench_plain").c_str(), SQL_DIALECT_V6, nullptr);
    fbCheck(st, "create");
    isc_commit_transaction(st, &tr);
    isc_start_transaction(st, &tr, 1, &db, 0, nullptr);
    fbCheck(st, "commit");
    isc_stmt_handle stmt = 0;
    isc_dsql_allocate_statement(st, &db, &stmt);
    isc_dsql_prepare(st, &tr, &stmt, 0, "insert into bench_plain values (?, ?, ?, ?, ?, ?, ?, ?)",
                     SQL_DIALECT_V6, nullptr);
    fbCheck(st, "prepare");
    std::vector<char> area(XSQLDA_LENGTH(Columns));
    auto* in = reinterpret_cast<XSQLDA*>(area.data());
    in->version = SQLDA_VERSION1;
    in->sqln = Columns;
    isc_dsql_describe_bind(st, &stmt, SQLDA_VERSION1, in);
    fbCheck(st, "describe");
    std::vector<ISC_LONG> v(Columns);
    short notNull = 0;
    for (int k = 0; k < Columns; ++k) {
        XSQLVAR& var = in->sqlvar[k];
        var.sqltype = SQL_LONG + 1;
        var.sqlscale = 0;
        var.sqllen = sizeof(ISC_LONG);
        var.sqldata = reinterpret_cast<ISC_SCHAR*>(&v[static_cast<size_t>(k)]);
        var.sqlind = &notNull;
    }
    auto start = std::chrono::steady_clock::now();
    for (int row = 1; row <= Rows; ++row) {
        for (auto& x : v)
            x = drawn();
        isc_dsql_execute(st, &tr, &stmt, SQLDA_VERSION1, in);
        fbCheck(st, "insert");
        if (row % PerTransaction == 0) {
            isc_commit_transaction(st, &tr);
            isc_start_transaction(st, &tr, 1, &db, 0, nullptr);
            fbCheck(st, "commit");
        }
    }
    isc_commit_transaction(st, &tr);
    fbCheck(st, "commit");
    const double rate = Rows / seconds(start);
    isc_dsql_free_statement(st, &stmt, DSQL_drop);
    isc_detach_database(st, &db);
    return rate;
}

void report(const char* what, double rate, double baseline, const char* of = "the plain loop") {
    std::printf("%-34s %12.0f rows/s   %5.2f of %s\n", what, rate, rate / baseline, of);
}

// A comparison with a target: the ratio line for bench/run.sh; false below the target.
bool ratio(const char* what, double rate, double baseline, double target) {
    std::printf("ratio %s %.0f %.0f %.2f %.2f\n", what, rate, baseline, rate / baseline, target);
    return rate / baseline >= target;
}

double median(std::vector<double> rates) {
    std::sort(rates.begin(), rates.end());
    return rates[rates.size() / 2];
}

void dropTables(const char* connectionString, std::initializer_list<const char*> names) {
    auto c = kvl::KVL_OpenConnection(connectionString);
    for (const char* name : names) {
        try {
            c->ExecuteCommand("CUSTOM", std::string("drop table ") + name);
        } catch (const kvl::EKVL_DatabaseError&) {
            // not there yet
        }
    }
}

bool postgres(const char* pg) {
    const std::initializer_list<const char*> tables = {"bench_run", "bench_libpq", "bench_copy",
                                                       "bench_copy_bin", "bench_insert"};
    std::vector<double> run, text, binary, big;
    for (int round = 0; round < Rounds; ++round) {
        const TPlacement at = TPlacement::ForRound(round);
        dropTables(pg, tables);
        text.push_back(pgCopy(pg, false, at));
        binary.push_back(pgCopy(pg, true, at));
        run.push_back(runFill(pg, "bench_run", BulkRows, 0, false, &at));
        dropTables(pg, {"bench_run"});
        big.push_back(runFill(pg, "bench_run", BulkRows, PerTransaction * 100, false, &at));
    }
    dropTables(pg, tables);
    // the project's default commit point, once: a commit costs an exchange with the server
    const TPlacement at = TPlacement::ForRound(0);
    const double small = runFill(pg, "bench_run", BulkRows, PerTransaction, false, &at);
    const double plain = pgPlainLoop(pg, at);
    const double inserted = runFill(pg, "bench_insert", Rows, PerTransaction, true, &at);
    TPlacement::Release();
    dropTables(pg, tables); // the test database stays as it was
    const double copy = std::max(median(text), median(binary));
    std::printf("PostgreSQL, %d rows of %d integer columns, median of %d\n", BulkRows, Columns, Rounds);
    report("COPY, text", median(text), copy, "the faster COPY");
    report("COPY, binary", median(binary), copy, "the faster COPY");
    report("fill run, one transaction", median(run), copy, "the faster COPY");
    report("fill run, commit every 100,000", median(big), copy, "the faster COPY");
    report("fill run, commit every 1000", small, copy, "the faster COPY");
    std::printf("PostgreSQL, %d rows of %d integer columns, commit every %d, one run\n", Rows, Columns,
                PerTransaction);
    report("plain libpq prepared loop", plain, plain);
    report("fill run, INSERT", inserted, plain);
    bool ok = ratio("pg_fill_vs_copy", median(run), copy, 0.5);
    ok = ratio("pg_fill_commit_100000_vs_copy", median(big), copy, 0.5) && ok;
    ok = ratio("pg_insert_fill_vs_plain_loop", inserted, plain, 0.8) && ok;
    return ok;
}

bool firebird(const char* fb) {
    std::vector<double> plain, run;
    for (int round = 0; round < Rounds; ++round) {
        dropTables(fb, {"BENCH_RUN", "BENCH_PLAIN"});
        plain.push_back(firebirdPlainLoop(fb));
        run.push_back(runFill(fb, "BENCH_RUN", Rows, PerTransaction));
    }
    dropTables(fb, {"BENCH_RUN", "BENCH_PLAIN"});
    double base = median(plain);
    std::printf("Firebird, %d rows of %d integer columns, median of %d\n", Rows, Columns, Rounds);
    report("plain loop on the client library", base, base);
    report("fill run", median(run), base);
    return ratio("fb_fill_vs_plain_loop", median(run), base, 0.8);
}

// The parts of "mariadb://user:password@host:port/db" (or mysql://) the client library takes.
struct TMyAddress {
    std::string user, password, host, database;
    unsigned port = 3306;
};

TMyAddress myAddress(const std::string& uri) {
    const kvl::TKVL_UriParts u = kvl::KVL_SplitUri(uri);
    TMyAddress a{u.User, u.Password, u.Host, u.Path.empty() ? std::string() : u.Path.substr(1)};
    if (!u.Port.empty()) a.port = static_cast<unsigned>(std::stoul(u.Port));
    return a;
}

class TMyClient {
public:
    explicit TMyClient(const std::string& uri) : m_(mysql_init(nullptr)) {
        const TMyAddress a = myAddress(uri);
        const unsigned int localFiles = 1;
        mysql_options(m_, MYSQL_OPT_LOCAL_INFILE, &localFiles);
        if (!mysql_real_connect(m_, a.host.c_str(), a.user.c_str(), a.password.c_str(), a.database.c_str(),
                                a.port, nullptr, 0))
            fail();
    }
    ~TMyClient() { mysql_close(m_); }
    TMyClient(const TMyClient&) = delete;
    TMyClient& operator=(const TMyClient&) = delete;

    void exec(const std::string& sql) {
        if (mysql_real_query(m_, sql.data(), sql.size()) != 0) fail();
    }
    void commit() {
        if (mysql_commit(m_) != 0) fail();
    }
    MYSQL* handle() { return m_; }
    [[noreturn]] void fail() { throw std::runtime_error(std::string("MariaDB: ") + mysql_error(m_)); }

private:
    MYSQL* m_;
};

double myPlainLoop(const std::string& uri) {
    TMyClient c(uri);
    c.exec(createTable("bench_stmt"));
    MYSQL_STMT* st = mysql_stmt_init(c.handle());
    const std::string sql = "insert into bench_stmt values (?,?,?,?,?,?,?,?)";
    if (!st || mysql_stmt_prepare(st, sql.data(), sql.size()) != 0) c.fail();
    std::vector<int32_t> v(Columns);
    std::vector<MYSQL_BIND> bind(Columns);
    std::memset(bind.data(), 0, bind.size() * sizeof(MYSQL_BIND));
    for (size_t k = 0; k < bind.size(); ++k) {
        bind[k].buffer_type = MYSQL_TYPE_LONG;
        bind[k].buffer = &v[k];
    }
    if (mysql_stmt_bind_param(st, bind.data())) c.fail();
    kvl::RandSeed(Seed);
    auto start = std::chrono::steady_clock::now();
    c.exec("start transaction");
    for (int row = 1; row <= Rows; ++row) {
        for (auto& x : v)
            x = drawn();
        if (mysql_stmt_execute(st) != 0) throw std::runtime_error(mysql_stmt_error(st));
        if (row % PerTransaction == 0) {
            c.commit();
            c.exec("start transaction");
        }
    }
    c.commit();
    double s = seconds(start);
    mysql_stmt_close(st);
    return Rows / s;
}

// What the client library reads for LOAD DATA LOCAL: the rows made in memory, not a file.
struct TMemoryFile {
    const std::string* data;
    size_t at = 0;
};

int memoryOpen(void** state, const char*, void* data) {
    *state = new TMemoryFile{static_cast<const std::string*>(data)};
    return 0;
}
int memoryRead(void* state, char* buffer, unsigned int size) {
    auto* f = static_cast<TMemoryFile*>(state);
    const size_t n = std::min<size_t>(size, f->data->size() - f->at);
    std::memcpy(buffer, f->data->data() + f->at, n);
    f->at += n;
    return static_cast<int>(n);
}
void memoryClose(void* state) {
    delete static_cast<TMemoryFile*>(state);
}
int memoryError(void*, char* message, unsigned int size) {
    std::snprintf(message, size, "the rows in memory cannot be read");
    return 1;
}

// LOAD DATA LOCAL of Rows rows in one statement; the making of the text is timed, as the run's
// making of its values is.
double myLoadData(const std::string& uri) {
    TMyClient c(uri);
    c.exec(createTable("bench_load"));
    kvl::RandSeed(Seed);
    auto start = std::chrono::steady_clock::now();
    std::string data;
    for (int row = 1; row <= Rows; ++row) {
        for (int k = 0; k < Columns; ++k)
            data += (k ? "\t" : "") + std::to_string(drawn());
        data += '\n';
    }
    mysql_set_local_infile_handler(c.handle(), memoryOpen, memoryRead, memoryClose, memoryError, &data);
    c.exec("load data local infile 'rows' into table bench_load");
    double s = seconds(start);
    if (mysql_affected_rows(c.handle()) != static_cast<my_ulonglong>(Rows))
        throw std::runtime_error("LOAD DATA took " + std::to_string(mysql_affected_rows(c.handle())) +
                                 " rows");
    return Rows / s;
}

void myDropTables(const char* uri, std::initializer_list<const char*> names) {
    TMyClient c(uri);
    for (const char* name : names)
        c.exec(std::string("drop table if exists ") + name);
}

bool mariadb(const char* my) {
    const std::initializer_list<const char*> tables = {"bench_stmt", "bench_load", "bench_run",
                                                       "bench_insert"};
    std::vector<double> plain, load, run, inserted;
    std::string noFill;
    for (int round = 0; round < Rounds; ++round) {
        myDropTables(my, tables);
        plain.push_back(myPlainLoop(my));
        load.push_back(myLoadData(my));
        if (!noFill.empty()) continue;
        try {
            run.push_back(runFill(my, "bench_run", Rows, PerTransaction));
            inserted.push_back(runFill(my, "bench_insert", Rows, PerTransaction, true));
        } catch (const std::exception& e) {
            noFill = e.what();
        }
    }
    myDropTables(my, tables);
    const double base = median(plain), bulk = median(load);
    std::printf("MariaDB, %d rows of %d integer columns, commit every %d, median of %d\n", Rows, Columns,
                PerTransaction, Rounds);
    report("plain mysql_stmt prepared loop", base, base);
    report("LOAD DATA LOCAL, one statement", bulk, base);
    if (!noFill.empty()) {
        std::printf("MariaDB fill run left out: %s\n", noFill.c_str());
        return true;
    }
    report("fill run", median(run), base);
    report("fill run, INSERT", median(inserted), base);
    report("fill run", median(run), bulk, "LOAD DATA LOCAL");
    bool ok = ratio("my_fill_vs_plain_loop", median(run), base, 0.8);
    ok = ratio("my_insert_fill_vs_plain_loop", median(inserted), base, 0.8) && ok;
    ratio("my_fill_vs_load_data", median(run), bulk, 0);
    return ok;
}

} // namespace

int main() {
    kvl::KVL_RegisterStandardDrivers();
    const char* pg = std::getenv("KVL_TEST_PG");
    const char* fb = std::getenv("KVL_TEST_FB");
    const char* my = std::getenv("KVL_TEST_MY");
    bool ok = true;
    try {
        if (pg && *pg)
            ok = postgres(pg);
        else
            std::printf("PostgreSQL left out: KVL_TEST_PG is not set\n");
        if (fb && *fb)
            ok = firebird(fb) && ok;
        else
            std::printf("Firebird left out: KVL_TEST_FB is not set\n");
        if (my && *my)
            ok = mariadb(my) && ok;
        else
            std::printf("MariaDB left out: KVL_TEST_MY is not set\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "engine_bench: %s\n", e.what());
        return 1;
    }
    return ok ? 0 : 3;
}
