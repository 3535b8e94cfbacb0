/*
 * Runs a translated Jet statement into rows held in memory, walks them by position and writes
 * changes back to the file by rowid. Read-only recordsets fill the rows through LoadReadOnly when
 * opened or requeried; changeable ones through EnsureLoaded, which the methods that need a row
 * call first. AddNew and Edit fill m_buffer, SetFieldValue alters it, and only Update sends it to
 * the file and then into the rows. m_rows, m_slots and m_deleted describe the same walk and have
 * to change together.
 */
#include "RecordsetImpl.h"

#include <algorithm>
#include <exception>
#include <iterator>

#include "CodePage.h"
#include "ColumnTypes.h"
#include "Connection.h"
#include "VarnelDao/DaoConstants.h"
#include "VarnelDao/JetError.h"

namespace dao {
namespace {

// An option bit outside this set makes the constructor raise kInvalidArgument instead of being
// ignored.
constexpr int kKnownOptions = kReadOnly | kInconsistent | kSeeChanges;
// Rows a run makes room for at once: a lookup's rows fit without regrowing.
constexpr std::size_t kRowsReserved = 8;

// SQLite numbers parameters from 1, in the order of the list. The index advances for a null as
// well, so later values keep their places. Text is held in code page 1252 and has to be UTF-8 for
// the file.
void BindParameters(Statement& st, const std::vector<sql::Parameter>& parameters) {
    int index = 1;
    for (const sql::Parameter& p : parameters) {
        switch (p.kind) {
            case sql::Parameter::Kind::Null:
                st.BindNull(index);
                break;
            case sql::Parameter::Kind::Integer:
                st.BindInteger(index, p.integer);
                break;
            case sql::Parameter::Kind::Text:
                st.BindText(index, codepage::Cp1252ToUtf8(p.text));
                break;
        }
        ++index;
    }
}

// A slot of -1 marks a column not read. An empty list counts as complete.
bool EveryColumn(const std::vector<int>& slots) noexcept {
    return std::all_of(slots.begin(), slots.end(), [](int slot) { return slot >= 0; });
}

}  // namespace

// The arguments are checked before the connection is touched, so a bad call takes no write claim.
// m_snapshot and m_readOnly must both be set before Changeable() is asked. Attach comes last, when
// nothing more can fail in the reading.
RecordsetImpl::RecordsetImpl(Connection& connection, int openType, const char* jetSql, int options)
    : m_jetSql(jetSql != nullptr ? jetSql : "") {
    if (openType != kOpenDynaset && openType != kOpenSnapshot) ThrowJetError(jet::kInvalidArgument);
    if ((options & ~kKnownOptions) != 0) ThrowJetError(jet::kInvalidArgument);
    m_snapshot = openType == kOpenSnapshot;
    m_readOnly = (options & kReadOnly) != 0 || connection.readOnly();
    if (Changeable()) {
        // The read and every change of a changeable dynaset form one write
        // transaction, so that read-then-write is atomic against others.
        m_write = Connection::WriteClaim(connection);
    }
    m_connection = &connection;
    try {
        // Otherwise the rows are read in one read transaction: a consistent
        // snapshot of the file.
        Connection::ReadScope scope(connection);
        if (Changeable()) {
            SetTranslation(std::make_shared<const sql::Translation>(connection.Translate(m_jetSql)));
            m_added = ResultRows(m_table->columns.size());
            // Prepared now, so that Open reports what running it would.
            connection.Cached(m_translation->sql);
        } else {
            LoadReadOnly();
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so what was begun is
        // undone here.
        CloseQuietly();
        throw;
    }
    connection.Attach(this);
}

RecordsetImpl::~RecordsetImpl() {
    CloseQuietly();
}

// Closing twice is harmless: the second call finds no connection and returns, as does the
// destructor after an explicit Close.
void RecordsetImpl::Close() {
    if (m_connection == nullptr) return;
    Connection* connection = m_connection;
    // What a read-only recordset with rows read tells the next of its statement.
    if (!Changeable() && m_rows && m_rows->size() > 0) {
        // Only a recordset that had rows reports. Without rows no field could be read, and its
        // marks would wrongly say that no column is needed.
        try {
            connection->NoteColumnsRead(m_translation->sql, m_read);
        } catch (...) {
            // Nothing learned: the next reads every column.
        }
    }
    Discard();
    m_rows.reset();
    m_added = ResultRows();
    m_deleted.clear();
    m_connection = nullptr;
    connection->Detach(this);
    // Last, because the commit it may cause can throw; by then the recordset is already empty and
    // detached.
    m_write.Release();
}

void RecordsetImpl::CloseQuietly() noexcept {
    try {
        Close();
    } catch (...) {
        // A destructor cannot report the failed commit; Close() does.
    }
}

// Steps the statement to its end and copies each value, so nothing depends on the statement
// afterwards. Column 0 is reserved for the row key and values start at column 1, which is why the
// loop runs from 1 to `columns`.
std::shared_ptr<ResultRows> RecordsetImpl::Run(const std::string& sql, std::size_t columns,
                                               const std::vector<std::int64_t>& skip) const {
    Statement& st = m_connection->Cached(sql);
    // Resets the cached statement on every way out, exceptions included, so that it is ready for
    // its next user.
    StatementReset reset(st);
    BindParameters(st, m_translation->parameters);
    auto rows = std::make_shared<ResultRows>(columns);
    rows->Reserve(kRowsReserved);
    const bool keys = Changeable();
    while (st.Step()) {
        const std::int64_t rowid = keys ? st.ColumnInteger(0) : 0;
        // The binary search needs `skip` in ascending order. Read-only recordsets pass an empty
        // list, as their rows all carry key 0.
        if (!skip.empty() && std::binary_search(skip.begin(), skip.end(), rowid)) continue;
        rows->BeginRow(rowid);
        for (int i = 1; i <= static_cast<int>(columns); ++i) {
            // One call of the column interface per value; the value itself
            // answers the rest.
            sqlite3_value* value = sqlite3_column_value(st.get(), i);
            switch (sqlite3_value_type(value)) {
                case SQLITE_NULL:
                    rows->AddNull();
                    break;
                case SQLITE_INTEGER:
                    rows->AddInteger(sqlite3_value_int64(value));
                    break;
                default:
                    rows->AddText(st.ColumnText(i));
                    break;  // text, and the text form of reals and blobs
            }
        }
    }
    return rows;
}

void RecordsetImpl::SetTranslation(std::shared_ptr<const sql::Translation> translation) {
    m_translation = std::move(translation);
    m_table = m_translation->table;
    // Filled only once, so the marks of columns already read survive a Requery that sets a
    // translation again.
    if (m_read.empty()) m_read.assign(m_table->columns.size(), 0);
}

bool RecordsetImpl::AllColumnsRead() const noexcept {
    return EveryColumn(m_slots);
}

// m_slots changes only after Run has succeeded; when it throws, the old slots still fit the old
// m_rows.
std::shared_ptr<ResultRows> RecordsetImpl::RunAllColumns(const std::vector<std::int64_t>& skip) {
    const std::size_t columns = m_table->columns.size();
    std::shared_ptr<ResultRows> rows = Run(m_translation->sql, columns, skip);
    m_slots.resize(columns);
    for (std::size_t c = 0; c < columns; ++c) m_slots[c] = static_cast<int>(c);
    return rows;
}

void RecordsetImpl::LoadReadOnly() {
    // Taken before the rows are looked up or read, and inside the caller's read transaction, so
    // stamp and rows describe the same state of the file.
    m_stamp = m_connection->ReadStamp();
    const Connection::LastRun* last = m_connection->FindLastRun(m_jetSql, m_stamp);
    // Rows read for some columns only are taken only while the read that
    // made them goes on, so that the others can be read as they were.
    if (last != nullptr && (m_connection->InSnapshot() || EveryColumn(last->slots))) {
        SetTranslation(last->translation);
        m_rows = last->rows;
        m_slots = last->slots;
    } else {
        if (!m_translation) SetTranslation(std::make_shared<const sql::Translation>(m_connection->Translate(m_jetSql)));
        // Within a snapshot only the columns recordsets of this statement
        // read before are read; any other is read at its first use, in the
        // same read transaction (ReadAllColumns).
        const std::vector<char>* known =
            m_connection->InSnapshot() ? m_connection->ColumnsRead(m_translation->sql) : nullptr;
        std::vector<std::size_t> columns;
        // With four columns of which the first and last are known as read, `columns` becomes {0,
        // 3} and m_slots {0, -1, -1, 1}: table column 3 is value 1 of each row.
        m_slots.assign(m_table->columns.size(), -1);
        for (std::size_t c = 0; c < m_slots.size(); ++c) {
            // A column is left out only when it is known to be unread; with no knowledge, all are
            // read.
            if (known != nullptr && c < known->size() && (*known)[c] == 0) continue;
            m_slots[c] = static_cast<int>(columns.size());
            columns.push_back(c);
        }
        m_rows = columns.size() == m_slots.size()
                     ? RunAllColumns({})
                     : Run(sql::SelectColumns(*m_translation, columns), columns.size(), {});
        // The connection now shares these rows, so a read-only recordset may replace m_rows but
        // not alter what it points to.
        m_connection->KeepLastRun(Connection::LastRun{m_jetSql, m_translation, m_rows, m_slots, m_stamp});
    }
    m_loaded = true;
    m_position = 0;
    m_mode = Mode::None;
}

// Does work only for a changeable recordset, since LoadReadOnly sets m_loaded. It may run in the
// middle of any method that needs a row, so positions taken before it are not valid after it.
void RecordsetImpl::EnsureLoaded() {
    if (m_loaded) return;
    Connection::ReadScope scope(*m_connection);
    // Rows added meanwhile are read again by the statement: they are left
    // out there and join the end of the walk in the order they were added.
    std::vector<std::int64_t> added = m_added.rowids();
    // Sorted for the binary search in Run; m_added itself keeps the order of adding.
    std::sort(added.begin(), added.end());
    std::shared_ptr<ResultRows> rows = RunAllColumns(added);
    // Asked before the added rows join. Three selected and two added rows give five, starting at
    // 0; none selected and two added give two, standing at 2, the end.
    const bool selectedNone = rows->size() == 0;
    rows->Append(m_added);
    m_added = ResultRows(m_table->columns.size());
    m_rows = std::move(rows);
    m_deleted.assign(m_rows->size(), 0);
    // A recordset that selected nothing stood at its end, and stays there.
    m_position = selectedNone ? m_rows->size() : 0;
    m_loaded = true;
}

void RecordsetImpl::LoadDeferred() {
    if (IsOpen()) EnsureLoaded();
}

void RecordsetImpl::ReadAllColumns() noexcept {
    // A stored failure is not tried again. When the run throws, m_rows and m_slots stay as they
    // were, so the columns already read remain usable.
    if (!IsOpen() || !m_rows || AllColumnsRead() || m_readAllFailure) return;
    try {
        // The same read transaction: the same rows in the same order.
        m_rows = RunAllColumns({});
    } catch (...) {
        m_readAllFailure = std::current_exception();
    }
}

void RecordsetImpl::RequireOpen() const {
    if (m_connection == nullptr) ThrowJetError(jet::kInvalidOperation);
}

// The order decides which error is raised: a closed recordset first, then a snapshot, then
// read-only. A snapshot opened with the read-only option gives kNotSupported.
void RecordsetImpl::RequireChangeable() const {
    RequireOpen();
    if (m_snapshot) ThrowJetError(jet::kNotSupported);
    if (m_readOnly) ThrowJetError(jet::kReadOnly);
}

// With four columns 0 to 3 pass, while -1 and 4 raise. The sign is tested before the cast, which
// would turn -1 into a huge number.
void RecordsetImpl::CheckOrdinal(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_table->columns.size()) ThrowJetError(jet::kItemNotFound);
}

// Loads first, because the position means nothing until the rows are there. The end is tested
// before the deleted mark, so the index returned is always within m_rows.
std::size_t RecordsetImpl::CurrentRow() {
    EnsureLoaded();
    if (m_position >= m_rows->size()) ThrowJetError(jet::kNoCurrentRecord);
    if (Deleted(m_position)) ThrowJetError(jet::kRecordDeleted);
    return m_position;
}

void RecordsetImpl::SkipDeleted() noexcept {
    while (m_position < m_rows->size() && Deleted(m_position)) ++m_position;
}

void RecordsetImpl::Discard() noexcept {
    m_mode = Mode::None;
    m_buffer.clear();
}

// An unfinished add or edit is dropped on either path. A read-only recordset runs its statement
// again only when the stamp differs; otherwise it just goes back to the first row.
void RecordsetImpl::Requery() {
    RequireOpen();
    Discard();
    if (Changeable()) {
        // Read again at the first use, with everything changed so far.
        m_loaded = false;
        m_rows.reset();
        m_added = ResultRows(m_table->columns.size());
        m_deleted.clear();
        m_position = 0;
        return;
    }
    Connection::ReadScope scope(*m_connection);
    if (m_connection->ReadStamp() == m_stamp) {
        m_position = 0;  // the same rows again
        return;
    }
    LoadReadOnly();
}

// After Delete the position still stands on the deleted row, so this does not become true until a
// move finds no row left.
bool RecordsetImpl::IsEOF() {
    RequireOpen();
    EnsureLoaded();
    return m_position >= m_rows->size();
}

// Depends only on the number of rows, not on the position.
bool RecordsetImpl::IsBOF() {
    RequireOpen();
    EnsureLoaded();
    return m_rows->size() == 0;
}

void RecordsetImpl::MoveFirst() {
    RequireOpen();
    EnsureLoaded();
    Discard();
    m_position = 0;
    SkipDeleted();
    if (m_position >= m_rows->size()) ThrowJetError(jet::kNoCurrentRecord);
}

// Moving off the last row is allowed and leads to the end; only a move from the end raises. With
// rows 1 and 2 of five deleted, a move from row 0 lands on row 3.
void RecordsetImpl::MoveNext() {
    RequireOpen();
    EnsureLoaded();
    if (m_position >= m_rows->size()) ThrowJetError(jet::kNoCurrentRecord);
    Discard();
    ++m_position;
    SkipDeleted();
}

void RecordsetImpl::AddNew() {
    RequireChangeable();
    Discard();
    // Fields that are not set before Update are stored with the value of a default Value, since
    // the insert names every column.
    m_buffer.assign(m_table->columns.size(), Value{});
    m_mode = Mode::Add;
}

// Works on a copy of the row, so CancelUpdate has nothing to restore. The mode is set last: if
// there is no current row, no edit has begun.
void RecordsetImpl::Edit() {
    RequireChangeable();
    Discard();
    const std::size_t row = CurrentRow();
    m_buffer.clear();
    for (std::size_t c = 0; c < m_rows->columns(); ++c) m_buffer.push_back(m_rows->Copy(row, c));
    m_mode = Mode::Edit;
}

// Built at first use and kept; a changeable recordset keeps its table while open. For columns a
// and b, quoting aside, it reads INSERT INTO T (a, b) VALUES (?1, ?2), so column i binds at i + 1.
const std::string& RecordsetImpl::InsertSql() {
    if (m_insertSql.empty()) {
        std::string names;
        std::string values;
        for (std::size_t i = 0; i < m_table->columns.size(); ++i) {
            if (i > 0) {
                names += ", ";
                values += ", ";
            }
            names += schema::QuoteName(m_table->columns[i].name);
            values += "?" + std::to_string(i + 1);
        }
        m_insertSql = "INSERT INTO " + schema::QuoteName(m_table->name) + " (" + names + ") VALUES (" + values + ")";
    }
    return m_insertSql;
}

// Sets every column, changed or not. With three columns the values are ?1 to ?3 and the row key is
// ?4, which Update binds at n + 1.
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
        m_deleteSql =
            "DELETE FROM " + schema::QuoteName(m_table->name) + " WHERE " + schema::RowKeyName(*m_table) + " = ?1";
    }
    return m_deleteSql;
}

// If the statement fails, the mode and buffer are kept, so the caller can correct a field and call
// Update again or cancel.
void RecordsetImpl::Update() {
    RequireChangeable();
    if (m_mode == Mode::None) ThrowJetError(jet::kUpdateWithoutAddNew);
    const int n = static_cast<int>(m_buffer.size());
    if (m_mode == Mode::Add) {
        // Must come before the statement runs: other recordsets of the connection that have not
        // read their rows do so now, and so do not see this change.
        m_connection->BeforeChange(this);
        Statement& st = m_connection->Cached(InsertSql());
        StatementReset reset(st);
        for (int i = 0; i < n; ++i) Bind(st, i + 1, m_buffer[static_cast<std::size_t>(i)]);
        st.Run();
        const std::int64_t rowid = sqlite3_last_insert_rowid(m_connection->handle());
        // Before the first read the new row waits in m_added, and EnsureLoaded puts it at the end.
        // Afterwards it goes straight into the rows, with a mark in m_deleted to keep both the
        // same length.
        if (!m_loaded) {
            m_added.AppendRow(rowid, m_buffer);
        } else {
            // A recordset at its end stays there: the new row is reached by
            // the next walk from the first row.
            const bool atEnd = m_position >= m_rows->size();
            m_rows->AppendRow(rowid, m_buffer);
            m_deleted.push_back(0);
            if (atEnd) m_position = m_rows->size();
        }
    } else {
        const std::size_t row = CurrentRow();
        m_connection->BeforeChange(this);
        Statement& st = m_connection->Cached(UpdateSql());
        StatementReset reset(st);
        for (int i = 0; i < n; ++i) Bind(st, i + 1, m_buffer[static_cast<std::size_t>(i)]);
        st.BindInteger(n + 1, m_rows->rowid(row));
        st.Run();
        // No row changed means the rowid is gone from the file, for instance through another
        // recordset of the same connection. The row is marked so that later moves pass over it.
        if (sqlite3_changes(m_connection->handle()) == 0) {
            m_deleted[row] = 1;
            Discard();
            ThrowJetError(jet::kRecordDeleted);
        }
        m_rows->SetRow(row, m_buffer);
    }
    Discard();
}

void RecordsetImpl::Delete() {
    RequireChangeable();
    const std::size_t row = CurrentRow();
    Discard();
    m_connection->BeforeChange(this);
    Statement& st = m_connection->Cached(DeleteSql());
    StatementReset reset(st);
    st.BindInteger(1, m_rows->rowid(row));
    st.Run();
    // Read before the error is raised, so the row is marked as deleted whichever recordset removed
    // it. Marking instead of erasing keeps the indexes of the other rows and the position valid.
    const bool gone = sqlite3_changes(m_connection->handle()) == 0;
    m_deleted[row] = 1;
    if (gone) ThrowJetError(jet::kRecordDeleted);
}

// Asks only for an open recordset; a read-only one has no mode to cancel and gets the same error
// as a call without AddNew or Edit.
void RecordsetImpl::CancelUpdate() {
    RequireOpen();
    if (m_mode == Mode::None) ThrowJetError(jet::kUpdateWithoutAddNew);
    Discard();
}

std::int16_t RecordsetImpl::FieldCount() const {
    RequireOpen();
    return static_cast<std::int16_t>(m_table->columns.size());
}

COleVariant RecordsetImpl::GetFieldValue(int index) {
    RequireOpen();
    CheckOrdinal(index);
    const auto i = static_cast<std::size_t>(index);
    // During an add or edit the caller sees the pending values, including those just set, and
    // needs no current row.
    if (m_mode != Mode::None) return ToVariant(m_table->columns[i], m_buffer[i]);
    const std::size_t row = CurrentRow();  // may read the rows first
    m_read[i] = 1;
    if (m_slots[i] < 0) {
        ReadAllColumns();
        // The slot can still be empty only if ReadAllColumns failed, now or earlier, so there is
        // an exception to raise.
        if (m_slots[i] < 0) std::rethrow_exception(m_readAllFailure);
    }
    return ToVariant(m_table->columns[i], m_rows->At(row, static_cast<std::size_t>(m_slots[i])));
}

// The quick way for numbers: it neither loads rows nor throws, and on false the caller can turn to
// GetFieldValue, which reads what is missing or raises the error. The column is marked as read
// only on success.
bool RecordsetImpl::NumberAt(int index, std::int32_t& number) noexcept {
    if (m_connection == nullptr || m_mode != Mode::None || !m_loaded || index < 0 ||
        static_cast<std::size_t>(index) >= m_slots.size() || m_position >= m_rows->size() || Deleted(m_position))
        return false;
    const auto i = static_cast<std::size_t>(index);
    if (m_slots[i] < 0) return false;
    const ValueView value = m_rows->At(m_position, static_cast<std::size_t>(m_slots[i]));
    if (value.kind != Value::Kind::Integer || !ToNumber(m_table->columns[i], value.integer, number)) return false;
    m_read[i] = 1;
    return true;
}

// Changes the buffer only; the file is untouched until Update. The value is converted to its
// stored form first, so a failed conversion leaves the field as it was.
void RecordsetImpl::SetFieldValue(int index, const COleVariant& value) {
    RequireChangeable();
    if (m_mode == Mode::None) ThrowJetError(jet::kUpdateWithoutAddNew);
    CheckOrdinal(index);
    const auto i = static_cast<std::size_t>(index);
    m_buffer[i] = ToStored(m_table->columns[i], value);
}

}  // namespace dao
