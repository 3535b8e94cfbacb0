// Single-field updates of the topology's working values: "Limit" and
// "All Station Number" of units, "Relay UNIT ID" of stations, on one row or
// on every row of the table.
#include <cstdint>
#include <cstdio>

#include <VarnelDao/CDaoException.h>
#include <VarnelDao/CDaoRecordset.h>
#include <VarnelNetDB/GCVarnelShareDBHandler.h>

#include "schema/Catalogue.h"
#include "storage/Status.h"

namespace {

// "SELECT * FROM [" + table + "] WHERE " + table + ".[" + id + "] = " + number
// and a terminator fit with room to spare.
constexpr std::size_t kStatementSize = 2 * varnel::kTableNameSize + varnel::kIDNameSize + 64;

}  // namespace

std::uint32_t GCVarnelShareDBHandler::SetDataToLimitInUnit(std::int32_t lUnitID, std::int32_t lLimit) {
    return SetDataToFieldByID(varnel::kTableUnit, varnel::kIDKindUnit, FIELD_LIMIT, lUnitID, lLimit);
}

std::uint32_t GCVarnelShareDBHandler::SetDataToAllStationNumberInUnit(std::int32_t lUnitID,
                                                                      std::int32_t lAllStationNumber) {
    return SetDataToFieldByID(varnel::kTableUnit, varnel::kIDKindUnit, FIELD_ALL_STATION_NUMBER, lUnitID,
                              lAllStationNumber);
}

std::uint32_t GCVarnelShareDBHandler::SetDataToRlyUnitIDInStation(std::int32_t lCpuID, std::int32_t lRlyUnitID) {
    return SetDataToFieldByID(varnel::kTableStation, varnel::kIDKindCpu, FIELD_RELAY_UNIT_ID, lCpuID, lRlyUnitID);
}

// Every value is stored unchanged; only the key -1 is special. A key that
// no row carries leaves the recordset without a current row, so the engine
// refuses the edit and its error is returned with nothing written. No
// transaction surrounds the "every row" case: rows completed before an
// error keep the new value.
std::uint32_t GCVarnelShareDBHandler::SetDataToFieldByID(std::uint16_t nTableKind, std::uint16_t nIDKind,
                                                         _FieldID eFieldID, std::int32_t lID, std::int32_t lValue) {
    char tableName[varnel::kTableNameSize] = {};
    GetTableName(nTableKind, tableName);

    // The key is a number: the engine takes it as a bound parameter.
    char sql[kStatementSize] = {};
    if (lID == varnel::kAllRows) {
        std::snprintf(sql, sizeof sql, "SELECT * FROM [%s]", tableName);
    } else {
        char idName[varnel::kIDNameSize] = {};
        GetIDName(nIDKind, idName);
        std::snprintf(sql, sizeof sql, "SELECT * FROM [%s] WHERE %s.[%s] = %d", tableName, tableName, idName,
                      static_cast<int>(lID));
    }

    std::uint32_t status = OpenDataBase(0);
    if (status != 0) {
        CloseDataBase();
        return status;
    }
    status = OpenRecordset(sql, varnel::kOpenDynaset, varnel::kOptionInconsistent);
    if (status != 0) {
        CloseDataBase();
        return status;
    }

    std::int32_t value = lValue;
    try {
        if (lID == varnel::kAllRows) {
            status = SetSameDataToField(nTableKind, eFieldID, &value, m_pRecordset);
        } else {
            // Only the first row the statement delivers is changed.
            m_pRecordset->Edit();
            status = SetDataToField(nTableKind, eFieldID, &value, m_pRecordset);
            if (status == 0) m_pRecordset->Update();
        }
    } catch (const CDaoException& e) {
        status = varnel::StatusOf(e);
    }

    // Closing discards a row left in edit mode by a failed field write.
    // The write transaction commits when the recordset closes; a failed
    // commit is this call's failure, never a success.
    const std::uint32_t closed = CloseRecordset();
    CloseDataBase();
    return status != 0 ? status : closed;
}
