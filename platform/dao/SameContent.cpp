#include "SameContent.h"

#include <cstdint>
#include <vector>

#include "ColumnTypes.h"
#include "Connection.h"
#include "Statement.h"
#include "Transaction.h"

namespace dao {
namespace {

// The number of rows `sql` yields; throws on any error.
std::int64_t Count(Connection& db, const std::string& sql) {
    Statement count(db.handle(), "SELECT count(*) FROM (" + sql + ")");
    count.Step();
    return count.ColumnInteger(0);
}

// True when `table` (quoted; a table or the schema's own list) holds the
// same rows, of `columns`, in "main" and in "copy": as many rows, and none
// in either that the other lacks.
bool SameRows(Connection& db, const std::string& columns, const std::string& table) {
    const std::string main = "SELECT " + columns + " FROM main." + table;
    const std::string copy = "SELECT " + columns + " FROM copy." + table;
    return Count(db, main) == Count(db, copy) && Count(db, main + " EXCEPT " + copy) == 0 &&
           Count(db, copy + " EXCEPT " + main) == 0;
}

}  // namespace

bool ReadsAs(const std::string& path, const std::string& copy) noexcept {
    try {
        auto db = Connection::OpenExisting(path, false);
        {
            Statement attach(db->handle(), "ATTACH ?1 AS copy");
            attach.BindText(1, copy);
            attach.Run();
        }
        Transaction read(*db, Transaction::Kind::Deferred);
        bool same = SameRows(*db, "type, name, tbl_name, sql", "sqlite_master");
        std::vector<std::string> tables;
        {
            Statement list(db->handle(), "SELECT name FROM copy.sqlite_master WHERE type = 'table'");
            while (same && list.Step()) tables.emplace_back(list.ColumnText(0));
        }
        for (const std::string& table : tables) {
            if (!same) break;
            same = SameRows(*db, "*", schema::QuoteName(table));
        }
        read.Commit();
        return same;
    } catch (...) {
        return false;
    }
}

}  // namespace dao
