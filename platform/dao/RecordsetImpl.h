// The working part of CDaoRecordset.
//
// A recordset walks a list of the rows its statement selected, each with its
// rowid, so a walk is deterministic whatever the recordset changes on the
// way. A dynaset's Edit, Update and Delete address the row by its rowid;
// AddNew inserts at Update and appends the new row to the end of the walk.
//
// When the rows are read:
// - a read-only recordset (snapshot, read-only option or read-only database)
//   reads them at Open, in one read transaction; Requery reads them again
//   unless the file is unchanged since (RowsStamp), and an Open of the very
//   statement the connection ran last, on an unchanged file, takes that
//   run's rows instead of running it again; within a snapshot, its rows
//   hold only the columns that recordsets of its statement read before
//   (every column until one with rows has closed), and the others are read,
//   all together and from the same read transaction, at the first read of
//   one of them or before the snapshot ends;
// - a changeable dynaset holds the write lock from Open, so no other
//   connection can change what it selects: it reads its rows at their first
//   use (a move, a test of the position, a field read, Edit or Delete), or
//   before another recordset of the connection changes a row. Rows it adds
//   before that join the end of the walk, as if read at Open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "Connection.h"
#include "FieldValue.h"
#include "ResultRows.h"
#include "VarnelDao/COleVariant.h"
#include "sql/JetSql.h"

namespace dao {

class RecordsetImpl {
public:
    RecordsetImpl(Connection& connection, int openType, const char* jetSql, int options);
    ~RecordsetImpl();
    RecordsetImpl(const RecordsetImpl&) = delete;
    RecordsetImpl& operator=(const RecordsetImpl&) = delete;

    // Discards an unfinished add or edit and ends the recordset's share of
    // the write transaction (committing it when it is the last). Throws when
    // that commit fails; the recordset is closed either way.
    void Close();
    void CloseQuietly() noexcept;
    bool IsOpen() const noexcept { return m_connection != nullptr; }

    // Reads the rows now if their reading was deferred; the connection calls
    // it before another recordset changes a row.
    void LoadDeferred();
    // Reads the columns a read-only recordset left unread, in the read
    // transaction its rows came from; the connection calls it before that
    // transaction ends. A failure is reported by the next read of such a column.
    void ReadAllColumns() noexcept;

    void Requery();
    bool IsEOF();
    bool IsBOF();
    void MoveFirst();
    void MoveNext();

    void AddNew();
    void Edit();
    void Update();
    void Delete();
    void CancelUpdate();

    std::int16_t FieldCount() const;
    // The table the recordset reads, with its columns in table order.
    const sql::TableInfo& Table() const noexcept { return *m_table; }
    COleVariant GetFieldValue(int index);
    // GetFieldValue's number for a current row's integer value that converts
    // without error; false, reading nothing, in every other case.
    bool NumberAt(int index, std::int32_t& number) noexcept;
    void SetFieldValue(int index, const COleVariant& value);

private:
    enum class Mode { None, Add, Edit };

    bool Changeable() const noexcept { return !m_snapshot && !m_readOnly; }
    // Runs `sql` (the translation's statement, or one selecting fewer
    // columns) into new rows of `columns` values, leaving out `skip` (rowids,
    // ascending). Rows of a read-only recordset carry no key (0).
    std::shared_ptr<ResultRows> Run(const std::string& sql, std::size_t columns,
                                    const std::vector<std::int64_t>& skip) const;
    // The same with every column, each at its table position.
    std::shared_ptr<ResultRows> RunAllColumns(const std::vector<std::int64_t>& skip);
    void SetTranslation(std::shared_ptr<const sql::Translation> translation);
    bool AllColumnsRead() const noexcept;
    // A read-only recordset's rows, from the connection's last run when it
    // is of this statement on an unchanged file. Within a read transaction.
    void LoadReadOnly();
    void EnsureLoaded();
    void RequireOpen() const;
    void RequireChangeable() const;
    void CheckOrdinal(int index) const;
    // The index of the current row, which must exist and not be deleted
    // (3021, 3167).
    std::size_t CurrentRow();
    bool Deleted(std::size_t row) const noexcept { return row < m_deleted.size() && m_deleted[row] != 0; }
    void SkipDeleted() noexcept;
    void Discard() noexcept;
    const std::string& InsertSql();
    const std::string& UpdateSql();
    const std::string& DeleteSql();

    Connection* m_connection = nullptr;
    std::string m_jetSql;
    std::shared_ptr<const sql::Translation> m_translation;
    const sql::TableInfo* m_table = nullptr;
    bool m_snapshot = false;
    bool m_readOnly = false;         // read-only option, or database opened read-only
    Connection::WriteClaim m_write;  // held by a changeable recordset while open
    // The rows of the walk; a read-only recordset may share them with the
    // connection and never changes them.
    std::shared_ptr<ResultRows> m_rows;
    // Per table column, its place among the values of a row of m_rows; -1 for
    // a column not read yet (read-only recordsets within a snapshot).
    std::vector<int> m_slots;
    std::vector<char> m_read;             // per table column: read through GetFieldValue
    std::exception_ptr m_readAllFailure;  // why ReadAllColumns failed
    RowsStamp m_stamp;                    // when a read-only recordset's rows were read
    bool m_loaded = false;
    ResultRows m_added;           // rows added before a deferred read
    std::vector<char> m_deleted;  // per row of a changeable dynaset
    std::size_t m_position = 0;   // m_rows->size() is the end
    Mode m_mode = Mode::None;
    std::vector<Value> m_buffer;  // the row being added or edited
    std::string m_insertSql, m_updateSql, m_deleteSql;
};

}  // namespace dao
