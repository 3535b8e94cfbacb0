// Writing record arrays: each record becomes a new row, except in a
// one-record table, whose single row each record overwrites.
#include <cstdint>
#include <string>

#include <VarnelDao/CDaoException.h>
#include <VarnelDao/CDaoRecordset.h>
#include <VarnelNetDB/GCVarnelShareDBHandler.h>

#include "records/Session.h"
#include "records/Statement.h"
#include "schema/Catalogue.h"
#include "storage/Status.h"

using varnel::records::ScopeExit;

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

std::uint32_t GCVarnelShareDBHandler::SetShareDBData(std::uint16_t nTableKind, void* pData, std::int32_t lCount) {
    if (!HasRecordType(nTableKind)) return 1;

    char tableName[varnel::kTableNameSize] = {};
    GetTableName(nTableKind, tableName);
    const std::string sql = varnel::records::SelectAllFrom(tableName);

    ScopeExit closeAll([this] { CloseSession(0); });
    std::uint32_t status = OpenSession(0, sql.c_str(), varnel::kOpenDynaset, varnel::kOptionInconsistent);
    if (status != 0) return status;

    const bool oneRecord = IsOneRecordTable(nTableKind) != 0;
    try {
        for (std::int32_t index = 0; index < lCount; ++index) {
            if (oneRecord)
                m_pRecordset->Edit();
            else
                m_pRecordset->AddNew();
            // A failed record leaves its row unfinished; closing discards it.
            status = SetData(nTableKind, pData, index, m_pRecordset);
            if (status != 0) break;
            m_pRecordset->Update();
        }
    } catch (const CDaoException& e) {
        status = varnel::StatusOf(e);
    }
    return CloseSession(status);
}
