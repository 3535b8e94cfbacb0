// The host's questions about CC-Link networks: a CPU's CC-Link units, a
// network's total station count, and the stations behind a CC-Link unit.
#include <cstdint>
#include <cstdio>
#include <new>

#include <VarnelNetDB/GCVarnelShareDBHandler.h>

#include "schema/Catalogue.h"
#include "storage/HeldDatabase.h"
#include "topology/Rows.h"

using varnel::storage::HeldDatabase;
using varnel::topology::NewHostArray;
using varnel::topology::ReadAll;
using varnel::topology::ReadFirst;
using varnel::topology::ReadOutcome;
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
std::uint32_t GCVarnelShareDBHandler::GetCCLinkExistenceCheck(std::int32_t lCpuID, std::int32_t* plCount,
                                                              _STDBUNITINFO** ppstUnitInfo) {
    try {
        const HeldDatabase held(m_pDataBase, [this] { return OpenDataBase(1, true); }, [this] { CloseDataBase(); });
        _STDBSTATIONINFO station{};
        bool exists = false;
        std::uint32_t status = ReadFirst(
            [this, lCpuID](void* data, std::int32_t* count) {
                return GetShareDBData(varnel::kTableStation, varnel::kIDKindCpu, lCpuID, data, count);
            },
            station, exists);
        if (status != 0 || !exists || station.nCpuSeries != varnel::kCpuSeriesCCLink) {
            *plCount = 0;
            return status;
        }

        std::int32_t cpu = lCpuID;
        Rows<_STDBUNITINFO> read;
        const ReadOutcome outcome = ReadAll(
            [this, &cpu](void* data, std::int32_t* count) {
                return GetShareDBDataEx(varnel::kTableUnit, FIELD_CPU_ID, &cpu, varnel::kSortAscending,
                                        FIELD_UNIT_NUMBER, data, count);
            },
            varnel::topology::kUnitsOfCpuCapacity, read);
        if (!outcome.counted || *outcome.counted == 0) {
            *plCount = 0;
            return outcome.status;
        }
        // Units were counted but not read: the array handed over is taken back.
        if (outcome.status != 0 || read.empty()) {
            *ppstUnitInfo = nullptr;
            *plCount = 0;
            return outcome.status;
        }

        *ppstUnitInfo = NewHostArray<_STDBUNITINFO>(*outcome.counted);
        std::int32_t copied = 0;
        for (const _STDBUNITINFO& unit : read) {
            if (unit.lLinkType == varnel::kLinkTypeCCLink && unit.lStationType == varnel::kStationTypeCCLinkListed &&
                unit.lLimit == varnel::kLimitNone)
                (*ppstUnitInfo)[copied++] = unit;
        }
        *plCount = copied;
        return 0;
    } catch (const std::bad_alloc&) {
        return varnel::kStatusNoMemory;
    }
}

// The "All Station Number" of the first CC-Link unit with that "UNIT ID";
// 0 when no unit has it; left as the caller set it when none is CC-Link.
std::uint32_t GCVarnelShareDBHandler::GetCCLinkTotalStationCount(std::int32_t lUnitID, std::int32_t* plTotal) {
    auto unitWithID = [this, lUnitID](void* data, std::int32_t* count) mutable {
        return GetShareDBDataEx(varnel::kTableUnit, FIELD_UNIT_ID, &lUnitID, varnel::kSortNone, FIELD_UNIT_ID, data,
                                count);
    };
    try {
        const HeldDatabase held(m_pDataBase, [this] { return OpenDataBase(1, true); }, [this] { CloseDataBase(); });
        Rows<_STDBUNITINFO> units;
        const ReadOutcome outcome = ReadAll(unitWithID, varnel::topology::kUnitsWithIDCapacity, units);
        if (outcome.status != 0 || *outcome.counted == 0) {
            *plTotal = 0;
            return outcome.status;
        }
        for (const _STDBUNITINFO& unit : units) {
            if (unit.lLinkType == varnel::kLinkTypeCCLink) {
                *plTotal = unit.lAllStationNumber;
                break;
            }
        }
        return 0;
    } catch (const std::bad_alloc&) {
        *plTotal = 0;
        return varnel::kStatusNoMemory;
    }
}

// Entry 0: the unit and its CPU's Station row. Entries 1 on: the stations
// whose "Relay UNIT ID" names the unit, in ascending "Cnct Station Number",
// each with its own CC-Link unit; a station without such a unit, or whose
// CPU has no "Cnct" row, is skipped. Both arrays hold one record more than
// the stations behind the unit; only the first *plCount are filled. A
// failing query in the station walk takes both arrays back (pointers null)
// and returns 1.
std::uint32_t GCVarnelShareDBHandler::GetStationOfCCLinkInformation(std::int32_t lUnitID, std::int32_t* plCount,
                                                                    _STDBSTATIONINFO** ppstStationInfo,
                                                                    _STDBUNITINFO** ppstUnitInfo) {
    try {
        const HeldDatabase held(m_pDataBase, [this] { return OpenDataBase(1, true); }, [this] { CloseDataBase(); });
        _STDBUNITINFO unit{};
        _STDBSTATIONINFO station{};
        bool exists = false;
        std::uint32_t status = ReadFirst(
            [this, lUnitID](void* data, std::int32_t* count) mutable {
                return GetShareDBDataEx(varnel::kTableUnit, FIELD_UNIT_ID, &lUnitID, varnel::kSortNone, FIELD_UNIT_ID,
                                        data, count);
            },
            unit, exists);
        if (status == 0 && exists) {
            status = ReadFirst(
                [this, &unit](void* data, std::int32_t* count) {
                    return GetShareDBData(varnel::kTableStation, varnel::kIDKindCpu, unit.lCpuID, data, count);
                },
                station, exists);
        }
        if (status != 0 || !exists) {
            *plCount = 0;
            return status;
        }

        auto stationsBehind = [this, lUnitID](void* data, std::int32_t* count) mutable {
            return GetShareDBDataEx(varnel::kTableStation, FIELD_RELAY_UNIT_ID, &lUnitID, varnel::kSortAscending,
                                    FIELD_CNCT_STATION_NUMBER, data, count);
        };
        Rows<_STDBSTATIONINFO> stations;
        const ReadOutcome outcome = ReadAll(stationsBehind, varnel::topology::kStationsBehindCapacity, stations);
        if (outcome.status != 0) {
            *plCount = 0;
            return outcome.status;
        }
        const std::int32_t behind = *outcome.counted;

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
                [this, &sql](void* data, std::int32_t* count) {
                    return GetShareDBDataSQL(varnel::kTableUnit, sql, data, count);
                },
                own, exists);
            std::int32_t connections = 0;
            if (status == 0 && exists)
                status = GetShareDBData(varnel::kTableCnct, varnel::kIDKindCpu, own.lCpuID, nullptr, &connections);
            if (status != 0) {
                ReleaseHostArray(*ppstUnitInfo);
                ReleaseHostArray(*ppstStationInfo);
                *plCount = 0;
                return 1;
            }
            if (!exists || connections == 0) continue;
            (*ppstUnitInfo)[next] = own;
            (*ppstStationInfo)[next] = relayed;
            ++next;
        }
        *plCount = next;
        return 0;
    } catch (const std::bad_alloc&) {
        *plCount = 0;
        return varnel::kStatusNoMemory;
    }
}
