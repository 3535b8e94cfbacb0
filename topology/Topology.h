// The topology services over one session: single-field updates of units
// and stations, the CPUs behind a relay unit, the clones of a CPU, and the
// CC-Link and Zenring questions. They read through the query engine
// (records/Records.h). Every failure of a query is returned as its Status;
// exhausted memory raises std::bad_alloc, which the boundary reports as each
// operation's contract says. Arrays handed back are allocated with new[]
// and released by the caller with delete[].
#pragma once

#include <cstdint>

#include <VarnelNetDB/ShareDBRecords.h>

#include "storage/Session.h"
#include "storage/Status.h"

namespace varnel {

Status SetDataToLimitInUnit(Session& session, std::int32_t lUnitID, std::int32_t lLimit);
Status SetDataToAllStationNumberInUnit(Session& session, std::int32_t lUnitID, std::int32_t lAllStationNumber);
Status SetDataToRlyUnitIDInStation(Session& session, std::int32_t lCpuID, std::int32_t lRlyUnitID);
// Writes lValue into eFieldID of the first row whose identifier (kind
// nIDKind) is lID, or of every row of the table for lID -1.
Status SetDataToFieldByID(Session& session, std::uint16_t nTableKind, std::uint16_t nIDKind, _FieldID eFieldID,
                          std::int32_t lID, std::int32_t lValue);

Status GetCpuIDInStationFromRlyUnitID(Session& session, std::int32_t lRlyUnitID, std::int32_t* plCpuID,
                                      std::int32_t* plCount);
Status GetCloneCpuID(Session& session, std::int32_t lCpuID, std::int32_t* plCpuID, std::int32_t* plCount);

Status GetCCLinkExistenceCheck(Session& session, std::int32_t lCpuID, std::int32_t* plCount,
                               _STDBUNITINFO** ppstUnitInfo);
Status GetCCLinkTotalStationCount(Session& session, std::int32_t lUnitID, std::int32_t* plTotal);
Status GetStationOfCCLinkInformation(Session& session, std::int32_t lUnitID, std::int32_t* plCount,
                                     _STDBSTATIONINFO** ppstStationInfo, _STDBUNITINFO** ppstUnitInfo);

Status GetZENRINGExistenceCheck(Session& session, std::int32_t lCpuID, std::int32_t* plCount,
                                _STDBUNITINFO** ppstUnitInfo);
Status GetZenringTotalStationCount(Session& session, std::int32_t lUnitID, std::int32_t* plTotal);
Status GetStationOfZenringInformation(Session& session, std::int32_t lUnitID, std::int32_t* plCount,
                                      _STDBSTATIONINFO** ppstStationInfo, _STDBUNITINFO** ppstUnitInfo);

}  // namespace varnel
