// A forward-walkable set of rows selected by a Jet SQL statement.
#pragma once

#include <cstdint>
#include <memory>

#include "COleVariant.h"

class CDaoDatabase;

namespace dao {
class RecordsetImpl;
}

class CDaoRecordset {
public:
    explicit CDaoRecordset(CDaoDatabase* pDatabase);
    ~CDaoRecordset();  // closes, discarding an unfinished add or edit
    CDaoRecordset(const CDaoRecordset&) = delete;
    CDaoRecordset& operator=(const CDaoRecordset&) = delete;

    // Opens over a Jet SELECT statement. Types kOpenDynaset (2) and
    // kOpenSnapshot (4); options kReadOnly (4), kInconsistent (16),
    // kSeeChanges (512). A freshly opened recordset stands on its first row.
    // A changeable dynaset on a database opened for writing holds a write
    // transaction from Open to Close.
    void Open(int nOpenType, const char* lpszSQL, int nOptions = 0);
    void Close();
    bool IsOpen() const;

    void Requery();  // re-runs the statement and stands on the first row
    bool IsEOF() const;
    bool IsBOF() const;
    void MoveFirst();
    void MoveNext();

    void AddNew();
    void Edit();
    void Update();
    void Delete();
    void CancelUpdate();

    std::int16_t GetFieldCount() const;
    // Whether the recordset reads the table named `lpszName`, and whether its
    // column at `nIndex` is named `lpszName` (3265 out of range): names in
    // single-byte text, compared as the engine compares them (ASCII letters
    // without case).
    bool ReadsTable(const char* lpszName) const;
    bool IsFieldNamed(int nIndex, const char* lpszName) const;
    // A caller's mark on the table the recordset reads (for a check of its
    // columns done once): kept on the database's connection until the
    // file's schema changes.
    bool IsTableMarked() const;
    void MarkTable();
    COleVariant GetFieldValue(int nIndex) const;
    // The number GetFieldValue(nIndex) would carry in its VT_I2, VT_I4 or
    // VT_BOOL payload, read without making the variant; false (nothing read)
    // whenever GetFieldValue would give anything else or fail: then it tells.
    bool GetFieldNumber(int nIndex, std::int32_t& lValue) const;
    void SetFieldValue(int nIndex, const COleVariant& varValue);

private:
    CDaoDatabase* m_pDatabase;
    std::unique_ptr<dao::RecordsetImpl> m_impl;
};
