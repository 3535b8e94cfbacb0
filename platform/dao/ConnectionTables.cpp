// The table descriptions read from the file, kept per schema version, and
// what the connection learns about them (translations, marks, columns read).
#include "Connection.h"

#include <strings.h>

#include <cctype>

#include "CodePage.h"
#include "ColumnTypes.h"
#include "VarnelDao/DaoConstants.h"

namespace dao {
namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    // The cast keeps the bytes of multi-byte UTF-8 letters from reaching tolower as negative
    // numbers, which is undefined.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

bool Connection::IsReservedName(std::string_view name) noexcept {
    // The lengths are compared first, so strncasecmp stays within a view that need not end in a
    // NUL.
    if (name.size() == std::char_traits<char>::length(kPropertiesTable) &&
        strncasecmp(name.data(), kPropertiesTable, name.size()) == 0) {
        return true;
    }
    return name.size() >= 7 && strncasecmp(name.data(), "sqlite_", 7) == 0;
}

const sql::TableInfo* Connection::FindTable(std::string_view cp1252Name) {
    const std::string name = codepage::Cp1252ToUtf8(cp1252Name);
    // A reserved name looks like a missing table to the caller, whether or not the file has it.
    if (IsReservedName(name)) return nullptr;
    // Names that differ only in ASCII case share one entry: "Orders" and "ORDERS" both look up
    // "orders".
    const std::string key = Lower(name);
    if (auto it = m_tables.find(key); it != m_tables.end()) return it->second.get();

    auto table = std::make_unique<sql::TableInfo>();
    {
        Statement& st = Cached("SELECT name FROM sqlite_schema WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
        StatementReset reset(st);
        st.BindText(1, name);
        // A miss is not kept, so a table created later is found by the next call.
        if (!st.Step()) return nullptr;
        // From here on the schema's own spelling counts, not the caller's.
        table->name = std::string(st.ColumnText(0));
    }
    {
        // Ordered by cid, so a column's place in the vector is its place in the table.
        Statement& st = Cached("SELECT name, type FROM pragma_table_info(?1) ORDER BY cid");
        StatementReset reset(st);
        st.BindText(1, table->name);
        while (st.Step()) {
            table->columns.push_back(schema::ParseDeclaredType(std::string(st.ColumnText(0)), st.ColumnText(1)));
        }
    }
    // Taken before the move empties `table`. The description lives on the heap, so the pointer
    // survives a rehash of the map and lasts as long as the entry.
    const sql::TableInfo* result = table.get();
    m_tables.emplace(key, std::move(table));
    return result;
}

sql::Translation Connection::Translate(std::string_view jetSql) {
    return m_translations.Get(jetSql, [this](std::string_view name) { return FindTable(name); });
}

bool Connection::TableMarked(const sql::TableInfo* table) const noexcept {
    // Marks go by address, not by name: pass the pointer FindTable returned.
    return m_markedTables.contains(table);
}

void Connection::MarkTable(const sql::TableInfo* table) {
    m_markedTables.insert(table);
}

bool Connection::NameTaken(std::string_view utf8Name) {
    // Wider than FindTable: an index, view or trigger of that name counts too.
    Statement& st = Cached("SELECT 1 FROM sqlite_schema WHERE name = ?1 COLLATE NOCASE");
    StatementReset reset(st);
    st.BindText(1, utf8Name);
    return st.Step();
}

const std::vector<char>* Connection::ColumnsRead(const std::string& sql) const noexcept {
    const auto it = m_columnsRead.find(sql);
    // Points into the map, so it must not be held across a NoteColumnsRead, which may clear it.
    return it != m_columnsRead.end() ? &it->second : nullptr;
}

void Connection::NoteColumnsRead(const std::string& sql, const std::vector<char>& columns) {
    auto it = m_columnsRead.find(sql);
    if (it == m_columnsRead.end()) {
        // As many statements as the translations keep shapes.
        if (m_columnsRead.size() >= sql::TranslationCache::kMaxShapes) m_columnsRead.clear();
        m_columnsRead.emplace(sql, columns);
        return;
    }
    // Columns add up over the runs and are not taken back: {1,0,0} noted with {0,0,1} gives
    // {1,0,1}. Entries past the shorter list are ignored.
    for (std::size_t c = 0; c < columns.size() && c < it->second.size(); ++c)
        it->second[c] = static_cast<char>(it->second[c] | columns[c]);
}

}  // namespace dao
