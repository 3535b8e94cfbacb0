// The properties a database of ours keeps about itself: locale, version,
// identity, the write counter and the revision of its indexes.
#include "Connection.h"

#include <map>

#include "ColumnTypes.h"
#include "ForeignJournal.h"
#include "VarnelDao/DaoConstants.h"
#include "VarnelDao/JetError.h"

namespace dao {
namespace {

// A table name cannot be bound as an SQL parameter, so the statements below splice in this quoted
// form.
std::string PropertiesTable() {
    return schema::QuoteName(kPropertiesTable);
}

}  // namespace

void Connection::InitializeNew(const std::string& locale, std::int32_t version) {
    Exec(("PRAGMA application_id=" + std::to_string(kApplicationId)).c_str());
    Exec(("PRAGMA user_version=" + std::to_string(kFormatRevision)).c_str());
    // "Value" has no declared type, so SQLite keeps text (the locale) and integers (the version)
    // as they are bound. The primary key on "Name" is what INSERT OR REPLACE and the ON CONFLICT
    // in NoteWrite act on.
    Exec(("CREATE TABLE " + PropertiesTable() + R"( ("Name" TEXT PRIMARY KEY NOT NULL, "Value" NOT NULL))").c_str());
    SetProperties(locale, version);
    StoreIdentity(journal::NewIdentity());
    // Every table made in it gets the engine's indexes as it is created.
    StoreProperty(kPropertyIndexes, kIndexRevision);
    m_indexRevision = kIndexRevision;
}

// Names not matched here, such as the write counter, are skipped. Without an index row
// m_indexRevision keeps its value.
void Connection::LoadProperties() {
    const std::string sql = R"(SELECT "Name", "Value" FROM )" + PropertiesTable();
    // A trial prepare, made only while the statement is not cached, tells a missing table
    // (SQLITE_ERROR) from other failures, which are left to the Cached call. Finalizing a null
    // statement does nothing, so it can precede the test of rc.
    if (!m_statements.Contains(sql)) {
        sqlite3_stmt* raw = nullptr;
        const int rc = sqlite3_prepare_v2(handle(), sql.c_str(), -1, &raw, nullptr);
        sqlite3_finalize(raw);
        // Our marks without our properties table: the file is damaged.
        if (rc == SQLITE_ERROR) ThrowJetError(jet::kCorrupt);
    }
    Statement& st = Cached(sql);
    StatementReset reset(st);
    bool haveLocale = false;
    bool haveVersion = false;
    bool haveIdentity = false;
    while (st.Step()) {
        const std::string_view name = st.ColumnText(0);
        if (name == kPropertyLocale) {
            m_locale = std::string(st.ColumnText(1));
            haveLocale = true;
        } else if (name == kPropertyVersion) {
            m_version = static_cast<std::int32_t>(st.ColumnInteger(1));
            haveVersion = true;
        } else if (name == kPropertyIndexes) {
            m_indexRevision = static_cast<std::int32_t>(st.ColumnInteger(1));
        } else if (name == kPropertyIdentity) {
            haveIdentity = true;
        }
    }
    // Set on each load, so a missing identity row makes NoteWrite create one.
    m_hasIdentity = haveIdentity;
    if (!haveLocale || !haveVersion) ThrowJetError(jet::kCorrupt);
}

// Each member is assigned after its row is written, so an exception from the write leaves it as it
// was.
void Connection::SetProperties(const std::string& locale, std::int32_t version) {
    Statement st(handle(), "INSERT OR REPLACE INTO " + PropertiesTable() + R"( ("Name", "Value") VALUES (?1, ?2))");
    st.BindText(1, kPropertyLocale);
    st.BindText(2, locale);
    st.Run();
    m_locale = locale;
    StoreProperty(kPropertyVersion, version);
    m_version = version;
}

void Connection::StoreIdentity(const std::string& identity) {
    Statement st(handle(), "INSERT OR REPLACE INTO " + PropertiesTable() + R"( ("Name", "Value") VALUES (?1, ?2))");
    st.BindText(1, kPropertyIdentity);
    st.BindText(2, identity);
    st.Run();
    m_hasIdentity = true;
}

// Reads the row on each call; empty when there is none.
std::string Connection::Identity() const {
    Statement st(handle(), "SELECT \"Value\" FROM " + PropertiesTable() + " WHERE \"Name\" = ?1");
    st.BindText(1, kPropertyIdentity);
    return st.Step() ? std::string(st.ColumnText(0)) : std::string();
}

// A new database has no counter row, which reads as 0 until the first NoteWrite.
std::int64_t Connection::WriteCount() const {
    Statement st(handle(), "SELECT \"Value\" FROM " + PropertiesTable() + " WHERE \"Name\" = ?1");
    st.BindText(1, kPropertyWrites);
    return st.Step() ? st.ColumnInteger(0) : 0;
}

void Connection::NoteWrite() {
    // Before any other change, so that the journal's first page is the one
    // that names the database (a file made before the identity gets one).
    if (!m_hasIdentity) StoreIdentity(journal::NewIdentity());
    // The first call inserts 1, later ones turn 1 into 2, then 3; SQLite does the addition, so no
    // count is held in memory.
    RunCached(("INSERT INTO " + PropertiesTable() + R"( ("Name", "Value") VALUES (')" + kPropertyWrites +
               R"(', 1) ON CONFLICT ("Name") DO UPDATE SET "Value" = "Value" + 1)")
                  .c_str());
}

// Changes the file only: callers update the matching member themselves.
void Connection::StoreProperty(const char* name, std::int64_t value) const {
    Statement st(handle(), "INSERT OR REPLACE INTO " + PropertiesTable() + R"( ("Name", "Value") VALUES (?1, ?2))");
    st.BindText(1, name);
    st.BindInteger(2, value);
    st.Run();
}

void Connection::AddMissingIndexes() noexcept {
    // A higher stored revision also returns here, so it is never lowered.
    if (m_indexRevision >= kIndexRevision || readOnly()) return;
    // Another writer holding the file: no waiting, the next open tries again.
    sqlite3_busy_timeout(handle(), 0);
    try {
        Atomically([this] {
            std::map<std::string, sql::TableInfo> tables;
            {
                // One row per column: a table A with columns x and y gives (A, x), (A, y),
                // gathered into one entry in declared order. The inner scope ends this query
                // before the schema it reads is changed.
                Statement st(handle(),
                             "SELECT t.name, c.name FROM sqlite_schema AS t, pragma_table_info(t.name) AS c "
                             "WHERE t.type = 'table' ORDER BY t.name, c.cid");
                while (st.Step()) {
                    const std::string table(st.ColumnText(0));
                    if (IsReservedName(table)) continue;
                    sql::TableInfo& info = tables[table];
                    info.name = table;
                    // Only the name is filled in, so CreateIndexSql has no other column details to
                    // go by.
                    info.columns.push_back(sql::ColumnInfo{std::string(st.ColumnText(1)), 0, 0});
                }
            }
            for (const auto& [name, table] : tables) {
                for (const std::string& index : schema::CreateIndexSql(table)) Exec(index.c_str());
            }
            // Comes last, so the revision is recorded only after every index statement has run.
            StoreProperty(kPropertyIndexes, kIndexRevision);
        });
        // Skipped when the block throws, so a later call tries again.
        m_indexRevision = kIndexRevision;
    } catch (...) {
        // Left without them: every result is the same, only slower.
    }
    // Reached on success and failure alike, since the catch swallows everything; otherwise the
    // connection would go on with no waiting on locks.
    sqlite3_busy_timeout(handle(), m_settings.busyTimeoutMs);
}

}  // namespace dao
