// The clones of a CPU: the stations of the same "Cpu Type Name" whose unit
// configuration matches the CPU's, judged by the CPU's own units when one
// of them is networked, otherwise by the units of the relay CPUs.
#include <algorithm>
#include <cstdint>

#include "schema/Catalogue.h"
#include "storage/Session.h"
#include "storage/Status.h"
#include "topology/Reads.h"
#include "topology/Rows.h"
#include "topology/SessionReads.h"
#include "topology/Topology.h"
#include "topology/UnitComparison.h"

using varnel::Session;
using varnel::Status;

using varnel::topology::HoldDatabase;
using varnel::topology::ReadOutcome;
using varnel::topology::ReadsOf;
using varnel::topology::Rows;
using varnel::topology::SameOwnUnitFields;
using varnel::topology::SameRelayCpuFields;
using varnel::topology::UnitListsMatch;

namespace {

using Units = Rows<_STDBUNITINFO>;

}  // namespace

// The result is in the order the engine delivers the candidates, the CPU
// itself included at its own place. Any failing query ends the search with
// count 0 and its status; entries already written then stay written.
Status varnel::GetCloneCpuID(Session& session, std::int32_t lCpuID, std::int32_t* plCpuID, std::int32_t* plCount) {
    const auto reads = ReadsOf(session);

    std::int32_t found = 0;
    auto add = [&](std::int32_t cpu) {
        if (plCpuID != nullptr) plCpuID[found] = cpu;
        ++found;
    };

    // A CPU's unit list, in ascending "Head IO Number" (ties in the order
    // the rows were stored).
    auto unitListOf = [&](std::int32_t cpu, Units& units) {
        return reads.UnitsOfCpu(cpu, FIELD_HEAD_IO_NUMBER, units);
    };
    // Reads the unit list of `cpu`, which matters only when it is as long
    // as `reference`: a list of another length fails to read without
    // consequence, and is left empty, which matches no reference.
    auto unitsOfSameLength = [&](std::int32_t cpu, const Units& reference, Units& units) -> Status {
        const ReadOutcome outcome = unitListOf(cpu, units);
        if (outcome.counted && *outcome.counted != reference.size()) {
            units = Units();
            return Status::Ok();
        }
        return outcome.status;
    };

    auto search = [&]() -> Status {
        _STDBSTATIONINFO self{};
        bool exists = false;
        if (const Status status = reads.StationOf(lCpuID, self, exists); !status.ok() || !exists) return status;

        // Candidates: the stations whose type name the engine finds equal.
        Rows<_STDBSTATIONINFO> candidates;
        const ReadOutcome read = reads.StationsOfType(self.szCpuTypeName, candidates);
        // The only candidate is the CPU itself: no unit is looked at.
        if (read.counted && *read.counted == 1) {
            add(lCpuID);
            return Status::Ok();
        }
        if (!read.status.ok()) return read.status;

        Units own;
        if (const Status status = unitListOf(lCpuID, own).status; !status.ok() || own.empty()) return status;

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
        if (const Status status = reads.UnitWithID(self.lRelayUnitID, relayUnit, exists); !status.ok() || !exists)
            return status;
        Units relayUnits;
        if (const Status status = unitListOf(relayUnit.lCpuID, relayUnits).status; !status.ok() || relayUnits.empty())
            return status;

        for (const _STDBSTATIONINFO& candidate : candidates) {
            if (candidate.lCpuID == lCpuID) {
                add(lCpuID);
                continue;
            }
            // A candidate without a relay unit has nothing to compare: no clone.
            _STDBUNITINFO theirRelayUnit{};
            if (const Status status = reads.UnitWithID(candidate.lRelayUnitID, theirRelayUnit, exists); !status.ok())
                return status;
            if (!exists) continue;
            Units theirs;
            if (const Status status = unitsOfSameLength(theirRelayUnit.lCpuID, relayUnits, theirs); !status.ok())
                return status;
            if (UnitListsMatch(relayUnits, theirs, SameRelayCpuFields)) add(candidate.lCpuID);
        }
        return Status::Ok();
    };

    const auto held = HoldDatabase(session);
    const Status status = search();
    // The empty results of the search (no Station row, no unit, no relay
    // unit or relay units) come back before anything was added.
    *plCount = status.ok() ? found : 0;
    return status;
}
