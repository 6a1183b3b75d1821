#pragma once
#include <functional>
#include <string>
#include <vector>

namespace soci {
class session;
class row;
} // namespace soci

namespace kvl {

// Helpers of the catalogue readers: every column read as text, numbers parsed from that text.
std::string KVL_RowText(const soci::row& row, size_t index); // NULL reads as ""
long long KVL_RowNumber(const soci::row& row, size_t index); // 0 when not a number

// Runs a query with text parameters bound in order and hands each row to the callback;
// client library failures come out as EKVL_DatabaseError with the cleaned message.
void KVL_EachRow(soci::session& session, const std::string& sql, const std::vector<std::string>& params,
                 const std::function<void(const soci::row&)>& onRow,
                 const std::function<std::string(const std::string&)>& clean = {});

// The parts of a connection string "scheme://user:password@host:port/path?key=value&..." or
// "scheme:path?key=value&...", with their URL escapes decoded.
struct TKVL_UriParts {
    bool HasAuthority = false; // the "//" form
    std::string User, Password, Host, Port, Path;
    std::vector<std::pair<std::string, std::string>> Query;
};
TKVL_UriParts KVL_SplitUri(const std::string& connectionString);

// A value of a keyword=value connection text, quoted so that spaces, quotes and backslashes in
// it survive the client's parsing.
std::string KVL_QuotedKeywordValue(const std::string& value);

// A text with its URL escapes ("%40" for "@") replaced by the characters they stand for.
std::string KVL_PercentDecoded(const std::string& text);

// An SQL string literal of a text.
std::string KVL_SqlLiteral(const std::string& text);

} // namespace kvl
