#include "RecordsetImpl.h"

#include "CodePage.h"
#include "ColumnTypes.h"
#include "Connection.h"
#include "VarnelDao/DaoConstants.h"
#include "VarnelDao/JetError.h"

namespace dao {
namespace {

constexpr int kKnownOptions = kReadOnly | kInconsistent | kSeeChanges;

}  // namespace

RecordsetImpl::RecordsetImpl(Connection& connection, int openType, const char* jetSql, int options) {
    if (openType != kOpenDynaset && openType != kOpenSnapshot) ThrowJetError(jet::kInvalidArgument);
    if ((options & ~kKnownOptions) != 0) ThrowJetError(jet::kInvalidArgument);
    m_snapshot = openType == kOpenSnapshot;
    m_readOnly = (options & kReadOnly) != 0 || connection.readOnly();
    if (!m_snapshot && !m_readOnly) {
        // The read and every change of a changeable dynaset form one write
        // transaction, so that read-then-write is atomic against others.
        connection.BeginWrite();
        m_holdsWrite = true;
    }
    m_connection = &connection;
    try {
        // Otherwise the rows are read in one read transaction: a consistent
        // snapshot of the file.
        Connection::ReadScope scope(connection);
        m_translation = sql::Translate(jetSql != nullptr ? jetSql : "", [&connection](std::string_view name) {
            return connection.FindTable(name);
        });
        m_table = m_translation.table;
        Load();
    } catch (...) {
        CloseQuietly();
        throw;
    }
    connection.Attach(this);
}

RecordsetImpl::~RecordsetImpl() { CloseQuietly(); }

void RecordsetImpl::Close() {
    if (m_connection == nullptr) return;
    Connection* connection = m_connection;
    Discard();
    m_rows.clear();
    m_connection = nullptr;
    connection->Detach(this);
    if (m_holdsWrite) {
        m_holdsWrite = false;
        connection->EndWrite();
    }
}

void RecordsetImpl::CloseQuietly() noexcept {
    try {
        Close();
    } catch (...) {
        // A destructor cannot report the failed commit; Close() does.
    }
}

void RecordsetImpl::Load() {
    Statement& st = m_connection->Cached(m_translation.sql);
    StatementReset reset(st);
    int index = 1;
    for (const sql::Parameter& p : m_translation.parameters) {
        switch (p.kind) {
        case sql::Parameter::Kind::Null: st.BindNull(index); break;
        case sql::Parameter::Kind::Integer: st.BindInteger(index, p.integer); break;
        case sql::Parameter::Kind::Text: st.BindText(index, codepage::Cp1252ToUtf8(p.text)); break;
        }
        ++index;
    }
    const std::size_t columns = m_table->columns.size();
    std::vector<Row> rows;
    while (st.Step()) {
        Row row;
        row.rowid = st.ColumnInteger(0);
        row.values.reserve(columns);
        for (std::size_t i = 0; i < columns; ++i) row.values.push_back(ReadColumn(st, static_cast<int>(i + 1)));
        rows.push_back(std::move(row));
    }
    m_rows = std::move(rows);
    m_position = 0;
    m_mode = Mode::None;
}

void RecordsetImpl::RequireOpen() const {
    if (m_connection == nullptr) ThrowJetError(jet::kInvalidOperation);
}

void RecordsetImpl::RequireChangeable() const {
    RequireOpen();
    if (m_snapshot) ThrowJetError(jet::kNotSupported);
    if (m_readOnly) ThrowJetError(jet::kReadOnly);
}

void RecordsetImpl::CheckOrdinal(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_table->columns.size()) ThrowJetError(jet::kItemNotFound);
}

RecordsetImpl::Row& RecordsetImpl::CurrentRow() {
    if (m_position >= m_rows.size()) ThrowJetError(jet::kNoCurrentRecord);
    Row& row = m_rows[m_position];
    if (row.deleted) ThrowJetError(jet::kRecordDeleted);
    return row;
}

const RecordsetImpl::Row& RecordsetImpl::CurrentRow() const {
    return const_cast<RecordsetImpl*>(this)->CurrentRow();
}

void RecordsetImpl::SkipDeleted() noexcept {
    while (m_position < m_rows.size() && m_rows[m_position].deleted) ++m_position;
}

void RecordsetImpl::Discard() noexcept {
    m_mode = Mode::None;
    m_buffer.clear();
}

void RecordsetImpl::Requery() {
    RequireOpen();
    Discard();
    Connection::ReadScope scope(*m_connection);
    Load();
}

bool RecordsetImpl::IsEOF() const {
    RequireOpen();
    return m_position >= m_rows.size();
}

bool RecordsetImpl::IsBOF() const {
    RequireOpen();
    return m_rows.empty();
}

void RecordsetImpl::MoveFirst() {
    RequireOpen();
    Discard();
    m_position = 0;
    SkipDeleted();
    if (m_position >= m_rows.size()) ThrowJetError(jet::kNoCurrentRecord);
}

void RecordsetImpl::MoveNext() {
    RequireOpen();
    if (m_position >= m_rows.size()) ThrowJetError(jet::kNoCurrentRecord);
    Discard();
    ++m_position;
    SkipDeleted();
}

void RecordsetImpl::AddNew() {
    RequireChangeable();
    Discard();
    m_buffer.assign(m_table->columns.size(), Value{});
    m_mode = Mode::Add;
}

void RecordsetImpl::Edit() {
    RequireChangeable();
    Discard();
    m_buffer = CurrentRow().values;
    m_mode = Mode::Edit;
}

const std::string& RecordsetImpl::InsertSql() {
    if (m_insertSql.empty()) {
        std::string names, values;
        for (std::size_t i = 0; i < m_table->columns.size(); ++i) {
            if (i > 0) { names += ", "; values += ", "; }
            names += schema::QuoteName(m_table->columns[i].name);
            values += "?" + std::to_string(i + 1);
        }
        m_insertSql = "INSERT INTO " + schema::QuoteName(m_table->name) + " (" + names + ") VALUES (" + values + ")";
    }
    return m_insertSql;
}

const std::string& RecordsetImpl::UpdateSql() {
    if (m_updateSql.empty()) {
        std::string sets;
        const std::size_t n = m_table->columns.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0) sets += ", ";
            sets += schema::QuoteName(m_table->columns[i].name) + " = ?" + std::to_string(i + 1);
        }
        m_updateSql = "UPDATE " + schema::QuoteName(m_table->name) + " SET " + sets + " WHERE " +
                      schema::RowKeyName(*m_table) + " = ?" + std::to_string(n + 1);
    }
    return m_updateSql;
}

const std::string& RecordsetImpl::DeleteSql() {
    if (m_deleteSql.empty()) {
        m_deleteSql = "DELETE FROM " + schema::QuoteName(m_table->name) + " WHERE " + schema::RowKeyName(*m_table) +
                      " = ?1";
    }
    return m_deleteSql;
}

void RecordsetImpl::Update() {
    RequireChangeable();
    if (m_mode == Mode::None) ThrowJetError(jet::kUpdateWithoutAddNew);
    const int n = static_cast<int>(m_buffer.size());
    if (m_mode == Mode::Add) {
        Statement& st = m_connection->Cached(InsertSql());
        StatementReset reset(st);
        for (int i = 0; i < n; ++i) Bind(st, i + 1, m_buffer[static_cast<std::size_t>(i)]);
        st.Run();
        Row row;
        row.rowid = sqlite3_last_insert_rowid(m_connection->handle());
        row.values = std::move(m_buffer);
        // A recordset at its end stays there: the new row is reached by the
        // next walk from the first row.
        const bool atEnd = m_position >= m_rows.size();
        m_rows.push_back(std::move(row));
        if (atEnd) m_position = m_rows.size();
    } else {
        Row& row = CurrentRow();
        Statement& st = m_connection->Cached(UpdateSql());
        StatementReset reset(st);
        for (int i = 0; i < n; ++i) Bind(st, i + 1, m_buffer[static_cast<std::size_t>(i)]);
        st.BindInteger(n + 1, row.rowid);
        st.Run();
        if (sqlite3_changes(m_connection->handle()) == 0) {
            row.deleted = true;
            Discard();
            ThrowJetError(jet::kRecordDeleted);
        }
        row.values = std::move(m_buffer);
    }
    Discard();
}

void RecordsetImpl::Delete() {
    RequireChangeable();
    Row& row = CurrentRow();
    Discard();
    Statement& st = m_connection->Cached(DeleteSql());
    StatementReset reset(st);
    st.BindInteger(1, row.rowid);
    st.Run();
    const bool gone = sqlite3_changes(m_connection->handle()) == 0;
    row.deleted = true;
    if (gone) ThrowJetError(jet::kRecordDeleted);
}

void RecordsetImpl::CancelUpdate() {
    RequireOpen();
    if (m_mode == Mode::None) ThrowJetError(jet::kUpdateWithoutAddNew);
    Discard();
}

std::int16_t RecordsetImpl::FieldCount() const {
    RequireOpen();
    return static_cast<std::int16_t>(m_table->columns.size());
}

COleVariant RecordsetImpl::GetFieldValue(int index) const {
    RequireOpen();
    CheckOrdinal(index);
    const auto i = static_cast<std::size_t>(index);
    if (m_mode != Mode::None) return ToVariant(m_table->columns[i], m_buffer[i]);
    return ToVariant(m_table->columns[i], CurrentRow().values[i]);
}

void RecordsetImpl::SetFieldValue(int index, const COleVariant& value) {
    RequireChangeable();
    if (m_mode == Mode::None) ThrowJetError(jet::kUpdateWithoutAddNew);
    CheckOrdinal(index);
    const auto i = static_cast<std::size_t>(index);
    m_buffer[i] = ToStored(m_table->columns[i], value);
}

}  // namespace dao
