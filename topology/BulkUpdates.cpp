// Single-field updates of the topology's working values: "Limit" and
// "All Station Number" of units, "Relay UNIT ID" of stations, on one row or
// on every row of the table.
#include <cstdint>
#include <string>

#include <VarnelDao/CDaoException.h>
#include <VarnelDao/CDaoRecordset.h>

#include "records/Statement.h"
#include "schema/Catalogue.h"
#include "schema/Lookups.h"
#include "storage/Session.h"
#include "storage/Status.h"
#include "topology/Topology.h"

using varnel::Session;
using varnel::Status;

Status varnel::SetDataToLimitInUnit(Session& session, std::int32_t lUnitID, std::int32_t lLimit) {
    return SetDataToFieldByID(session, varnel::kTableUnit, varnel::kIDKindUnit, FIELD_LIMIT, lUnitID, lLimit);
}

Status varnel::SetDataToAllStationNumberInUnit(Session& session, std::int32_t lUnitID, std::int32_t lAllStationNumber) {
    return SetDataToFieldByID(session, varnel::kTableUnit, varnel::kIDKindUnit, FIELD_ALL_STATION_NUMBER, lUnitID,
                              lAllStationNumber);
}

Status varnel::SetDataToRlyUnitIDInStation(Session& session, std::int32_t lCpuID, std::int32_t lRlyUnitID) {
    return SetDataToFieldByID(session, varnel::kTableStation, varnel::kIDKindCpu, FIELD_RELAY_UNIT_ID, lCpuID,
                              lRlyUnitID);
}

// Every value is stored unchanged; only the key -1 is special. A key that
// no row carries leaves the recordset without a current row, so the engine
// refuses the edit and its error is returned with nothing written. No
// transaction surrounds the "every row" case: rows completed before an
// error keep the new value.
Status varnel::SetDataToFieldByID(Session& session, std::uint16_t nTableKind, std::uint16_t nIDKind, _FieldID eFieldID,
                                  std::int32_t lID, std::int32_t lValue) {
    char tableName[varnel::kTableNameSize] = {};
    session.GetTableName(nTableKind, tableName);

    // The key is a number: the engine takes it as a bound parameter.
    std::string sql = varnel::records::SelectAllFrom(tableName);
    if (lID != varnel::kAllRows) {
        char idName[varnel::kIDNameSize] = {};
        varnel::GetIDName(nIDKind, idName);
        varnel::records::AppendClause(sql, varnel::records::WhereEquals(tableName, idName, lID));
    }

    if (const Status status = session.OpenSession(0, sql.c_str(), varnel::kOpenDynaset, varnel::kOptionInconsistent);
        !status.ok())
        return status;
    varnel::SessionCloser closer(session);

    std::int32_t value = lValue;
    Status status;
    if (lID == varnel::kAllRows) {
        status = session.SetSameDataToField(nTableKind, eFieldID, &value, session.m_pRecordset);
    } else {
        // Only the first row the statement delivers is changed.
        session.m_pRecordset->Edit();
        status = session.SetDataToField(nTableKind, eFieldID, &value, session.m_pRecordset);
        if (status.ok()) session.m_pRecordset->Update();
    }

    // Closing discards a row left in edit mode by a failed field write; the
    // write transaction commits then, and a failed commit is this call's
    // failure.
    return closer.Close(status);
}
