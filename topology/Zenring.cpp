// The host's questions about Zenring networks: a CPU's Zenring units, a
// network's total station count, and the units of a network, one per
// station number, each with its CPU's Station row.
#include <algorithm>
#include <bitset>
#include <cstdint>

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
Status varnel::GetZENRINGExistenceCheck(Session& session, std::int32_t lCpuID, std::int32_t* plCount,
                                        _STDBUNITINFO** ppstUnitInfo) {
    const HeldDatabase held(
        session.m_pDataBase, [&session] { return session.OpenDataBase(1, true); },
        [&session] { (void)session.CloseDataBase(); });
    std::int32_t cpu = lCpuID;
    std::int32_t units = 0;
    Status status = GetShareDBDataEx(session, varnel::kTableUnit, FIELD_CPU_ID, &cpu, varnel::kSortNone, FIELD_CPU_ID,
                                     nullptr, &units);
    if (!status.ok() || units == 0) {
        *plCount = 0;
        return status;
    }

    *ppstUnitInfo = NewHostArray<_STDBUNITINFO>(units);
    Rows<_STDBUNITINFO> read(units);
    std::int32_t delivered = read.capacity();
    status = GetShareDBDataEx(session, varnel::kTableUnit, FIELD_CPU_ID, &cpu, varnel::kSortAscending,
                              FIELD_NETWORK_NUMBER, read.data(), &delivered);
    if (!status.ok() || delivered == 0) {
        *plCount = delivered;
        return status;
    }
    read.SetReadCount(delivered);

    std::int32_t copied = 0;
    for (const _STDBUNITINFO& unit : read) {
        if (unit.lLinkType == varnel::kLinkTypeZenring && unit.lLimit == varnel::kLimitNone)
            (*ppstUnitInfo)[copied++] = unit;
    }
    *plCount = copied;
    return Status::Ok();
}

// The first "All Station Number" that is neither -1 nor 0 among the units,
// of any CPU and link type, sharing the unit's "Network Number", in the
// order the engine delivers them; -1 on every other path, failures included.
Status varnel::GetZenringTotalStationCount(Session& session, std::int32_t lUnitID, std::int32_t* plTotal) {
    *plTotal = varnel::kTotalUnknown;
    const HeldDatabase held(
        session.m_pDataBase, [&session] { return session.OpenDataBase(1, true); },
        [&session] { (void)session.CloseDataBase(); });
    _STDBUNITINFO unit{};
    bool exists = false;
    Status status = ReadFirst(
        [&session, lUnitID](void* data, std::int32_t* count) mutable {
            return GetShareDBDataEx(session, varnel::kTableUnit, FIELD_UNIT_ID, &lUnitID, varnel::kSortNone,
                                    FIELD_UNIT_ID, data, count);
        },
        unit, exists);
    if (!status.ok() || !exists) return status;

    auto sameNetwork = [&session, network = unit.lNetworkNumber](void* data, std::int32_t* count) mutable {
        return GetShareDBDataEx(session, varnel::kTableUnit, FIELD_NETWORK_NUMBER, &network, varnel::kSortNone,
                                FIELD_NETWORK_NUMBER, data, count);
    };
    std::int32_t count = 0;
    status = CountRows(sameNetwork, count);
    if (!status.ok() || count == 0) return status;
    Rows<_STDBUNITINFO> network;
    status = ReadRows(sameNetwork, count, network);
    if (!status.ok()) return status;

    const auto total = std::find_if(network.begin(), network.end(), [](const _STDBUNITINFO& u) {
        return u.lAllStationNumber != varnel::kTotalUnknown && u.lAllStationNumber != varnel::kTotalUnset;
    });
    if (total != network.end()) *plTotal = total->lAllStationNumber;
    return Status::Ok();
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
Status varnel::GetStationOfZenringInformation(Session& session, std::int32_t lUnitID, std::int32_t* plCount,
                                              _STDBSTATIONINFO** ppstStationInfo, _STDBUNITINFO** ppstUnitInfo) {
    *plCount = 0;
    const HeldDatabase held(
        session.m_pDataBase, [&session] { return session.OpenDataBase(1, true); },
        [&session] { (void)session.CloseDataBase(); });
    std::int32_t total = varnel::kTotalUnknown;
    Status status = GetZenringTotalStationCount(session, lUnitID, &total);
    if (!status.ok() || total == varnel::kTotalUnknown) return status;

    _STDBUNITINFO unit{};
    bool exists = false;
    status = ReadFirst(
        [&session, lUnitID](void* data, std::int32_t* count) mutable {
            return GetShareDBDataEx(session, varnel::kTableUnit, FIELD_UNIT_ID, &lUnitID, varnel::kSortNone,
                                    FIELD_UNIT_ID, data, count);
        },
        unit, exists);
    if (!status.ok() || !exists) return status;

    // The network in ascending "CPU ID", so the lowest CPU wins a number.
    auto network = [&session, number = unit.lNetworkNumber](void* data, std::int32_t* count) mutable {
        return GetShareDBDataEx(session, varnel::kTableUnit, FIELD_NETWORK_NUMBER, &number, varnel::kSortAscending,
                                FIELD_CPU_ID, data, count);
    };
    std::int32_t count = 0;
    status = CountRows(network, count);
    Rows<_STDBUNITINFO> units;
    if (status.ok()) status = ReadRows(network, count, units);
    if (!status.ok()) return status;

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
        status =
            GetShareDBData(session, varnel::kTableCnct, varnel::kIDKindCpu, candidate.lCpuID, nullptr, &connections);
        if (!status.ok()) return status;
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
            [&session, cpu = units[i].lCpuID](void* data, std::int32_t* rows) {
                return GetShareDBData(session, varnel::kTableStation, varnel::kIDKindCpu, cpu, data, rows);
            },
            station, exists);
        if (!status.ok()) {
            ReleaseHostArray(*ppstUnitInfo);
            ReleaseHostArray(*ppstStationInfo);
            return status;
        }
        (*ppstUnitInfo)[i] = units[i];
        (*ppstStationInfo)[i] = station;
    }
    *plCount = kept;
    return Status::Ok();
}
