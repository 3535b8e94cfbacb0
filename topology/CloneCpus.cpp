// The clones of a CPU: the stations of the same "Cpu Type Name" whose unit
// configuration matches the CPU's, judged by the CPU's own units when one
// of them is networked, otherwise by the units of the relay CPUs.
#include <algorithm>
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
using varnel::topology::CountThenRead;
using varnel::topology::ReadFirst;
using varnel::topology::ReadRows;
using varnel::topology::Rows;

namespace {

using Units = Rows<_STDBUNITINFO>;

// The fields by which two CPUs' own units must agree: everything but the
// identifiers and the working values "Limit" and "All Station Number".
bool SameOwnUnitFields(const _STDBUNITINFO& a, const _STDBUNITINFO& b) {
    return a.lLinkType == b.lLinkType && a.lStationType == b.lStationType && a.lHeadIONumber == b.lHeadIONumber &&
           a.lNetworkNumber == b.lNetworkNumber && a.lGroupNumber == b.lGroupNumber &&
           a.lStationNumber == b.lStationNumber && a.lUnitNumber == b.lUnitNumber &&
           a.lMultiCpuNumber == b.lMultiCpuNumber && a.lTopology == b.lTopology &&
           a.lRouteRelayNWNumber == b.lRouteRelayNWNumber && a.lRouteRelaySTNumber == b.lRouteRelaySTNumber;
}

// The fields by which two relay CPUs' units must agree: all but the identifiers.
bool SameRelayCpuFields(const _STDBUNITINFO& a, const _STDBUNITINFO& b) {
    return SameOwnUnitFields(a, b) && a.lLimit == b.lLimit && a.lAllStationNumber == b.lAllStationNumber;
}

// Two unit lists match when they are as long and agree position by position.
template <typename Same>
bool UnitListsMatch(const Units& a, const Units& b, Same same) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same);
}

}  // namespace

// The result is in the order the engine delivers the candidates, the CPU
// itself included at its own place. Any failing query ends the search with
// count 0 and its status; entries already written then stay written.
Status varnel::GetCloneCpuID(Session& session, std::int32_t lCpuID, std::int32_t* plCpuID, std::int32_t* plCount) {
    // Query shapes of the search.
    auto stationOf = [&session](std::int32_t cpu) {
        return [&session, cpu](void* data, std::int32_t* count) mutable {
            return GetShareDBDataEx(session, varnel::kTableStation, FIELD_CPU_ID, &cpu, varnel::kSortNone, FIELD_CPU_ID,
                                    data, count);
        };
    };
    auto unitWithID = [&session](std::int32_t unit) {
        return [&session, unit](void* data, std::int32_t* count) mutable {
            return GetShareDBDataEx(session, varnel::kTableUnit, FIELD_UNIT_ID, &unit, varnel::kSortNone, FIELD_UNIT_ID,
                                    data, count);
        };
    };
    // A CPU's unit list, in ascending "Head IO Number" (ties in the order
    // the rows were stored).
    auto unitsOf = [&session](std::int32_t cpu) {
        return [&session, cpu](void* data, std::int32_t* count) mutable {
            return GetShareDBDataEx(session, varnel::kTableUnit, FIELD_CPU_ID, &cpu, varnel::kSortAscending,
                                    FIELD_HEAD_IO_NUMBER, data, count);
        };
    };

    std::int32_t found = 0;
    auto add = [&](std::int32_t cpu) {
        if (plCpuID != nullptr) plCpuID[found] = cpu;
        ++found;
    };

    // Reads the unit list of `cpu` only when it is as long as `reference`;
    // otherwise `units` stays empty, which matches no reference.
    auto unitsOfSameLength = [&](std::int32_t cpu, const Units& reference, Units& units) -> Status {
        std::int32_t count = 0;
        if (const Status status = CountRows(unitsOf(cpu), count); !status.ok()) return status;
        if (count != reference.size()) return Status::Ok();
        return ReadRows(unitsOf(cpu), count, units);
    };

    auto search = [&]() -> Status {
        _STDBSTATIONINFO self{};
        bool exists = false;
        if (const Status status = ReadFirst(stationOf(lCpuID), self, exists); !status.ok() || !exists) return status;

        // Candidates: the stations whose type name the engine finds equal.
        auto sameType = [&session, &self](void* data, std::int32_t* count) {
            return GetShareDBDataEx(session, varnel::kTableStation, FIELD_CPU_TYPE_NAME, self.szCpuTypeName,
                                    varnel::kSortNone, FIELD_CPU_ID, data, count);
        };
        std::int32_t candidateCount = 0;
        if (const Status status = CountRows(sameType, candidateCount); !status.ok()) return status;
        if (candidateCount == 1) {
            add(lCpuID);
            return Status::Ok();
        }
        Rows<_STDBSTATIONINFO> candidates;
        if (const Status status = ReadRows(sameType, candidateCount, candidates); !status.ok()) return status;

        Units own;
        if (const Status status = CountThenRead(unitsOf(lCpuID), own); !status.ok() || own.empty()) return status;

        const bool networked = std::any_of(
            own.begin(), own.end(), [](const _STDBUNITINFO& u) { return u.lNetworkNumber != varnel::kNetworkNone; });
        if (networked) {
            for (const _STDBSTATIONINFO& candidate : candidates) {
                if (candidate.lCpuID == lCpuID) {
                    add(lCpuID);
                    continue;
                }
                Units theirs;
                if (const Status status = unitsOfSameLength(candidate.lCpuID, own, theirs); !status.ok()) return status;
                if (UnitListsMatch(own, theirs, SameOwnUnitFields)) add(candidate.lCpuID);
            }
            return Status::Ok();
        }

        // No networked unit: compare the CPUs the stations are reached through.
        _STDBUNITINFO relayUnit{};
        if (const Status status = ReadFirst(unitWithID(self.lRelayUnitID), relayUnit, exists); !status.ok() || !exists)
            return status;
        Units relayUnits;
        if (const Status status = CountThenRead(unitsOf(relayUnit.lCpuID), relayUnits);
            !status.ok() || relayUnits.empty())
            return status;

        for (const _STDBSTATIONINFO& candidate : candidates) {
            if (candidate.lCpuID == lCpuID) {
                add(lCpuID);
                continue;
            }
            // A candidate without a relay unit has nothing to compare: no clone.
            _STDBUNITINFO theirRelayUnit{};
            if (const Status status = ReadFirst(unitWithID(candidate.lRelayUnitID), theirRelayUnit, exists);
                !status.ok())
                return status;
            if (!exists) continue;
            Units theirs;
            if (const Status status = unitsOfSameLength(theirRelayUnit.lCpuID, relayUnits, theirs); !status.ok())
                return status;
            if (UnitListsMatch(relayUnits, theirs, SameRelayCpuFields)) add(candidate.lCpuID);
        }
        return Status::Ok();
    };

    Status status;
    {
        const HeldDatabase held(
            session.m_pDataBase, [&session] { return session.OpenDataBase(1, true); },
            [&session] { (void)session.CloseDataBase(); });
        status = search();
    }
    // The empty results of the search (no Station row, no unit, no relay
    // unit or relay units) come back before anything was added.
    *plCount = status.ok() ? found : 0;
    return status;
}
