// The stream a Jet reader process hands to the engine, which does not trust
// it: any bytes are either refused (3343, or 3125 for a table name the
// engine keeps for itself) or become a database whose every table reads.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include <VarnelDao/CDaoException.h>
#include <VarnelDao/JetError.h>

#include "Connection.h"
#include "jet/JetImport.h"

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "jet_stream_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view stream(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<dao::Connection> connection;
    try {
        connection = dao::jetfile::ImportJetStream(stream, "fuzz.mdb", true);
    } catch (const CDaoException& e) {
        const std::int32_t code = e.m_pErrorInfo != nullptr ? e.m_pErrorInfo->m_lErrorCode : 0;
        if (code != dao::jet::kUnrecognizedFormat && code != dao::jet::kInvalidName) Fail("undocumented refusal");
        return 0;
    }
    if (connection == nullptr) Fail("no database and no error");
    // Every table the import made reads to its end.
    sqlite3_stmt* tables = nullptr;
    if (sqlite3_prepare_v2(connection->handle(), "SELECT name FROM sqlite_schema WHERE type = 'table'", -1, &tables,
                           nullptr) != SQLITE_OK)
        Fail("the imported schema does not read");
    while (sqlite3_step(tables) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(tables, 0));
        std::string sql = "SELECT * FROM \"";
        for (const char* c = name; *c != '\0'; ++c) sql += *c == '"' ? std::string("\"\"") : std::string(1, *c);
        sql += "\"";
        sqlite3_stmt* rows = nullptr;
        if (sqlite3_prepare_v2(connection->handle(), sql.c_str(), -1, &rows, nullptr) != SQLITE_OK)
            Fail("an imported table does not read");
        int rc = SQLITE_ROW;
        while (rc == SQLITE_ROW) rc = sqlite3_step(rows);
        sqlite3_finalize(rows);
        if (rc != SQLITE_DONE) Fail("an imported table's rows do not read");
    }
    sqlite3_finalize(tables);
    return 0;
}
