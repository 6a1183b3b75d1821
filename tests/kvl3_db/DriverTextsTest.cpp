#include "base/Exceptions.h"
#include "kvl3_db/Drivers.h"
#include "kvl3_db/SqlParams.h"
#include "kvl3_db/Ukvl_connectivityfactory.h"
#include "kvl3_db/firebird/FirebirdDriver.h"
#include "kvl3_db/mariadb/MariadbDriver.h"
#include "kvl3_db/postgresql/PostgresDriver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <algorithm>
#include <vector>

namespace kvl {
namespace {

using testing::HasSubstr;
using testing::Not;

TEST(PostgresConnectString, TakesAUriApartIntoLibpqKeywords) {
    EXPECT_EQ(KVL_PostgresConnectString("postgresql://kvl:s3cret@127.0.0.1:5433/tdg"),
              "user='kvl' password='s3cret' port='5433' host='127.0.0.1' dbname='tdg'");
    // escapes are decoded, quotes and backslashes in values protected
    EXPECT_EQ(
        KVL_PostgresConnectString(
            "postgresql://u:p%40ss'w\\d@h/db?options=-csearch_path%3Dx&sslmode=disable"),
        "user='u' password='p@ss\\'w\\\\d' host='h' dbname='db' options='-csearch_path=x' sslmode='disable'");
    EXPECT_EQ(KVL_PostgresConnectString("postgresql://localhost"), "host='localhost'");
    EXPECT_EQ(KVL_PostgresConnectString("postgresql://[::1]:5432/d"), "port='5432' host='::1' dbname='d'");
    EXPECT_EQ(KVL_PostgresConnectString("postgresql:host=h dbname=d"), "host=h dbname=d");
    // sessions give up on a silent server unless the user says otherwise
    EXPECT_THAT(TKVL_PostgresDriver("postgresql://h/d?connect_timeout=3").SociConnectString(),
                testing::AllOf(HasSubstr("connect_timeout='3'"), Not(HasSubstr("connect_timeout='15'")),
                               HasSubstr("tcp_user_timeout='60000'")));
    EXPECT_THAT(TKVL_PostgresDriver("postgresql:host=h keepalives_idle=5").SociConnectString(),
                testing::AllOf(HasSubstr("keepalives_idle=5"), Not(HasSubstr("keepalives_idle='30'")),
                               HasSubstr("connect_timeout='15'")));
}

TEST(PostgresPlaceholders, EachParameterOccurrenceGetsTheNextNumber) {
    const std::pair<const char*, const char*> cases[] = {
        {"insert into t values (:P1, :P2)", "insert into t values ($1, $2)"},
        {"select :a, :a from t", "select $1, $2 from t"},
        {"select ':x', \":y\", x::text, :z -- :w\n/* :v */ from t",
         "select ':x', \":y\", x::text, $1 -- :w\n/* :v */ from t"},
        {"update t set a = 'it''s :no' where b = :b", "update t set a = 'it''s :no' where b = $1"},
        {"delete from t", "delete from t"},
    };
    for (const auto& [sql, numbered] : cases)
        EXPECT_EQ(SqlWithNumberedParams(sql), numbered) << sql;
}

TEST(FirebirdConnectString, EmbeddedFileOrServer) {
    EXPECT_EQ(TKVL_FirebirdDriver("firebird:/data/x.fdb?user=SYSDBA&password=p%26w").SociConnectString(),
              "service=/data/x.fdb password=p&w user=SYSDBA");
    EXPECT_EQ(TKVL_FirebirdDriver("firebird://127.0.0.1:3051/data/x.fdb?user=SYSDBA&password=pw&role=R")
                  .SociConnectString(),
              "service=127.0.0.1/3051:/data/x.fdb password=pw role=R user=SYSDBA");
    EXPECT_EQ(TKVL_FirebirdDriver("firebird://db.local/x.fdb").SociConnectString(),
              "service=db.local:/x.fdb");

    EXPECT_THROW(TKVL_FirebirdDriver("firebird:?user=SYSDBA"), EKVL_DatabaseError);
}

// Types that a table made today cannot have, or whose precision the server leaves out.
TEST(FirebirdTypes, StorageTheServerDescribesOnlyInPartsGetsHostCodes) {
    // RDB$FIELD_TYPE, sub-type, scale, precision, character length, byte length
    EXPECT_EQ(KVL_FirebirdTypeOf(14, 0, 0, 0, 0, 3).Length, "3"); // no character length: bytes
    EXPECT_EQ(KVL_FirebirdTypeOf(8, 2, -2, 9, 0, 4).Text, "DECIMAL(9,2)");
    EXPECT_EQ(KVL_FirebirdTypeOf(16, 1, -3, 0, 0, 8).Precision, "18"); // precision unknown: the storage's
    EXPECT_EQ(KVL_FirebirdTypeOf(261, 2, 0, 0, 0, 8).Code, 0);
    EXPECT_EQ(KVL_FirebirdTypeOf(9, 0, 0, 0, 0, 8).Code, 0); // QUAD
}

TEST(MariadbConnectString, TakesAUriApartIntoClientKeywords) {
    EXPECT_EQ(KVL_MariadbConnectString("mariadb://kvl:s3cret@127.0.0.1:33069/tdg"),
              "host='127.0.0.1' port=33069 user='kvl' password='s3cret' db='tdg' charset='utf8mb4' "
              "connect_timeout='15'");
    // escapes are decoded, quotes and backslashes protected, the user's own settings kept
    EXPECT_EQ(KVL_MariadbConnectString("mysql://u:p%40ss'w\\d@h/db?charset=latin1&connect_timeout=3"),
              "host='h' user='u' password='p@ss\\'w\\\\d' db='db' charset='latin1' connect_timeout='3'");
}

TEST(MariadbErrors, ALostSessionOrADeadlockTakesTheWholeTransaction) {
    for (unsigned lost : {2006u, 2013u, 1927u, 1213u})
        EXPECT_TRUE(KVL_MariadbLostError(lost)) << lost;
    EXPECT_FALSE(KVL_MariadbLostError(1062)); // a duplicate key
}

TEST(ConnectionFactory, AConnectionAnswersWhatItsEngineCanDo) {
    KVL_RegisterStandardDrivers();
    using enum TKVL_DriverFeature;
    struct Case {
        const char* connection;
        std::vector<TKVL_DriverFeature> has;
    };
    const Case cases[] = {
        {"sqlite::memory:", {DeferrableConstraints}},
        {"postgresql://h/d",
         {Sequences, SequenceExpression, NamedSchemas, DeferrableConstraints, RowSavepoint, BulkLoad,
          UpdateFromValues}},
        {"firebird:/x.fdb", {Sequences, SequenceExpression, IndexSwitching, TriggerSwitching, OpenEndedWork}},
        {"firebird://h:3050/x.fdb",
         {Sequences, SequenceExpression, IndexSwitching, TriggerSwitching, OpenEndedWork}},
        {"mariadb://h/d", {Sequences, SequenceExpression, ForeignKeyChecksSwitching, BulkLoad}},
        {"mysql://u:p@h:3306/d", {Sequences, SequenceExpression, ForeignKeyChecksSwitching, BulkLoad}},
    };
    for (const Case& c : cases)
        for (int feature = 0; feature <= static_cast<int>(ForeignKeyChecksSwitching); ++feature) {
            const auto f = static_cast<TKVL_DriverFeature>(feature);
            bool expected = std::find(c.has.begin(), c.has.end(), f) != c.has.end();
            EXPECT_EQ(KVL_OpenConnection(c.connection, false)->HasFeature(f), expected)
                << c.connection << " feature " << feature;
        }
}

// The count is SQLite's own lock on every allocation, and nothing reads it.
TEST(ConnectionFactory, SqliteConnectionsLeaveTheMemoryCountOff) {
    KVL_RegisterStandardDrivers();
    auto connection = KVL_OpenConnection("sqlite::memory:");
    connection->ExecuteCommand("CUSTOM", "create table t (a text)");
    EXPECT_EQ(sqlite_api::sqlite3_memory_used(), 0);
}

// The last two reach for a server that is not there: only the client's own decoration goes.
TEST(ConnectionFactory, RefusesWhatItCannotOpenInWordsThatSayWhy) {
    KVL_RegisterStandardDrivers();
    const std::pair<const char*, const char*> refused[] = {
        {"oracle://x", "\"oracle\""},
        {"mariadb://h", "No database in"},
        {"mariadb://h/d?sslmode=x", "\"sslmode\""},
        {"postgresql://nobody:pw@127.0.0.1:1/none", "127.0.0.1"},
        {"mariadb://nobody:pw@127.0.0.1:1/none", "127.0.0.1"}};
    for (const auto& c : refused)
        EXPECT_THAT([&] { KVL_OpenConnection(c.first); },
                    testing::ThrowsMessage<EKVL_DatabaseError>(
                        testing::AllOf(HasSubstr(c.second), Not(HasSubstr("ERROR:")))))
            << c.first;
}

} // namespace
} // namespace kvl
