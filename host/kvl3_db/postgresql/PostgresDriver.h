#pragma once
#include "../soci/SociDriver.h"

namespace kvl {

// PostgreSQL through libpq: "postgresql://user:password@host:port/database" (any libpq
// connection URI or keyword/value text after the scheme is handed to libpq as it stands).
class TKVL_PostgresDriver final : public TKVL_SociDriver {
public:
    explicit TKVL_PostgresDriver(std::string connectionString);

    int ServerKind() const override;
    bool HasFeature(TKVL_DriverFeature feature) const override;
    const soci::backend_factory& Backend() const override;
    std::string SociConnectString() const override;
    void AfterConnect(soci::session& session) const override;
    TKVL_SlotKind SlotFor(int fieldType) const override;
    std::unique_ptr<TKVL_RowIsolation> CreateRowIsolation() const override;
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

// The host's data type code of a PostgreSQL type (its pg_type name) and its length, precision
// and scale from the type modifier (-1 when the column has none).
struct TKVL_PostgresType {
    int Code = 0;
    std::string Length, Precision, Scale;
};
TKVL_PostgresType KVL_PostgresTypeOf(const std::string& typeName, int typeModifier);

} // namespace kvl

typedef struct pg_conn PGconn;
namespace soci {
class session;
}

namespace kvl {
// The libpq connection behind a SOCI session of this driver, nil for other sessions.
PGconn* KVL_PostgresHandle(soci::session& session);
// The keyword/value text of libpq for a "postgresql://" URI (a keyword/value text after the
// scheme is kept as it is).
std::string KVL_PostgresConnectString(const std::string& connectionString);
// The server's words of a client library message.
std::string KVL_PostgresCleanMessage(const std::string& message);
} // namespace kvl
