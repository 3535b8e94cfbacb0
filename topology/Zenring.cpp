// The host's questions about Zenring networks: a CPU's Zenring units, a
// network's total station count, and the units of a network, one per
// station number, each with its CPU's Station row.
#include <algorithm>
#include <bitset>
#include <cstdint>

#include "schema/Catalogue.h"
#include "storage/Session.h"
#include "storage/Status.h"
#include "topology/NetworkWalk.h"
#include "topology/Reads.h"
#include "topology/Rows.h"
#include "topology/SessionReads.h"
#include "topology/Topology.h"

using varnel::Status;

using varnel::topology::CheckExistence;
using varnel::topology::ExistenceRule;
using varnel::topology::HandedPairs;
using varnel::topology::HoldDatabase;
using varnel::topology::KeepConnected;
using varnel::topology::ReadsOf;
using varnel::topology::Rows;

namespace {

bool IsZenringStationNumber(std::int32_t number) {
    return number >= varnel::kZenringStationFirst && number <= varnel::kZenringStationLast;
}

bool IsListedZenringUnit(const _STDBUNITINFO& unit) {
    return unit.lLinkType == varnel::kLinkTypeZenring && unit.lLimit == varnel::kLimitNone;
}

constexpr ExistenceRule kZenringExistence{FIELD_NETWORK_NUMBER, IsListedZenringUnit, true};

}  // namespace

// CheckExistence over the CPU's Zenring units whose "Limit" is 0, in
// ascending "Network Number". The array stays handed over when the read
// fails or finds no row; the count is then what the read left in it.
Status varnel::GetZENRINGExistenceCheck(Session& session, std::int32_t lCpuID, std::int32_t* plCount,
                                        _STDBUNITINFO** ppstUnitInfo) {
    const auto reads = ReadsOf(session);
    const auto held = HoldDatabase(session);
    return CheckExistence(reads, lCpuID, kZenringExistence, plCount, ppstUnitInfo);
}

// The first "All Station Number" that is neither -1 nor 0 among the units,
// of any CPU and link type, sharing the unit's "Network Number", in the
// order the engine delivers them; -1 on every other path, failures included.
Status varnel::GetZenringTotalStationCount(Session& session, std::int32_t lUnitID, std::int32_t* plTotal) {
    *plTotal = varnel::kTotalUnknown;
    const auto reads = ReadsOf(session);
    const auto held = HoldDatabase(session);
    _STDBUNITINFO unit{};
    bool exists = false;
    Status status = reads.UnitWithID(lUnitID, unit, exists);
    if (!status.ok() || !exists) return status;

    Rows<_STDBUNITINFO> network;
    status = reads.UnitsOfNetwork(unit.lNetworkNumber, varnel::kSortNone, FIELD_NETWORK_NUMBER, network).status;
    if (!status.ok()) return status;

    auto* const total = std::find_if(network.begin(), network.end(), [](const _STDBUNITINFO& u) {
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
    const auto reads = ReadsOf(session);
    const auto held = HoldDatabase(session);
    std::int32_t total = varnel::kTotalUnknown;
    Status status = varnel::GetZenringTotalStationCount(session, lUnitID, &total);
    // A failure to learn the total is a failure, not an empty network.
    if (!status.ok() || total == varnel::kTotalUnknown) return status;

    _STDBUNITINFO unit{};
    bool exists = false;
    status = reads.UnitWithID(lUnitID, unit, exists);
    if (!status.ok() || !exists) return status;

    // The network in ascending "CPU ID", so the lowest CPU wins a number.
    Rows<_STDBUNITINFO> units;
    status = reads.UnitsOfNetwork(unit.lNetworkNumber, varnel::kSortAscending, FIELD_CPU_ID, units).status;
    if (!status.ok()) return status;

    // Keep the listed units, moved to the front in walking order.
    std::bitset<varnel::kZenringStationLast + 1> taken;
    std::int32_t kept = 0;
    status = KeepConnected(
        reads, units,
        [&taken](const _STDBUNITINFO& candidate, _STDBUNITINFO& own, bool& found) {
            found = candidate.lLinkType == varnel::kLinkTypeZenring &&
                    candidate.lStationType != varnel::kStationTypeZenringUnlisted &&
                    IsZenringStationNumber(candidate.lStationNumber) &&
                    !taken.test(static_cast<std::size_t>(candidate.lStationNumber));
            own = candidate;
            return Status::Ok();
        },
        [&](const _STDBUNITINFO&, const _STDBUNITINFO& own) {
            units[kept++] = own;
            taken.set(static_cast<std::size_t>(own.lStationNumber));
        });
    if (!status.ok()) return status;
    units.Truncate(kept);
    // The kept station numbers are distinct: the order is fully determined.
    std::sort(units.begin(), units.end(),
              [](const _STDBUNITINFO& a, const _STDBUNITINFO& b) { return a.lStationNumber < b.lStationNumber; });

    HandedPairs pairs(kept, ppstStationInfo, ppstUnitInfo);
    for (const _STDBUNITINFO& listed : units) {
        _STDBSTATIONINFO station{};
        status = reads.StationOf(listed.lCpuID, station, exists);
        if (!status.ok()) {
            pairs.TakeBack();
            return status;
        }
        pairs.Append(station, listed);
    }
    *plCount = kept;
    return Status::Ok();
}
