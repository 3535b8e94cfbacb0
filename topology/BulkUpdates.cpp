// Single-field updates of the topology's working values: "Limit" and
// "All Station Number" of units, "Relay UNIT ID" of stations, on one row or
// on every row of the table.
#include <cstdint>
#include <string>

#include <VarnelDao/CDaoException.h>
#include <VarnelDao/CDaoRecordset.h>
#include <VarnelNetDB/GCVarnelShareDBHandler.h>

#include "records/Statement.h"
#include "schema/Catalogue.h"
#include "storage/Status.h"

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
    std::string sql = varnel::records::SelectAllFrom(tableName);
    if (lID != varnel::kAllRows) {
        char idName[varnel::kIDNameSize] = {};
        GetIDName(nIDKind, idName);
        varnel::records::AppendClause(sql, varnel::records::WhereEquals(tableName, idName, lID));
    }

    std::uint32_t status = OpenSession(0, sql.c_str(), varnel::kOpenDynaset, varnel::kOptionInconsistent);
    if (status != 0) return status;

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

    // Closing discards a row left in edit mode by a failed field write; the
    // write transaction commits then, and a failed commit is this call's
    // failure.
    return CloseSession(status);
}
