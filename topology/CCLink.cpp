// The host's questions about CC-Link networks: a CPU's CC-Link units, a
// network's total station count, and the stations behind a CC-Link unit.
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
using varnel::topology::ReadOutcome;
using varnel::topology::ReadsOf;
using varnel::topology::Rows;

namespace {

bool IsListedCCLinkUnit(const _STDBUNITINFO& unit) {
    return unit.lLinkType == varnel::kLinkTypeCCLink && unit.lStationType == varnel::kStationTypeCCLinkListed &&
           unit.lLimit == varnel::kLimitNone;
}

constexpr ExistenceRule kCCLinkExistence{FIELD_UNIT_NUMBER, IsListedCCLinkUnit, false};

}  // namespace

// CheckExistence over the CPU's qualifying units in ascending "Unit Number";
// a CPU not of the CC-Link series is one without units. A failed read takes
// the array back (pointer null).
Status varnel::GetCCLinkExistenceCheck(Session& session, std::int32_t lCpuID, std::int32_t* plCount,
                                       _STDBUNITINFO** ppstUnitInfo) {
    const auto reads = ReadsOf(session);
    const auto held = HoldDatabase(session);
    _STDBSTATIONINFO station{};
    bool exists = false;
    const Status status = reads.StationOf(lCpuID, station, exists);
    if (!status.ok() || !exists || station.nCpuSeries != varnel::kCpuSeriesCCLink) {
        *plCount = 0;
        return status;
    }
    return CheckExistence(reads, lCpuID, kCCLinkExistence, plCount, ppstUnitInfo);
}

// The "All Station Number" of the first CC-Link unit with that "UNIT ID";
// 0 when no unit has it; left as the caller set it when none is CC-Link.
Status varnel::GetCCLinkTotalStationCount(Session& session, std::int32_t lUnitID, std::int32_t* plTotal) {
    const auto reads = ReadsOf(session);
    const auto held = HoldDatabase(session);
    Rows<_STDBUNITINFO> units;
    const ReadOutcome outcome = reads.UnitsWithID(lUnitID, units);
    if (!outcome.status.ok() || *outcome.counted == 0) {
        *plTotal = 0;
        return outcome.status;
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
    const auto reads = ReadsOf(session);
    const auto held = HoldDatabase(session);
    _STDBUNITINFO unit{};
    _STDBSTATIONINFO station{};
    bool exists = false;
    Status status = reads.UnitWithID(lUnitID, unit, exists);
    if (status.ok() && exists) status = reads.StationOf(unit.lCpuID, station, exists);
    if (!status.ok() || !exists) {
        *plCount = 0;
        return status;
    }

    Rows<_STDBSTATIONINFO> stations;
    const ReadOutcome outcome = reads.StationsBehind(lUnitID, stations);
    if (!outcome.status.ok()) {
        *plCount = 0;
        return outcome.status;
    }

    HandedPairs pairs(*outcome.counted + 1, ppstStationInfo, ppstUnitInfo);
    pairs.Append(station, unit);
    status = KeepConnected(
        reads, stations,
        [&reads](const _STDBSTATIONINFO& relayed, _STDBUNITINFO& own, bool& found) {
            return reads.OwnCCLinkUnit(relayed, own, found);
        },
        [&pairs](const _STDBSTATIONINFO& relayed, const _STDBUNITINFO& own) { pairs.Append(relayed, own); });
    if (!status.ok()) {
        pairs.TakeBack();
        *plCount = 0;
        return Status::Absent();
    }
    *plCount = pairs.size();
    return Status::Ok();
}
