/*
 * Collects a table definition in memory and then writes it to the database in one step. Create
 * starts the definition, CreateField adds checked columns, and Append makes the table with its
 * indexes. Names stay in the caller's code page 1252 until Append converts them to UTF-8. After a
 * successful Append, a new Create must come before further use.
 */
#include "VarnelDao/CDaoTableDef.h"

#include <strings.h>

#include <algorithm>

#include "CodePage.h"
#include "ColumnTypes.h"
#include "Connection.h"
#include "VarnelDao/CDaoDatabase.h"
#include "VarnelDao/DaoConstants.h"
#include "VarnelDao/JetError.h"

CDaoTableDef::CDaoTableDef(CDaoDatabase* pDatabase) : m_pDatabase(pDatabase) {}

void CDaoTableDef::Create(const char* lpszName, std::int32_t lAttributes) {
    if (lAttributes != 0) dao::ThrowJetError(dao::jet::kInvalidArgument);
    const std::string name = lpszName != nullptr ? lpszName : "";
    if (!dao::schema::IsValidName(name)) dao::ThrowJetError(dao::jet::kInvalidName, name);
    // State changes only after both checks, so a refused name leaves an earlier definition intact.
    // An accepted one discards the columns collected so far.
    m_name = name;
    m_columns.clear();
    m_bCreated = true;
}

void CDaoTableDef::CreateField(const char* lpszName, std::int16_t nType, std::int32_t lSize, std::int32_t lAttributes) {
    if (!m_bCreated) dao::ThrowJetError(dao::jet::kInvalidOperation);
    if (lAttributes != 0) dao::ThrowJetError(dao::jet::kInvalidArgument);
    const std::string name = lpszName != nullptr ? lpszName : "";
    if (!dao::schema::IsValidName(name)) dao::ThrowJetError(dao::jet::kInvalidName, name);
    std::int32_t size = 0;
    // Only text uses lSize; the other types take their fixed size whatever the caller passes.
    switch (nType) {
        case dao::kTypeBoolean:
            size = dao::kSizeBoolean;
            break;
        case dao::kTypeInteger:
            size = dao::kSizeInteger;
            break;
        case dao::kTypeLong:
            size = dao::kSizeLong;
            break;
        case dao::kTypeText:
            if (lSize < 1 || lSize > dao::kMaxTextSize) dao::ThrowJetError(dao::jet::kInvalidArgument);
            size = lSize;
            break;
        default:
            dao::ThrowJetError(dao::jet::kTypeMismatch);
    }
    // SQLite also matches column names without ASCII case, so "Id" and "ID" let through here would
    // fail later in CREATE TABLE.
    const bool taken = std::any_of(m_columns.begin(), m_columns.end(),
                                   [&name](const Column& c) { return strcasecmp(c.name.c_str(), name.c_str()) == 0; });
    if (taken) dao::ThrowJetError(dao::jet::kFieldExists, name);
    m_columns.push_back(Column{name, nType, size});
}

void CDaoTableDef::Append() {
    if (!m_bCreated || m_pDatabase == nullptr || m_pDatabase->connection() == nullptr) {
        dao::ThrowJetError(dao::jet::kInvalidOperation);
    }
    dao::Connection& connection = *m_pDatabase->connection();
    if (connection.readOnly()) dao::ThrowJetError(dao::jet::kReadOnly);
    if (m_columns.empty()) dao::ThrowJetError(dao::jet::kNoFields);

    dao::sql::TableInfo table;
    table.name = dao::codepage::Cp1252ToUtf8(m_name);
    // The checks take the UTF-8 name, the form the schema holds, while the errors quote the name
    // as the caller gave it.
    if (dao::Connection::IsReservedName(table.name)) dao::ThrowJetError(dao::jet::kInvalidName, m_name);
    // This looks at every schema entry, so an index of that name blocks the table too.
    if (connection.NameTaken(table.name)) dao::ThrowJetError(dao::jet::kTableExists, m_name);
    for (const Column& c : m_columns) {
        table.columns.push_back(dao::sql::ColumnInfo{dao::codepage::Cp1252ToUtf8(c.name), c.type, c.size});
    }
    // The table and the engine's indexes of it are made together.
    connection.Atomically([&] {
        connection.Exec(dao::schema::CreateTableSql(table).c_str());
        for (const std::string& index : dao::schema::CreateIndexSql(table)) connection.Exec(index.c_str());
    });
    // Reached only on success: after a failure the definition is kept and Append can be called
    // again.
    m_bCreated = false;
}
