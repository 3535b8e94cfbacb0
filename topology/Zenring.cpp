// The host's questions about Zenring networks: a CPU's Zenring units, a
// network's total station count, and the units of a network, one per
// station number, each with its CPU's Station row.
#include <algorithm>
#include <bitset>
#include <cstdint>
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

bool IsZenringStationNumber(std::int32_t number) {
    return number >= varnel::kZenringStationFirst && number <= varnel::kZenringStationLast;
}

}  // namespace

// Hands over an array of as many records as the CPU has units, of which the
// first *plCount hold its Zenring units whose "Limit" is 0, in ascending
// "Network Number". The array stays handed over when the read fails or
// finds no row; the count is then what the read left in it. On exhausted
// memory the count is left unwritten and an array already handed over stays
// the caller's.
std::uint32_t GCVarnelShareDBHandler::GetZENRINGExistenceCheck(std::int32_t lCpuID, std::int32_t* plCount,
                                                               _STDBUNITINFO** ppstUnitInfo) {
    try {
        const HeldDatabase held(m_pDataBase, [this] { return OpenDataBase(1, true); }, [this] { CloseDataBase(); });
        std::int32_t cpu = lCpuID;
        Rows<_STDBUNITINFO> read;
        const ReadOutcome outcome = ReadAll(
            [this, &cpu](void* data, std::int32_t* count) {
                return GetShareDBDataEx(varnel::kTableUnit, FIELD_CPU_ID, &cpu, varnel::kSortAscending,
                                        FIELD_NETWORK_NUMBER, data, count);
            },
            varnel::topology::kUnitsOfCpuCapacity, read);
        if (!outcome.counted || *outcome.counted == 0) {
            *plCount = 0;
            return outcome.status;
        }

        *ppstUnitInfo = NewHostArray<_STDBUNITINFO>(*outcome.counted);
        // Units were counted but not read: the array stays handed over.
        if (outcome.status != 0 || read.empty()) {
            *plCount = outcome.delivered;
            return outcome.status;
        }

        std::int32_t copied = 0;
        for (const _STDBUNITINFO& unit : read) {
            if (unit.lLinkType == varnel::kLinkTypeZenring && unit.lLimit == varnel::kLimitNone)
                (*ppstUnitInfo)[copied++] = unit;
        }
        *plCount = copied;
        return 0;
    } catch (const std::bad_alloc&) {
        return varnel::kStatusNoMemory;
    }
}

// The first "All Station Number" that is neither -1 nor 0 among the units,
// of any CPU and link type, sharing the unit's "Network Number", in the
// order the engine delivers them; -1 on every other path, failures included.
std::uint32_t GCVarnelShareDBHandler::GetZenringTotalStationCount(std::int32_t lUnitID, std::int32_t* plTotal) {
    *plTotal = varnel::kTotalUnknown;
    try {
        const HeldDatabase held(m_pDataBase, [this] { return OpenDataBase(1, true); }, [this] { CloseDataBase(); });
        _STDBUNITINFO unit{};
        bool exists = false;
        std::uint32_t status = ReadFirst(
            [this, lUnitID](void* data, std::int32_t* count) mutable {
                return GetShareDBDataEx(varnel::kTableUnit, FIELD_UNIT_ID, &lUnitID, varnel::kSortNone, FIELD_UNIT_ID,
                                        data, count);
            },
            unit, exists);
        if (status != 0 || !exists) return status;

        auto sameNetwork = [this, network = unit.lNetworkNumber](void* data, std::int32_t* count) mutable {
            return GetShareDBDataEx(varnel::kTableUnit, FIELD_NETWORK_NUMBER, &network, varnel::kSortNone,
                                    FIELD_NETWORK_NUMBER, data, count);
        };
        Rows<_STDBUNITINFO> network;
        status = ReadAll(sameNetwork, varnel::topology::kUnitsOfNetworkCapacity, network).status;
        if (status != 0) return status;

        const auto total = std::find_if(network.begin(), network.end(), [](const _STDBUNITINFO& u) {
            return u.lAllStationNumber != varnel::kTotalUnknown && u.lAllStationNumber != varnel::kTotalUnset;
        });
        if (total != network.end()) *plTotal = total->lAllStationNumber;
        return 0;
    } catch (const std::bad_alloc&) {
        return varnel::kStatusZenringTotalNoMemory;
    }
}

// Lists the Zenring units of the unit's network, one per station number
// (0 to 64), in ascending station number, each with its CPU's Station row
// (all zero when the CPU has none). A unit is listed when its "Station
// Type" is not 8 and its CPU has a "Cnct" row; of several such units with
// one station number, the one of the lowest "CPU ID" wins, ties going to
// the first stored. Units of another link type, of station type 8, of a
// number outside 0 to 64 or on a CPU without "Cnct" rows take no number.
// Every failure sets the count to 0; a failure after the arrays were handed
// over takes both back (pointers null).
std::uint32_t GCVarnelShareDBHandler::GetStationOfZenringInformation(std::int32_t lUnitID, std::int32_t* plCount,
                                                                     _STDBSTATIONINFO** ppstStationInfo,
                                                                     _STDBUNITINFO** ppstUnitInfo) {
    *plCount = 0;
    try {
        const HeldDatabase held(m_pDataBase, [this] { return OpenDataBase(1, true); }, [this] { CloseDataBase(); });
        std::int32_t total = varnel::kTotalUnknown;
        std::uint32_t status = GCVarnelShareDBHandler::GetZenringTotalStationCount(lUnitID, &total);
        // A failure to learn the total is a failure, not an empty network.
        if (status == varnel::kStatusZenringTotalNoMemory) return varnel::kStatusNoMemory;
        if (status != 0 || total == varnel::kTotalUnknown) return status;

        _STDBUNITINFO unit{};
        bool exists = false;
        status = ReadFirst(
            [this, lUnitID](void* data, std::int32_t* count) mutable {
                return GetShareDBDataEx(varnel::kTableUnit, FIELD_UNIT_ID, &lUnitID, varnel::kSortNone, FIELD_UNIT_ID,
                                        data, count);
            },
            unit, exists);
        if (status != 0 || !exists) return status;

        // The network in ascending "CPU ID", so the lowest CPU wins a number.
        auto network = [this, number = unit.lNetworkNumber](void* data, std::int32_t* count) mutable {
            return GetShareDBDataEx(varnel::kTableUnit, FIELD_NETWORK_NUMBER, &number, varnel::kSortAscending,
                                    FIELD_CPU_ID, data, count);
        };
        Rows<_STDBUNITINFO> units;
        status = ReadAll(network, varnel::topology::kUnitsOfNetworkCapacity, units).status;
        if (status != 0) return status;

        // Keep the listed units, moved to the front in walking order.
        std::bitset<varnel::kZenringStationLast + 1> taken;
        std::int32_t kept = 0;
        for (std::int32_t i = 0; i < units.size(); ++i) {
            const _STDBUNITINFO candidate = units[i];
            if (candidate.lLinkType != varnel::kLinkTypeZenring ||
                candidate.lStationType == varnel::kStationTypeZenringUnlisted ||
                !IsZenringStationNumber(candidate.lStationNumber) ||
                taken.test(static_cast<std::size_t>(candidate.lStationNumber)))
                continue;
            std::int32_t connections = 0;
            status = GetShareDBData(varnel::kTableCnct, varnel::kIDKindCpu, candidate.lCpuID, nullptr, &connections);
            if (status != 0) return status;
            if (connections == 0) continue;
            units[kept++] = candidate;
            taken.set(static_cast<std::size_t>(candidate.lStationNumber));
        }
        units.Truncate(kept);
        // The kept station numbers are distinct: the order is fully determined.
        std::sort(units.begin(), units.end(),
                  [](const _STDBUNITINFO& a, const _STDBUNITINFO& b) { return a.lStationNumber < b.lStationNumber; });

        *ppstUnitInfo = NewHostArray<_STDBUNITINFO>(kept);
        *ppstStationInfo = NewHostArray<_STDBSTATIONINFO>(kept);
        for (std::int32_t i = 0; i < kept; ++i) {
            _STDBSTATIONINFO station{};
            status = ReadFirst(
                [this, cpu = units[i].lCpuID](void* data, std::int32_t* rows) {
                    return GetShareDBData(varnel::kTableStation, varnel::kIDKindCpu, cpu, data, rows);
                },
                station, exists);
            if (status != 0) {
                ReleaseHostArray(*ppstUnitInfo);
                ReleaseHostArray(*ppstStationInfo);
                return status;
            }
            (*ppstUnitInfo)[i] = units[i];
            (*ppstStationInfo)[i] = station;
        }
        *plCount = kept;
        return 0;
    } catch (const std::bad_alloc&) {
        *plCount = 0;
        return varnel::kStatusNoMemory;
    }
}
