// The working part of CDaoRecordset.
//
// Open runs the translated statement once and keeps every selected row with
// its rowid; moves walk that list, so a walk is deterministic whatever the
// recordset changes on the way. A dynaset's Edit, Update and Delete address
// the row by its rowid; AddNew inserts at Update and appends the new row to
// the end of the walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FieldValue.h"
#include "VarnelDao/COleVariant.h"
#include "sql/JetSql.h"

namespace dao {

class Connection;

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

    void Requery();
    bool IsEOF() const;
    bool IsBOF() const;
    void MoveFirst();
    void MoveNext();

    void AddNew();
    void Edit();
    void Update();
    void Delete();
    void CancelUpdate();

    std::int16_t FieldCount() const;
    COleVariant GetFieldValue(int index) const;
    void SetFieldValue(int index, const COleVariant& value);

private:
    enum class Mode { None, Add, Edit };
    struct Row {
        std::int64_t rowid = 0;
        std::vector<Value> values;
        bool deleted = false;
    };

    void Load();
    void RequireOpen() const;
    void RequireChangeable() const;
    void CheckOrdinal(int index) const;
    // The current row, which must exist and not be deleted (3021, 3167).
    Row& CurrentRow();
    const Row& CurrentRow() const;
    void SkipDeleted() noexcept;
    void Discard() noexcept;
    const std::string& InsertSql();
    const std::string& UpdateSql();
    const std::string& DeleteSql();

    Connection* m_connection = nullptr;
    sql::Translation m_translation;
    const sql::TableInfo* m_table = nullptr;
    bool m_snapshot = false;
    bool m_readOnly = false;      // read-only option, or database opened read-only
    bool m_holdsWrite = false;
    std::vector<Row> m_rows;
    std::size_t m_position = 0;   // m_rows.size() is the end
    Mode m_mode = Mode::None;
    std::vector<Value> m_buffer;  // the row being added or edited
    std::string m_insertSql, m_updateSql, m_deleteSql;
};

}  // namespace dao
