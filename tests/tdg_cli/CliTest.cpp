#include "TdgProcess.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using kvl::test::Engine;
using namespace tdg::test;
using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

namespace {

int lineCount(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Two related tables and one with a unique column, in SQL that every engine takes. The names are
// quoted, so that Firebird keeps them in lower case as the others do.
class TdgCliTest : public TTdgTest {
protected:
    void SetUp() override {
        TTdgTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        exec("create table \"parent\" (\"id\" integer primary key, \"name\" varchar(40) not null, "
             "\"email\" varchar(80))");
        exec("create table \"child\" (\"id\" integer primary key, \"parent_id\" integer not null "
             "references \"parent\"(\"id\"), \"qty\" integer not null)");
        exec("create table \"codes\" (\"id\" integer primary key, \"code\" integer not null unique, "
             "\"note\" varchar(5))");
    }
    int rows(const std::string& table) { return std::stoi(scalar("select count(*) from \"" + table + "\"")); }
    // A trace of the parent table's values that another draw would change.
    std::string parentValues() {
        return scalar("select max(\"name\") from \"parent\"") +
               scalar("select min(\"email\") from \"parent\"");
    }
};

// init and order put the project in foreign key order; the fill follows the project unless told
TEST_P(TdgCliTest, InitOrderAndFillWriteTheProjectInsertTheRowsAndTheSeedDecidesTheValues) {
    auto r = init();
    std::string xml = ReadFile(project_);
    EXPECT_LT(xml.find("NAME=\"parent\""), xml.find("NAME=\"child\""));
    EXPECT_LT(r.out.find("parent"), r.out.find("child"));
    EXPECT_THAT(xml, HasSubstr("NAME=\"parent_id\" FILL_TYPE=\"4\" REF_TAB=\"parent\""));
    EXPECT_THAT(xml, HasSubstr("NAME=\"email\" FILL_TYPE=\"11\""));
    EditProject(project_, "child", "", {{"SEQUENCE", "1"}});
    EditProject(project_, "parent", "", {{"SEQUENCE", "3"}});
    r = Tdg({"order", "--connect", uri_, "--project", project_, "--method", "fill"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_LT(r.out.find("parent"), r.out.find("child"));
    xml = ReadFile(project_);
    EXPECT_LT(xml.find("NAME=\"parent\""), xml.find("NAME=\"child\""));

    r = fill({"--rows", "50", "--only", "parent,child", "--seed", "42"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(rows("parent"), 50);
    EXPECT_EQ(rows("child"), 50);
    EXPECT_EQ(rows("codes"), 0);
    EXPECT_THAT(ReadFile(logs_ + "/parent.log"), HasSubstr("Rows inserted: 50"));
    EXPECT_THAT(ReadFile(logs_ + "/child.log"), HasSubstr("Errors encountered: 0"));
    EXPECT_FALSE(fs::exists(logs_ + "/codes.log"));
    EXPECT_THAT(r.out, HasSubstr("parent: 50 inserted, 0 failed"));
    const std::string first = parentValues();
    for (const std::string seed : {"42", "43"}) {
        exec("delete from \"child\"");
        exec("delete from \"parent\"");
        ASSERT_EQ(fill({"--rows", "50", "--only", "parent,child", "--seed", seed}).status, 0);
        EXPECT_EQ(parentValues() == first, seed == "42") << "seed " << seed;
    }
    // without --rows and --only, the project's sizes and marks count
    exec("delete from \"child\"");
    exec("delete from \"parent\"");
    EditProject(project_, "parent", "", {{"ROWS", "12"}});
    EditProject(project_, "child", "", {{"DONT_FILL", "1"}});
    EditProject(project_, "codes", "", {{"DONT_FILL", "1"}});
    r = fill({});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(rows("parent"), 12);
    EXPECT_EQ(rows("child"), 0);

    // a second run adds its rows to those the tables hold: a key goes on after theirs, a unique
    // text leaves theirs out, a one-to-one key takes the rows not pointed at yet, and numbers
    // within a referenced row go on from its highest
    exec("delete from \"child\"");
    exec("delete from \"parent\"");
    exec("create unique index \"parent_name\" on \"parent\" (\"name\")");
    exec("create table \"badge\" (\"parent_id\" integer not null unique references \"parent\"(\"id\"), "
         "\"code\" varchar(10))");
    exec("create table \"line\" (\"parent_id\" integer not null references \"parent\"(\"id\"), "
         "\"line_no\" smallint not null, primary key (\"parent_id\", \"line_no\"))");
    init();
    for (const char* seed : {"1", "2"}) {
        r = fill({"--rows", "40", "--only", "parent,badge,line", "--seed", seed});
        for (const char* table : {"parent", "badge", "line"})
            EXPECT_THAT(r.out, HasSubstr(std::string(table) + ": 40 inserted, 0 failed"))
                << seed << "\n"
                << ReadFile(logs_ + "/" + table + ".log");
    }
    for (const char* table : {"parent", "badge", "line"})
        EXPECT_EQ(rows(table), 80) << table;
}

// Each case edits a column of the project (or the data) further and checks some tables: what the
// check finds is one line, and only errors fail the command.
TEST_P(TdgCliTest, CheckFindsWhatWouldFailTheRunAndWarnsOfTheRest) {
    init(); // codes.code: random integers from 1 to 1000
    struct Case {
        const char *table, *column, *attribute, *value, *attribute2, *value2, *sql, *only, *rows;
        int status;
        const char* words;
    };
    const Case cases[] = {
        {"", "", "", "", "", "", "", "codes", "1001", 1, "error: codes.code: unique column"},
        {"", "", "", "", "", "", "", "codes", "1000", 0, "no problems"},
        {"codes", "note", "FILL_TYPE", "1", "STATIC_VALUE", "too long", "", "codes", "5", 1,
         "error: codes.note: fixed value of 8 characters is longer than the column (5)"},
        {"codes", "note", "FILL_TYPE", "2", "FILENAME", "/no/such/values.txt", "", "codes", "5", 1,
         "error: codes.note: value file \"/no/such/values.txt\" not found"},
        {"parent", "name", "INCLUDE_NULLS", "1", "NULL_PERC", "20", "", "parent", "", 0,
         "warning: parent.name: NOT NULL column with a NULL share of 20%"},
        {"", "", "", "", "", "", "", "child", "", 1,
         "error: child.parent_id: source table parent is empty and is not filled"},
        {"", "", "", "", "", "", "insert into \"parent\" (\"id\", \"name\") values (1, 'one')", "child", "",
         0, "no problems"},
        // a letter and a digit make 260 values
        {"codes", "note", "FILL_TYPE", "20", "STATIC_VALUE", "AN",
         "create unique index \"codes_note\" on \"codes\" (\"note\")", "codes", "300", 1,
         "error: codes.note: unique column, but its settings give only 260 different values for 300 rows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        if (*c.table)
            EditProject(project_, c.table, c.column, {{c.attribute, c.value}, {c.attribute2, c.value2}});
        if (*c.sql) exec(c.sql);
        std::vector<std::string> args{"--only", c.only};
        if (*c.rows) args.insert(args.end(), {"--rows", c.rows});
        auto r = check(args);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_THAT(r.out, HasSubstr(c.words));
        EXPECT_EQ(lineCount(r.out), 1) << r.out;
    }
    // without the shipped archives, parent.email (e-mail addresses, made from last names) warns
    const char* shipped = std::getenv("TDG_DATA_DIR");
    const std::string restore = shipped ? shipped : "";
    setenv("TDG_DATA_DIR", "/no/such/data/", 1);
    auto r = check({"--only", "parent"});
    setenv("TDG_DATA_DIR", restore.c_str(), 1);
    EXPECT_EQ(r.status, 0) << "a missing list is no reason to refuse the run";
    EXPECT_THAT(
        r.out, HasSubstr("warning: parent.email: word list \"Lastnames.qdz\" not found in \"/no/such/data/\" "
                         "(TDG_DATA_DIR); the column gets placeholder texts"));
}

TEST_P(TdgCliTest, FillChecksFirstCountsRefusedRowsAndStopsAtATableThatCannotRun) {
    init();
    auto r = fill({"--only", "child", "--rows", "5"});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.out, HasSubstr("child.parent_id"));
    EXPECT_THAT(r.err, HasSubstr("nothing was filled"));
    EXPECT_EQ(rows("child"), 0);
    EXPECT_FALSE(fs::exists(logs_));
    // unchecked, the run stops at the table that cannot run; a seed whose five random codes
    // differ, so that every row of codes lands
    r = fill({"--only", "codes,child", "--rows", "5", "--no-check", "--seed", "7"});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("Error during project: child"));
    EXPECT_EQ(lineCount(r.err), 1) << r.err;
    EXPECT_EQ(rows("codes"), 5) << "the tables before the failed one keep their rows";
    EXPECT_EQ(rows("child"), 0);
    EXPECT_THAT(r.out, HasSubstr("Table "));
    // rows the server refuses are logged and counted, but the table runs and the command succeeds
    EditProject(project_, "codes", "", {{"EMPTY_TABLE", "1"}});
    EditProject(project_, "codes", "code", {{"FILL_TYPE", "1"}, {"STATIC_VALUE", "7"}});
    EXPECT_EQ(check({"--only", "codes", "--rows", "5"}).status, 1)
        << "one value for five rows of a unique column";
    r = fill({"--only", "codes", "--rows", "5", "--no-check"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(rows("codes"), 1);
    const std::string log = ReadFile(logs_ + "/codes.log");
    EXPECT_THAT(log, HasSubstr("Error (row 2):"));
    EXPECT_THAT(log, HasSubstr("Errors encountered: 4"));
    EXPECT_THAT(r.out, HasSubstr("codes: 1 inserted, 4 failed"));
}

// Rows the server refuses at commit are not in the table, so the run neither counts nor reports
// them, and the command fails: at a commit point the rows of the commits before stay, the closing
// commit keeps none.
class RefusedCommitCliTest : public TdgCliTest {};

TEST_P(RefusedCommitCliTest, ARefusedCommitCountsOnlyTheCommitsBeforeAndEndsWithStatusOne) {
    struct Case {
        const char* table;
        const char* perTransaction;
        int committed, lost;
    };
    const Case cases[] = {{"late_close", "0", 0, 5}, {"late_point", "2", 2, 2}};
    for (const Case& c : cases)
        for (const auto& sql : kvl::test::RefusedAtCommitTable(engine(), c.table, 3))
            exec(sql);
    init();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        EditProject(project_, c.table, "", {{"PER_TRANSACTION", c.perTransaction}});
        // no NULLs, which would not advance the count: the rows past the highest key are known
        EditProject(project_, c.table, "v",
                    {{"FILL_TYPE", "21"},
                     {"STATIC_VALUE", "1"},
                     {"RAN_FROM", "1"},
                     {"RAN_TO", "1"},
                     {"INCLUDE_NULLS", "0"}});
        auto r = fill({"--only", c.table, "--rows", "5", "--no-check"});
        const std::string lost = "Error while committing (" + std::to_string(c.lost) + " rows lost):";
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_THAT(r.err, HasSubstr("Error during project: " + std::string(c.table)));
        EXPECT_THAT(r.err, HasSubstr(lost));
        EXPECT_EQ(lineCount(r.err), 1) << r.err;
        EXPECT_EQ(rows(c.table), c.committed);
        EXPECT_THAT(r.out, ContainsRegex(std::string(c.table) + " +" + std::to_string(c.committed) + " +0 "));
        const std::string log = ReadFile(logs_ + "/" + c.table + ".log");
        EXPECT_THAT(log, ContainsRegex("Error while committing \\(" + std::to_string(c.lost) +
                                       " rows lost\\):\r?\n[^\r\n]"))
            << "the server's own words follow";
        EXPECT_THAT(log, HasSubstr("Rows inserted: " + std::to_string(c.committed)));
    }
}

TEST_P(TdgCliTest, CtrlCStopsAfterTheRowInProgressAndKeepsWhatLanded) {
    init();
    EditProject(project_, "parent", "", {{"DISABLE_INDICES", "1"}});
    TTdgProcess p({"fill", "--connect", uri_, "--project", project_, "--log-dir", logs_, "--only", "parent",
                   "--rows", "10000000", "--no-check"});
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (p.Out().find("Insertion started") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    p.Signal(SIGINT);
    auto r = p.Wait();
    EXPECT_EQ(r.status, 130) << r.err;
    EXPECT_THAT(r.out, HasSubstr("Stopped"));
    int landed = rows("parent");
    EXPECT_GT(landed, 0);
    EXPECT_THAT(r.out, testing::ContainsRegex("\nparent +" + std::to_string(landed) + " "));
    EXPECT_TRUE(fs::exists(logs_ + "/parent.log"));
    EXPECT_THAT(r.out, HasSubstr("parent: its indices and triggers may still be deactivated"));
}

// On PostgreSQL rows go through COPY unless told otherwise; the rows and the log of failed rows
// must be those of the INSERT path.
class BulkLoadCliTest : public TdgCliTest {
protected:
    void SetUp() override {
        TdgCliTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // an identity key and two columns left to their defaults, and a unique code drawn
        // from fewer values than rows: many refused batches, many failed rows
        exec("create table bulk (id integer generated by default as identity primary key, "
             "code integer not null unique, note varchar(8), amount float8, made timestamp default now(), "
             "n integer default 5)");
        init();
        for (const char* left : {"id", "made", "n"})
            EditProject(project_, "bulk", left, {{"FILL_TYPE", "0"}});
        EditProject(project_, "bulk", "code", {{"FILL_TYPE", "2"}, {"RAN_FROM", "1"}, {"RAN_TO", "4000"}});
        EditProject(project_, "bulk", "", {{"ROWS", "3000"}, {"PER_TRANSACTION", "700"}});
    }
    // The rows without the values the server gives, and the log without its clock readings.
    struct Outcome {
        std::string rows, log;
        int lastId = 0; // every attempt at a row draws a key: this tells the path taken
    };
    Outcome outcome(std::vector<std::string> more) {
        more.insert(more.end(), {"--only", "bulk", "--seed", "11", "--no-check"});
        auto r = fill(more);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        Outcome o;
        o.rows = scalar(
            "select count(*) || ':' || count(distinct id) || ':' || count(made) || ':' || sum(n) || ':' "
            "|| md5(string_agg(code || '/' || coalesce(note, '-') || '/' || "
            "coalesce(amount::text, '-'), ',' order by code)) from bulk");
        std::istringstream log(ReadFile(logs_ + "/bulk.log"));
        for (std::string line; std::getline(log, line);)
            if (line.rfind("Job started", 0) != 0 && line.rfind("Time needed", 0) != 0) o.log += line + "\n";
        o.lastId = std::stoi(scalar("select max(id) from bulk"));
        exec("truncate bulk restart identity");
        return o;
    }
};

TEST_P(BulkLoadCliTest, CopyAndInsertGiveTheSameRowsAndTheSameFailedRowsAndTheDemoFillsItsTables) {
    const Outcome copy = outcome({});
    const Outcome insert = outcome({"--insert"});
    EXPECT_EQ(copy.rows, insert.rows);
    EXPECT_EQ(copy.log, insert.log);
    EXPECT_THAT(copy.log, HasSubstr("duplicate key value"));
    // a refused batch draws keys for all its rows once more
    EXPECT_GT(copy.lastId, insert.lastId) << "the rows did not go through COPY";
    // the demo on a server of the user's: the second run replaces the first one's tables, and the
    // user's own table stays empty
    for (int run = 0; run < 2; ++run) {
        auto r = Tdg({"demo", "--connect", uri_, "--rows", "100", "--seed", "3", "--log-dir", logs_});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
    EXPECT_EQ(
        scalar("select (select count(*) from order_lines) || '/' || (select count(*) from orders) || '/' || "
               "(select count(*) from customers) || '/' || (select count(*) from bulk)"),
        "100/50/20/0");
}

INSTANTIATE_TEST_SUITE_P(Engines, TdgCliTest, kvl::test::AllEngines(), kvl::test::EngineParamName);
INSTANTIATE_TEST_SUITE_P(Engines, RefusedCommitCliTest, kvl::test::EnginesRefusingAtCommit(),
                         kvl::test::EngineParamName);
INSTANTIATE_TEST_SUITE_P(Engines, BulkLoadCliTest, testing::Values(Engine::PostgreSQL),
                         kvl::test::EngineParamName);

// The demo's database serves the commands that must refuse their arguments: one line each, status
// two, and never a password.
TEST(TdgCommandLine, TheDemoFillsItsTablesAndBadArgumentsAreOneLineWithStatusTwo) {
    const std::string dir = TempPath("demo", "");
    fs::create_directories(dir);
    const std::string db = dir + "/demo.sqlite", logs = dir + "/logs", project = dir + "/demo.tdg";
    const std::string uri = "sqlite:" + db, unused = dir + "/unused.tdg";
    auto r = Tdg({"demo", "--db", db, "--rows", "200", "--seed", "7", "--log-dir", logs});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const char* table : {"customers", "addresses", "products", "orders", "order_lines", "reviews"})
        EXPECT_TRUE(fs::exists(logs + "/" + table + ".log")) << table;
    EXPECT_THAT(r.out, HasSubstr("Rows/s"));
    ASSERT_EQ(Tdg({"init", "--connect", uri, "-o", project}).status, 0);

    std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"frobnicate"}, "unknown command \"frobnicate\""},
        {{"fill", "--project", project}, "fill needs --connect"},
        {{"fill", "--connect", uri, "--project", project, "--rows", "many"}, "--rows takes a whole number"},
        {{"fill", "--connect", uri, "--project", project, "--seed", "-1"}, "--seed takes a whole number"},
        {{"fill", "--connect", uri, "--project", project, "--only", "nosuch"}, "no table nosuch"},
        {{"fill", "--connect", uri, "--project", project, "--colour", "red"}, "unknown option --colour"},
        {{"fill", "--connect", uri, "--project", "/no/such.tdg"}, "no project file /no/such.tdg"},
        {{"check", "--connect", uri, "--project", project, "--rows"}, "option --rows needs a value"},
        {{"init", "--connect", uri}, "init needs --output"},
        {{"order", "--connect", uri, "--project", project, "--method", "sideways"},
         "--method takes plan, all, fill or options"},
        {{"init", "--connect", "mysql://u:p@localhost/db", "-o", unused},
         "cannot connect to mysql://u:***@localhost/db"},
        {{"init", "--connect", "sqlite:/no/such/folder/db.sqlite", "-o", unused},
         "no SQLite database file /no/such/folder/db.sqlite"},
        {{"init", "--connect", "postgresql://kvl:secret@127.0.0.1:1/kvl", "-o", unused},
         "cannot connect to postgresql://kvl:***@127.0.0.1:1/kvl"},
    };
    // a wrong password on the shared server is refused as an unknown host is
    const std::string pg = std::getenv("KVL_TEST_PG") ? std::getenv("KVL_TEST_PG") : "";
    if (pg.empty() && kvl::test::EveryEngineRequired())
        ADD_FAILURE() << "PostgreSQL is required here (CI=true)";
    const auto colon = pg.find(':', pg.find("://") + 3), at = pg.find('@');
    if (!pg.empty())
        cases.push_back({{"init", "--connect", pg.substr(0, colon) + ":secret" + pg.substr(at), "-o", unused},
                         "cannot connect to"});
    for (const auto& [args, message] : cases) {
        r = Tdg(args);
        EXPECT_EQ(r.status, 2) << message;
        EXPECT_THAT(r.err, HasSubstr(message));
        EXPECT_THAT(r.err, Not(HasSubstr("secret")));
        EXPECT_EQ(lineCount(r.err), 1) << r.err;
    }

    r = Tdg({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* word : {"demo", "init", "fill", "order", "check", "--seed", "e-mail", "Exit status"})
        EXPECT_THAT(r.out, HasSubstr(word));
    EXPECT_EQ(Tdg({}).status, 2);
    fs::remove_all(dir);
}

} // namespace
