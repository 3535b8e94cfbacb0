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
using Stations = Rows<_STDBSTATIONINFO>;

// One search for the clones of a CPU, step by step; every step returns the
// status of the first query that failed, Ok otherwise.
class CloneSearch {
public:
    CloneSearch(Session& session, std::int32_t cpu, std::int32_t* found)
        : m_reads(ReadsOf(session)), m_cpu(cpu), m_found(found) {}

    // The number of clones written (the CPU itself included).
    std::int32_t count() const noexcept { return m_count; }

    Status Run() {
        _STDBSTATIONINFO self{};
        bool exists = false;
        if (const Status status = m_reads.StationOf(m_cpu, self, exists); !status.ok() || !exists) return status;

        Stations candidates;
        const ReadOutcome read = m_reads.StationsOfType(self.szCpuTypeName, candidates);
        // The only candidate is the CPU itself: no unit is looked at.
        if (read.counted && *read.counted == 1) {
            Add(m_cpu);
            return Status::Ok();
        }
        if (!read.status.ok()) return read.status;

        Units own;
        if (const Status status = UnitListOf(m_cpu, own).status; !status.ok() || own.empty()) return status;
        const bool networked = std::any_of(
            own.begin(), own.end(), [](const _STDBUNITINFO& u) { return u.lNetworkNumber != varnel::kNetworkNone; });
        return networked ? MatchOwnUnits(candidates, own) : MatchRelayCpus(self, candidates);
    }

private:
    // Networked: a clone has the CPU's own unit list.
    Status MatchOwnUnits(const Stations& candidates, const Units& own) {
        for (const _STDBSTATIONINFO& candidate : candidates) {
            if (candidate.lCpuID == m_cpu) {
                Add(m_cpu);
                continue;
            }
            Units theirs;
            if (const Status status = UnitsOfSameLength(candidate.lCpuID, own, theirs); !status.ok()) return status;
            if (UnitListsMatch(own, theirs, SameOwnUnitFields)) Add(candidate.lCpuID);
        }
        return Status::Ok();
    }

    // Not networked: a clone is reached through a CPU whose unit list is
    // that of the CPU the search's CPU is reached through.
    Status MatchRelayCpus(const _STDBSTATIONINFO& self, const Stations& candidates) {
        Units relayUnits;
        bool exists = false;
        if (const Status status = RelayCpuUnitsOf(self, nullptr, relayUnits, exists);
            !status.ok() || !exists || relayUnits.empty())
            return status;
        for (const _STDBSTATIONINFO& candidate : candidates) {
            if (candidate.lCpuID == m_cpu) {
                Add(m_cpu);
                continue;
            }
            Units theirs;
            if (const Status status = RelayCpuUnitsOf(candidate, &relayUnits, theirs, exists); !status.ok())
                return status;
            // A candidate without a relay unit has nothing to compare: no clone.
            if (exists && UnitListsMatch(relayUnits, theirs, SameRelayCpuFields)) Add(candidate.lCpuID);
        }
        return Status::Ok();
    }

    // The unit list of the CPU a station is reached through (its "Relay
    // UNIT ID"'s CPU); `exists` tells whether that relay unit exists. With
    // a `reference`, a list of another length is left empty.
    Status RelayCpuUnitsOf(const _STDBSTATIONINFO& station, const Units* reference, Units& units, bool& exists) {
        _STDBUNITINFO relayUnit{};
        if (const Status status = m_reads.UnitWithID(station.lRelayUnitID, relayUnit, exists); !status.ok() || !exists)
            return status;
        if (reference != nullptr) return UnitsOfSameLength(relayUnit.lCpuID, *reference, units);
        return UnitListOf(relayUnit.lCpuID, units).status;
    }

    // A CPU's unit list, in ascending "Head IO Number" (ties in the order
    // the rows were stored).
    ReadOutcome UnitListOf(std::int32_t cpu, Units& units) const {
        return m_reads.UnitsOfCpu(cpu, FIELD_HEAD_IO_NUMBER, units);
    }

    // The unit list of `cpu`, which matters only when it is as long as
    // `reference`: a list of another length fails to read without
    // consequence, and is left empty, which matches no reference.
    Status UnitsOfSameLength(std::int32_t cpu, const Units& reference, Units& units) const {
        const ReadOutcome outcome = UnitListOf(cpu, units);
        if (outcome.counted && *outcome.counted != reference.size()) {
            units = Units();
            return Status::Ok();
        }
        return outcome.status;
    }

    void Add(std::int32_t cpu) {
        if (m_found != nullptr) m_found[m_count] = cpu;
        ++m_count;
    }

    const varnel::topology::Reads m_reads;
    std::int32_t m_cpu;
    std::int32_t* m_found;
    std::int32_t m_count = 0;
};

}  // namespace

// The result is in the order the engine delivers the candidates, the CPU
// itself included at its own place. Any failing query ends the search with
// count 0 and its status; entries already written then stay written.
Status varnel::GetCloneCpuID(Session& session, std::int32_t lCpuID, std::int32_t* plCpuID, std::int32_t* plCount) {
    const auto held = HoldDatabase(session);
    CloneSearch search(session, lCpuID, plCpuID);
    const Status status = search.Run();
    // The empty results of the search (no Station row, no unit, no relay
    // unit or relay units) come back before anything was added.
    *plCount = status.ok() ? search.count() : 0;
    return status;
}
