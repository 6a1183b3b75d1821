#pragma once
#include "../soci/SociDriver.h"

#include <vector>

typedef struct st_mysql MYSQL;
namespace soci {
class session;
}

namespace kvl {

// MariaDB (and MySQL) through libmariadb: "mariadb://user:password@host:port/database" or
// "mysql://...". Query keys that the client library knows (charset, connect_timeout,
// read_timeout, write_timeout, unix_socket, sslca, sslcert, sslkey) are passed on.
// Sessions quote names with double quotes (ANSI_QUOTES), as the other engines do.
class TKVL_MariadbDriver final : public TKVL_SociDriver {
public:
    explicit TKVL_MariadbDriver(std::string connectionString);

    int ServerKind() const override;
    bool HasFeature(TKVL_DriverFeature feature) const override;
    const soci::backend_factory& Backend() const override;
    std::string SociConnectString() const override;
    void AfterConnect(soci::session& session) const override;
    TKVL_SlotKind SlotFor(int fieldType) const override;
    std::unique_ptr<TKVL_DirectStatement> PrepareDirect(soci::session& session,
                                                        const std::string& sql) const override;
    std::unique_ptr<TKVL_BulkInsert> CreateBulkInsert(TKVL_SociConnection& connection,
                                                      const TKVL_BulkTarget& target) const override;
    bool ConnectionLost(soci::session& session, const std::exception* failure = nullptr) const override;
    std::string CleanMessage(const std::string& message) const override;
    std::string NextValueExpression(const std::string& sequenceName) const override;
    std::shared_ptr<TKVL_CatalogueSource> CreateCatalogueSource() const override;
    std::unique_ptr<TKVL_SociDriver> Clone() const override;
};

// A failure of a statement run on the client library's own API, with the server's error number.
class EKVL_MariadbError : public std::runtime_error {
public:
    EKVL_MariadbError(const std::string& message, unsigned number)
        : std::runtime_error(message), number_(number) {}
    unsigned Number() const { return number_; }

private:
    unsigned number_;
};

// The client library's connection behind a SOCI session of this driver, nil for other sessions.
MYSQL* KVL_MariadbHandle(soci::session& session);
// The client library's keyword text of a "mariadb://" URI.
std::string KVL_MariadbConnectString(const std::string& connectionString);
// The server's words of a client library message.
std::string KVL_MariadbCleanMessage(const std::string& message);
// Whether an error number says the session can no longer reach its server.
bool KVL_MariadbLostError(unsigned number);

// The host's data type code of a column as information_schema describes it (DATA_TYPE,
// COLUMN_TYPE, character length, precision and scale), with its length, precision and scale
// texts, the values an ENUM or SET takes, and the range of an integer type where the code's
// own range is not the column's (TINYINT, MEDIUMINT, UNSIGNED, YEAR) as a condition on VALUE.
struct TKVL_MariadbType {
    int Code = 0;
    std::string Length, Precision, Scale;
    std::vector<std::string> Labels, Ranges;
};
TKVL_MariadbType KVL_MariadbTypeOf(const std::string& dataType, const std::string& columnType,
                                   const std::string& charLength, const std::string& precision,
                                   const std::string& scale);

} // namespace kvl
