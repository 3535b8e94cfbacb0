// The host's questions about CC-Link networks: a CPU's CC-Link units, a
// network's total station count, and the stations behind a CC-Link unit.
#include <cstdint>
#include <cstdio>

#include "records/Records.h"
#include "schema/Catalogue.h"
#include "storage/HeldDatabase.h"
#include "storage/Session.h"
#include "storage/Status.h"
#include "topology/Rows.h"
#include "topology/Topology.h"

using varnel::Session;
using varnel::Status;

using varnel::storage::HeldDatabase;
using varnel::topology::CountRows;
using varnel::topology::NewHostArray;
using varnel::topology::ReadFirst;
using varnel::topology::ReadRows;
using varnel::topology::ReleaseHostArray;
using varnel::topology::Rows;

namespace {

// The statement finding a station's own CC-Link unit: the unit of its CPU
// at the station number by which it is connected. The numbers are taken by
// the engine as bound parameters.
constexpr std::size_t kOwnCCLinkUnitSQLSize = 160;

void FormatOwnCCLinkUnitSQL(char (&sql)[kOwnCCLinkUnitSQLSize], std::int32_t cpu, std::int32_t stationNumber) {
    std::snprintf(sql, sizeof sql,
                  "SELECT * FROM [Unit] WHERE (((Unit.[CPU ID])=%d) AND ((Unit.[Link Type])=%d) AND "
                  "((Unit.[Station Number])=%d))",
                  static_cast<int>(cpu), static_cast<int>(varnel::kLinkTypeCCLink), static_cast<int>(stationNumber));
}

}  // namespace

// Hands over an array of as many records as the CPU has units, of which the
// first *plCount hold its qualifying units in ascending "Unit Number". The
// pointer is left as it was when the CPU is not of the CC-Link series or has
// no unit; a failed read takes the array back (pointer null). On exhausted
// memory the count is left unwritten and an array already handed over stays
// the caller's.
Status varnel::GetCCLinkExistenceCheck(Session& session, std::int32_t lCpuID, std::int32_t* plCount,
                                       _STDBUNITINFO** ppstUnitInfo) {
    const HeldDatabase held(
        session.m_pDataBase, [&session] { return session.OpenDataBase(1, true); },
        [&session] { (void)session.CloseDataBase(); });
    _STDBSTATIONINFO station{};
    bool exists = false;
    Status status = ReadFirst(
        [&session, lCpuID](void* data, std::int32_t* count) {
            return GetShareDBData(session, varnel::kTableStation, varnel::kIDKindCpu, lCpuID, data, count);
        },
        station, exists);
    if (!status.ok() || !exists || station.nCpuSeries != varnel::kCpuSeriesCCLink) {
        *plCount = 0;
        return status;
    }

    std::int32_t cpu = lCpuID;
    std::int32_t units = 0;
    status = GetShareDBDataEx(session, varnel::kTableUnit, FIELD_CPU_ID, &cpu, varnel::kSortNone, FIELD_CPU_ID, nullptr,
                              &units);
    if (!status.ok() || units == 0) {
        *plCount = 0;
        return status;
    }

    *ppstUnitInfo = NewHostArray<_STDBUNITINFO>(units);
    Rows<_STDBUNITINFO> read(units);
    std::int32_t delivered = read.capacity();
    status = GetShareDBDataEx(session, varnel::kTableUnit, FIELD_CPU_ID, &cpu, varnel::kSortAscending,
                              FIELD_UNIT_NUMBER, read.data(), &delivered);
    if (!status.ok() || delivered == 0) {
        ReleaseHostArray(*ppstUnitInfo);
        *plCount = 0;
        return status;
    }
    read.SetReadCount(delivered);

    std::int32_t copied = 0;
    for (const _STDBUNITINFO& unit : read) {
        if (unit.lLinkType == varnel::kLinkTypeCCLink && unit.lStationType == varnel::kStationTypeCCLinkListed &&
            unit.lLimit == varnel::kLimitNone)
            (*ppstUnitInfo)[copied++] = unit;
    }
    *plCount = copied;
    return Status::Ok();
}

// The "All Station Number" of the first CC-Link unit with that "UNIT ID";
// 0 when no unit has it; left as the caller set it when none is CC-Link.
Status varnel::GetCCLinkTotalStationCount(Session& session, std::int32_t lUnitID, std::int32_t* plTotal) {
    auto unitWithID = [&session, lUnitID](void* data, std::int32_t* count) mutable {
        return GetShareDBDataEx(session, varnel::kTableUnit, FIELD_UNIT_ID, &lUnitID, varnel::kSortNone, FIELD_UNIT_ID,
                                data, count);
    };
    const HeldDatabase held(
        session.m_pDataBase, [&session] { return session.OpenDataBase(1, true); },
        [&session] { (void)session.CloseDataBase(); });
    std::int32_t count = 0;
    Status status = CountRows(unitWithID, count);
    if (!status.ok() || count == 0) {
        *plTotal = 0;
        return status;
    }
    Rows<_STDBUNITINFO> units;
    status = ReadRows(unitWithID, count, units);
    if (!status.ok()) {
        *plTotal = 0;
        return status;
    }
    for (const _STDBUNITINFO& unit : units) {
        if (unit.lLinkType == varnel::kLinkTypeCCLink) {
            *plTotal = unit.lAllStationNumber;
            break;
        }
    }
    return Status::Ok();
}

// Entry 0: the unit and its CPU's Station row. Entries 1 on: the stations
// whose "Relay UNIT ID" names the unit, in ascending "Cnct Station Number",
// each with its own CC-Link unit; a station without such a unit, or whose
// CPU has no "Cnct" row, is skipped. Both arrays hold one record more than
// the stations behind the unit; only the first *plCount are filled. A
// failing query in the station walk takes both arrays back (pointers null)
// and returns 1.
Status varnel::GetStationOfCCLinkInformation(Session& session, std::int32_t lUnitID, std::int32_t* plCount,
                                             _STDBSTATIONINFO** ppstStationInfo, _STDBUNITINFO** ppstUnitInfo) {
    const HeldDatabase held(
        session.m_pDataBase, [&session] { return session.OpenDataBase(1, true); },
        [&session] { (void)session.CloseDataBase(); });
    _STDBUNITINFO unit{};
    _STDBSTATIONINFO station{};
    bool exists = false;
    Status status = ReadFirst(
        [&session, lUnitID](void* data, std::int32_t* count) mutable {
            return GetShareDBDataEx(session, varnel::kTableUnit, FIELD_UNIT_ID, &lUnitID, varnel::kSortNone,
                                    FIELD_UNIT_ID, data, count);
        },
        unit, exists);
    if (status.ok() && exists) {
        status = ReadFirst(
            [&session, &unit](void* data, std::int32_t* count) {
                return GetShareDBData(session, varnel::kTableStation, varnel::kIDKindCpu, unit.lCpuID, data, count);
            },
            station, exists);
    }
    if (!status.ok() || !exists) {
        *plCount = 0;
        return status;
    }

    auto stationsBehind = [&session, lUnitID](void* data, std::int32_t* count) mutable {
        return GetShareDBDataEx(session, varnel::kTableStation, FIELD_RELAY_UNIT_ID, &lUnitID, varnel::kSortAscending,
                                FIELD_CNCT_STATION_NUMBER, data, count);
    };
    std::int32_t behind = 0;
    status = CountRows(stationsBehind, behind);
    Rows<_STDBSTATIONINFO> stations;
    if (status.ok()) status = ReadRows(stationsBehind, behind, stations);
    if (!status.ok()) {
        *plCount = 0;
        return status;
    }

    *ppstUnitInfo = NewHostArray<_STDBUNITINFO>(behind + 1);
    *ppstStationInfo = NewHostArray<_STDBSTATIONINFO>(behind + 1);
    (*ppstUnitInfo)[0] = unit;
    (*ppstStationInfo)[0] = station;
    std::int32_t next = 1;

    for (const _STDBSTATIONINFO& relayed : stations) {
        char sql[kOwnCCLinkUnitSQLSize] = {};
        FormatOwnCCLinkUnitSQL(sql, relayed.lCpuID, relayed.lCnctStationNumber);
        _STDBUNITINFO own{};
        status = ReadFirst(
            [&session, &sql](void* data, std::int32_t* count) {
                return GetShareDBDataSQL(session, varnel::kTableUnit, sql, data, count);
            },
            own, exists);
        std::int32_t connections = 0;
        if (status.ok() && exists)
            status = GetShareDBData(session, varnel::kTableCnct, varnel::kIDKindCpu, own.lCpuID, nullptr, &connections);
        if (!status.ok()) {
            ReleaseHostArray(*ppstUnitInfo);
            ReleaseHostArray(*ppstStationInfo);
            *plCount = 0;
            // The walk reports any failed query as absent (1).
            return Status::Absent();
        }
        if (!exists || connections == 0) continue;
        (*ppstUnitInfo)[next] = own;
        (*ppstStationInfo)[next] = relayed;
        ++next;
    }
    *plCount = next;
    return Status::Ok();
}
