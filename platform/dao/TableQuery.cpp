// Queries as values (VarnelDao/TableQuery.h): prepared once per connection,
// run by binding and stepping, and their values converted as a recordset's
// field reads convert them (FieldValue.h).
#include "VarnelDao/TableQuery.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "CodePage.h"
#include "ColumnTypes.h"
#include "Connection.h"
#include "ErrorMap.h"
#include "QueryCache.h"
#include "VarnelDao/CDaoDatabase.h"
#include "VarnelDao/CDaoException.h"
#include "VarnelDao/DaoConstants.h"
#include "VarnelDao/JetError.h"

namespace dao {
namespace {

void AppendQuotedName(std::string& out, std::string_view name) {
    out += '"';
    for (char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    out += '"';
}

// The table column named `cp1252` (ASCII letters without case); nullptr
// when there is none.
const sql::ColumnInfo* FindColumn(const sql::TableInfo& table, std::string_view cp1252) {
    const std::string name = codepage::Cp1252ToUtf8(cp1252);
    for (const sql::ColumnInfo& column : table.columns) {
        if (column.name.size() == name.size() && strncasecmp(column.name.data(), name.data(), name.size()) == 0)
            return &column;
    }
    return nullptr;
}

// A column of `shape` by its layout position, or 3061 (Jet takes an unknown
// name for a parameter).
const sql::ColumnInfo& Resolve(const sql::TableInfo& table, const QueryShape& shape, int position) {
    const std::string& name = shape.layout.at(static_cast<std::size_t>(position));
    const sql::ColumnInfo* column = FindColumn(table, name);
    if (column == nullptr) ThrowJetError(jet::kTooFewParameters, name);
    return *column;
}

// The first columns of the table must be the layout's, in its order.
void CheckLayout(const sql::TableInfo& table, const QueryShape& shape) {
    for (std::size_t i = 0; i < shape.layout.size(); ++i) {
        const std::string name = codepage::Cp1252ToUtf8(shape.layout[i]);
        if (i >= table.columns.size() || table.columns[i].name.size() != name.size() ||
            strncasecmp(table.columns[i].name.data(), name.data(), name.size()) != 0) {
            ThrowJetError(jet::kItemNotFound, shape.layout[i]);
        }
    }
}

template <typename T>
bool Fits(std::int64_t n) noexcept {
    return n >= std::numeric_limits<T>::min() && n <= std::numeric_limits<T>::max();
}

// The checks a recordset's field read makes of a stored integer (3349
// outside the column's range).
void CheckInteger(const sql::ColumnInfo& column, std::int64_t n) {
    const bool fits = column.jetType == kTypeInteger                                  ? Fits<std::int16_t>(n)
                      : column.jetType == kTypeBoolean || column.jetType == kTypeText ? true
                                                                                      : Fits<std::int32_t>(n);
    if (!fits) ThrowJetError(jet::kNumericOverflow);
}

// Text stored in a column that holds numbers is refused (3464).
void CheckText(const sql::ColumnInfo& column) {
    if (column.jetType == kTypeBoolean || column.jetType == kTypeInteger || column.jetType == kTypeLong)
        ThrowJetError(jet::kTypeMismatch);
}

}  // namespace

PreparedQuery::PreparedQuery(Connection& connection, const QueryShape& shape, int* active) {
    const sql::TableInfo* table = connection.FindTable(shape.table);
    if (table == nullptr) ThrowJetError(jet::kTableNotFound, shape.table);
    const std::string rowid = schema::RowKeyName(*table);
    if (rowid.empty()) ThrowJetError(jet::kSyntaxErrorInFrom);

    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < shape.read.size(); ++i) {
        if (i > 0) sql += ", ";
        // Read columns are checked by the layout below.
        const auto position = static_cast<std::size_t>(shape.read[i]);
        AppendQuotedName(sql, codepage::Cp1252ToUtf8(shape.layout.at(position)));
    }
    if (shape.read.empty()) sql += rowid;
    sql += " FROM ";
    AppendQuotedName(sql, table->name);

    bool mismatch = false;
    for (std::size_t k = 0; k < shape.keys.size(); ++k) {
        const sql::ColumnInfo& column = Resolve(*table, shape, shape.keys[k]);
        const bool textColumn = column.jetType == kTypeText;
        mismatch = mismatch || textColumn != shape.textKeys.at(k);
        m_booleanKeys.push_back(column.jetType == kTypeBoolean);
        sql += k == 0 ? " WHERE " : " AND ";
        AppendQuotedName(sql, column.name);
        sql += " = ?";
        sql += std::to_string(k + 1);
    }
    sql += " ORDER BY ";
    if (shape.order >= 0) {
        const sql::ColumnInfo& column = Resolve(*table, shape, shape.order);
        AppendQuotedName(sql, column.name);
        // Jet's True (-1) sorts before False (0); stored as 1 and 0, a
        // Boolean sorts the other way round.
        if (shape.descending != (column.jetType == kTypeBoolean)) sql += " DESC";
        sql += ", ";
    }
    sql += rowid;
    if (mismatch) ThrowJetError(jet::kTypeMismatch);
    CheckLayout(*table, shape);

    for (int position : shape.read) m_columns.push_back(Resolve(*table, shape, position));
    m_statement = Statement(connection.handle(), sql, true);
    m_statement.CountActiveIn(active);
}

QueryRun::QueryRun(CDaoDatabase& database, const QueryKey& key, ShapeFn shape, const void* context,
                   std::span<const KeyValue> values) {
    Connection* connection = database.connection();
    if (connection == nullptr) ThrowJetError(jet::kInvalidOperation);
    if (connection->CheckDeferred()) {
        // A shape not prepared yet is prepared from table descriptions read
        // after the checks.
        if (connection->Queries().Find(key) != nullptr) {
            Start(*connection, key, shape, context, values);
            if (FirstStepUnchecked(*connection)) return;
            m_query = nullptr;  // the checks may drop the prepared queries
        }
        connection->CheckInSnapshot();
    }
    Start(*connection, key, shape, context, values);
}

void QueryRun::Start(Connection& connection, const QueryKey& key, ShapeFn shape, const void* context,
                     std::span<const KeyValue> values) {
    m_query = connection.Queries().Find(key);
    if (m_query == nullptr)
        m_query = &connection.Queries().Add(
            key, std::make_unique<PreparedQuery>(connection, shape(context), connection.Queries().ActiveCounter()));
    if (values.size() != m_query->keyCount()) ThrowJetError(jet::kInvalidArgument);
    Statement& statement = m_query->statement();
    m_stmt = statement.get();
    for (std::size_t k = 0; k < values.size(); ++k) {
        const int index = static_cast<int>(k + 1);
        if (values[k].text.data() != nullptr) {
            statement.BindText(index, codepage::Cp1252ToUtf8(values[k].text));
        } else if (m_query->booleanKey(k)) {
            // Compared as Jet compares with its -1 and 0.
            statement.BindInteger(index, sql::StoredBooleanOperand(values[k].number));
        } else {
            statement.BindInteger(index, values[k].number);
        }
    }
}

bool QueryRun::FirstStepUnchecked(Connection& connection) {
    Statement& statement = m_query->statement();
    try {
        m_row = statement.Step();
    } catch (const CDaoException& e) {
        // Checking first would only wait for the lock once more.
        if (e.m_pErrorInfo->m_lErrorCode == jet::kLockedByOther) throw;
        return false;  // the checks tell what is wrong with the file
    }
    // Not even the version of the file it read, or the file was changed by
    // a commit since it was checked: the checks decide, in a snapshot.
    if (!connection.UnchangedSinceCheck()) {
        statement.Reset();
        return false;
    }
    connection.ConfirmCheck();
    m_stepped = true;
    return true;
}

QueryRun::~QueryRun() {
    if (m_rowMutex != nullptr) sqlite3_mutex_leave(m_rowMutex);
    if (m_query != nullptr) m_query->statement().Reset();
}

bool QueryRun::Next() {
    if (m_rowMutex != nullptr) sqlite3_mutex_leave(std::exchange(m_rowMutex, nullptr));
    const bool row = std::exchange(m_stepped, false) ? m_row : m_query->statement().Step();
    if (!row) return false;
    // Held while the row is read, so that its values are protected ones,
    // each read without a lock of its own.
    m_rowMutex = sqlite3_db_mutex(sqlite3_db_handle(m_stmt));
    if (m_rowMutex != nullptr) sqlite3_mutex_enter(m_rowMutex);
    return true;
}

bool QueryRun::Number(int i, std::int32_t& number) const {
    const sql::ColumnInfo& column = m_query->column(i);
    sqlite3_value* value = sqlite3_column_value(m_stmt, i);
    switch (sqlite3_value_type(value)) {
        case SQLITE_NULL:
            return false;
        case SQLITE_INTEGER: {
            const std::int64_t n = sqlite3_value_int64(value);
            CheckInteger(column, n);
            // A text column's value reads as text, which is no number.
            number = column.jetType == kTypeText      ? 0
                     : column.jetType == kTypeBoolean ? (n != 0 ? -1 : 0)
                                                      : static_cast<std::int32_t>(n);
            return true;
        }
        default:
            CheckText(column);
            number = 0;
            return true;
    }
}

bool QueryRun::Text(int i, char* target, std::size_t width) const {
    const sql::ColumnInfo& column = m_query->column(i);
    sqlite3_value* value = sqlite3_column_value(m_stmt, i);
    const int type = sqlite3_value_type(value);
    if (type == SQLITE_NULL) return false;
    if (width == 0) return true;
    if (type == SQLITE_INTEGER) {
        const std::int64_t n = sqlite3_value_int64(value);
        CheckInteger(column, n);
        // Only a text column gives a number as text; the others give none.
        const std::string text = column.jetType == kTypeText ? std::to_string(n) : std::string();
        const std::size_t length = std::min(text.size(), width - 1);
        std::memcpy(target, text.data(), length);
        target[length] = '\0';
        return true;
    }
    CheckText(column);
    const auto* utf8 = reinterpret_cast<const char*>(sqlite3_value_text(value));
    const std::string_view stored(utf8 != nullptr ? utf8 : "", static_cast<std::size_t>(sqlite3_value_bytes(value)));
    // ASCII is the same in both; only other text is converted (and copied).
    const bool ascii = std::none_of(stored.begin(), stored.end(), [](char c) { return (c & 0x80) != 0; });
    const std::string converted = ascii ? std::string() : codepage::Utf8ToCp1252(stored);
    const std::string_view text = ascii ? stored : std::string_view(converted);
    const std::size_t length = std::min(strnlen(text.data(), text.size()), width - 1);
    std::memcpy(target, text.data(), length);
    target[length] = '\0';
    return true;
}

}  // namespace dao
