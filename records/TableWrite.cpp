// Writing record arrays: each record becomes a new row, except in a
// one-record table, whose single row each record overwrites.
#include <cstdint>
#include <string>

#include <VarnelDao/CDaoException.h>
#include <VarnelDao/CDaoRecordset.h>

#include "records/Records.h"
#include "records/Statement.h"
#include "schema/Catalogue.h"
#include "storage/Session.h"
#include "storage/Status.h"

namespace {

// Tables whose rows travel as one of the host's record types. The others
// ("Overlap", "ID Master", unknown kinds) cannot be written from records:
// doing so would add empty rows or edit a row without change.
bool HasRecordType(std::uint16_t tableKind) {
    switch (tableKind) {
        case varnel::kTableStation:
        case varnel::kTableUnit:
        case varnel::kTableDrive:
        case varnel::kTableFile:
        case varnel::kTableCnct:
        case varnel::kTableHost:
            return true;
        default:
            return false;
    }
}

}  // namespace

namespace varnel {

Status SetShareDBData(Session& session, std::uint16_t nTableKind, void* pData, std::int32_t lCount) {
    if (!HasRecordType(nTableKind)) return Status::NotPermitted();

    char tableName[kTableNameSize] = {};
    session.GetTableName(nTableKind, tableName);
    const std::string sql = records::SelectAllFrom(tableName);

    if (const Status status = session.OpenSession(0, sql.c_str(), kOpenDynaset, kOptionInconsistent); !status.ok())
        return status;
    SessionCloser closer(session);

    const bool oneRecord = session.IsOneRecordTable(nTableKind) != 0;
    CDaoRecordset& recordset = *session.m_pRecordset;
    Status status;
    for (std::int32_t index = 0; index < lCount; ++index) {
        if (oneRecord)
            recordset.Edit();
        else
            recordset.AddNew();
        // A failed record leaves its row unfinished; closing discards it.
        status = session.SetData(nTableKind, pData, index, &recordset);
        if (!status.ok()) break;
        recordset.Update();
    }
    return closer.Close(status);
}

}  // namespace varnel
