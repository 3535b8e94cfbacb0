#include "StatementCache.h"

#include <utility>

namespace dao {

Statement& StatementCache::Get(sqlite3* db, std::string_view sql) {
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        auto statement = std::make_unique<Statement>(db, sql, true);
        it = m_statements.emplace(std::string(sql), std::move(statement)).first;
    }
    return *it->second;
}

}  // namespace dao
