// The SQL translation: any text is either refused with one of the Jet
// numbers the translator documents, or becomes one SQLite statement that
// prepares against the tables it names, binds exactly the parameters the
// translation lists and runs to its end. The translation kept by shape gives
// the same, from a fresh shape and from a known one; the statement that
// selects every column by position is the translation's own.
#include <sqlite3.h>
#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <VarnelDao/CDaoException.h>
#include <VarnelDao/JetError.h>

#include "sql/JetSql.h"
#include "sql/TranslationCache.h"

namespace {

using dao::sql::ColumnInfo;
using dao::sql::Parameter;
using dao::sql::TableInfo;

// Tables as the engine describes them: a table of the library, one whose
// name needs brackets, and one whose columns take SQLite's row-key names.
TableInfo Table(std::string name, std::vector<ColumnInfo> columns) {
    TableInfo table;
    table.name = std::move(name);
    table.columns = std::move(columns);
    return table;
}

const std::vector<TableInfo>& Tables() {
    static const std::vector<TableInfo> tables = {
        Table("Unit",
              {{"UNIT ID", 4, 4}, {"CPU ID", 4, 4}, {"Cpu Type Name", 10, 20}, {"Valid", 1, 1}, {"Count", 3, 2}}),
        Table("ID Master", {{"CPU ID", 4, 4}, {"UNIT ID", 4, 4}, {"DRIVE ID", 4, 4}}),
        Table("Odd", {{"rowid", 4, 4}, {"oid", 10, 50}, {"Name\"q", 10, 10}}),
    };
    return tables;
}

const char* DeclaredType(std::int16_t jetType) {
    switch (jetType) {
        case 1:
            return "BIT";
        case 3:
            return "SHORT";
        case 10:
            return "TEXT COLLATE NOCASE";
        default:
            return "LONG";
    }
}

std::string Quote(const std::string& name) {
    std::string out = "\"";
    for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

sqlite3* Database() {
    static sqlite3* const db = [] {
        sqlite3* made = nullptr;
        sqlite3_open(":memory:", &made);
        for (const TableInfo& table : Tables()) {
            std::string sql = "CREATE TABLE " + Quote(table.name) + " (";
            for (std::size_t i = 0; i < table.columns.size(); ++i) {
                sql += (i ? ", " : "") + Quote(table.columns[i].name) + " " + DeclaredType(table.columns[i].jetType);
            }
            sql += "); INSERT INTO " + Quote(table.name) + " DEFAULT VALUES;";
            sqlite3_exec(made, sql.c_str(), nullptr, nullptr, nullptr);
        }
        return made;
    }();
    return db;
}

const TableInfo* Resolve(std::string_view name) {
    for (const TableInfo& table : Tables()) {
        if (table.name.size() == name.size() && strncasecmp(table.name.data(), name.data(), name.size()) == 0)
            return &table;
    }
    return nullptr;
}

bool Documented(std::int32_t code) {
    using namespace dao::jet;
    for (std::int32_t known : {kSyntaxErrorInFrom, kSyntaxErrorInWhere, kSyntaxErrorInExpression, kSyntaxErrorInOrderBy,
                               kTableNotFound, kTooFewParameters, kTypeMismatch})
        if (code == known) return true;
    return false;
}

void Fail(const char* what, const std::string& sql) {
    std::fprintf(stderr, "jet_sql_fuzz: %s\n  %s\n", what, sql.c_str());
    std::abort();
}

}  // namespace

// The cache's translation of `text` as text, or the refusal's number.
std::string Kept(dao::sql::TranslationCache& cache, std::string_view text) {
    try {
        const dao::sql::Translation t = cache.Get(text, Resolve);
        std::string out = t.sql;
        for (const Parameter& p : t.parameters)
            out += "|" + std::to_string(static_cast<int>(p.kind)) + ":" + std::to_string(p.integer) + ":" + p.text;
        return out;
    } catch (const CDaoException& e) {
        return "error " + std::to_string(e.m_pErrorInfo != nullptr ? e.m_pErrorInfo->m_lErrorCode : 0);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static dao::sql::TranslationCache cache;
    // Translated as a new shape, then as a known one.
    dao::sql::TranslationCache fresh;
    const std::string first = Kept(fresh, text);
    if (Kept(fresh, text) != first || Kept(cache, text) != first) Fail("the kept translation differs", first);
    dao::sql::Translation translation;
    try {
        translation = dao::sql::Translate(text, Resolve);
    } catch (const CDaoException& e) {
        if (e.m_pErrorInfo == nullptr || !Documented(e.m_pErrorInfo->m_lErrorCode)) Fail("undocumented refusal", "");
        if (first != "error " + std::to_string(e.m_pErrorInfo->m_lErrorCode)) Fail("the kept refusal differs", first);
        return 0;
    }
    if (translation.table == nullptr) Fail("no table", translation.sql);
    if (first.compare(0, translation.sql.size(), translation.sql) != 0) Fail("the kept translation differs", first);
    std::vector<std::size_t> every(translation.table->columns.size());
    for (std::size_t c = 0; c < every.size(); ++c) every[c] = c;
    if (dao::sql::SelectColumns(translation, every) != translation.sql)
        Fail("every column by position", translation.sql);

    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(Database(), translation.sql.c_str(), -1, &st, nullptr) != SQLITE_OK || st == nullptr)
        Fail("the translation does not prepare", translation.sql);
    if (sqlite3_bind_parameter_count(st) != static_cast<int>(translation.parameters.size()))
        Fail("parameter count", translation.sql);
    if (sqlite3_column_count(st) != static_cast<int>(translation.table->columns.size()) + 1)
        Fail("column count", translation.sql);
    int index = 1;
    for (const Parameter& p : translation.parameters) {
        if (p.kind == Parameter::Kind::Integer) sqlite3_bind_int64(st, index, p.integer);
        if (p.kind == Parameter::Kind::Text)
            sqlite3_bind_text(st, index, p.text.data(), static_cast<int>(p.text.size()), SQLITE_TRANSIENT);
        ++index;
    }
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW) rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) Fail("the translation does not run", translation.sql);
    sqlite3_finalize(st);
    return 0;
}
