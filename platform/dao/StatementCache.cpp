#include "StatementCache.h"

#include <utility>

namespace dao {

Statement& StatementCache::Get(sqlite3* db, std::string_view sql) {
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        auto statement = std::make_unique<Statement>(db, sql, true);
        statement->CountActiveIn(&m_active);
        it = m_statements.emplace(std::string(sql), std::move(statement)).first;
    }
    return *it->second;
}

Statement& StatementCache::Get(sqlite3* db, FixedSql which) {
    static constexpr std::array<const char*, static_cast<std::size_t>(FixedSql::kCount)> kTexts = {
        "BEGIN", "BEGIN IMMEDIATE", "COMMIT", "PRAGMA data_version"};
    Statement*& fixed = m_fixed[static_cast<std::size_t>(which)];
    if (fixed == nullptr) fixed = &Get(db, kTexts[static_cast<std::size_t>(which)]);
    return *fixed;
}

}  // namespace dao
