// Reading and changing the host station, the "CPU ID" of the single row of
// the table "Host".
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
// The stored value that names no station.
constexpr std::int32_t kNoStation = -1;
}  // namespace

std::uint32_t GCVarnelShareDBHandler::GetHostStation(std::int32_t* plCpuID) {
    *plCpuID = kNoStation;

    char tableName[varnel::kTableNameSize] = {};
    GetTableName(varnel::kTableHost, tableName);
    const std::string sql = varnel::records::SelectAllFromTable(tableName);

    ScopeExit closeAll([this] { CloseSession(0); });
    std::uint32_t status = OpenSession(1, sql.c_str(), varnel::kOpenDynaset, varnel::kOptionReadOnly);
    if (status != 0) return status;

    try {
        m_pRecordset->Requery();
        // The result is element 0 of a Host record array: a Null column reads 0.
        status = GetData(varnel::kTableHost, plCpuID, 0, m_pRecordset);
    } catch (const CDaoException& e) {
        status = varnel::StatusOf(e);
    }
    return CloseSession(status);
}

std::uint32_t GCVarnelShareDBHandler::ChangeHostStation(std::int32_t lCpuID) {
    char tableName[varnel::kTableNameSize] = {};
    GetTableName(varnel::kTableHost, tableName);
    const std::string sql = varnel::records::SelectAllFromTable(tableName);

    ScopeExit closeAll([this] { CloseSession(0); });
    std::uint32_t status = OpenSession(0, sql.c_str(), varnel::kOpenDynaset, varnel::kOptionInconsistent);
    if (status != 0) return status;

    try {
        // The freshly opened recordset stands on the table's only row; with no
        // row the engine refuses the edit and nothing is created.
        m_pRecordset->Edit();
        status = SetDataToField(varnel::kTableHost, FIELD_CPU_ID, &lCpuID, m_pRecordset);
        if (status == 0) m_pRecordset->Update();
    } catch (const CDaoException& e) {
        status = varnel::StatusOf(e);
    }
    return CloseSession(status);
}
