// What the CC-Link and Zenring queries share: the existence check's walk
// over a CPU's units, the walk keeping the reachable candidates of a
// station list, and the two arrays a station list hands over. Each query
// supplies what differs: which units it lists and in what order, and how a
// candidate finds its unit. `reads` is a topology/Reads.h reader.
#pragma once

#include <cstdint>

#include <VarnelNetDB/ShareDBRecords.h>

#include "storage/Status.h"
#include "topology/Rows.h"

namespace varnel::topology {

// How the existence checks of the link types differ.
struct ExistenceRule {
    _FieldID sortField;                         // the order of the units handed over
    bool (*listed)(const _STDBUNITINFO& unit);  // the units handed over
    // Units counted but not read: true keeps the array handed over, with
    // the count the read left; false takes it back (pointer null, count 0).
    bool keepArrayOnFailedRead;
};

// Hands over an array of as many records as the CPU has units, of which the
// first *count hold those `rule.listed` accepts, in ascending
// `rule.sortField`. A CPU without units, or whose units cannot be counted,
// gets count 0 and the pointer as it was; the status is the read's. The
// host's array is allocated after the read, so exhausted memory (thrown)
// hands nothing over and leaves the count unwritten.
template <typename Reads>
Status CheckExistence(const Reads& reads, std::int32_t cpu, const ExistenceRule& rule, std::int32_t* count,
                      _STDBUNITINFO** array) {
    Rows<_STDBUNITINFO> units;
    const ReadOutcome outcome = reads.UnitsOfCpu(cpu, rule.sortField, units);
    if (!outcome.counted || *outcome.counted == 0) {
        *count = 0;
        return outcome.status;
    }
    if (!outcome.status.ok() || units.empty()) {
        if (rule.keepArrayOnFailedRead) {
            *array = NewHostArray<_STDBUNITINFO>(*outcome.counted);
            *count = outcome.delivered;
        } else {
            *array = nullptr;
            *count = 0;
        }
        return outcome.status;
    }

    *array = NewHostArray<_STDBUNITINFO>(*outcome.counted);
    std::int32_t copied = 0;
    for (const _STDBUNITINFO& unit : units) {
        if (rule.listed(unit)) (*array)[copied++] = unit;
    }
    *count = copied;
    return Status::Ok();
}

// The walk of a station list over its candidates, in order: a candidate for
// which `unitOf(candidate, unit, found)` finds a unit is kept, by
// `keep(candidate, unit)`, when that unit's CPU has a "Cnct" row. `keep`
// may overwrite candidates already walked. The first failing query ends the
// walk with its status.
template <typename Reads, typename Candidate, typename UnitOf, typename Keep>
Status KeepConnected(const Reads& reads, const Rows<Candidate>& candidates, UnitOf&& unitOf, Keep&& keep) {
    for (const Candidate& candidate : candidates) {
        _STDBUNITINFO unit{};
        bool found = false;
        if (const Status status = unitOf(candidate, unit, found); !status.ok()) return status;
        if (!found) continue;
        bool connected = false;
        if (const Status status = reads.HasConnection(unit.lCpuID, connected); !status.ok()) return status;
        if (connected) keep(candidate, unit);
    }
    return Status::Ok();
}

// The two arrays a station list hands over, each of `size` records (the
// unit array first), filled entry by entry in order. TakeBack releases both
// again and sets the caller's pointers to null.
class HandedPairs {
public:
    HandedPairs(std::int32_t size, _STDBSTATIONINFO** stations, _STDBUNITINFO** units)
        : m_stations(stations), m_units(units) {
        *m_units = NewHostArray<_STDBUNITINFO>(size);
        *m_stations = NewHostArray<_STDBSTATIONINFO>(size);
    }
    HandedPairs(const HandedPairs&) = delete;
    HandedPairs& operator=(const HandedPairs&) = delete;

    void Append(const _STDBSTATIONINFO& station, const _STDBUNITINFO& unit) {
        (*m_units)[m_size] = unit;
        (*m_stations)[m_size] = station;
        ++m_size;
    }
    std::int32_t size() const { return m_size; }
    void TakeBack() {
        ReleaseHostArray(*m_units);
        ReleaseHostArray(*m_stations);
        m_size = 0;
    }

private:
    _STDBSTATIONINFO** m_stations;
    _STDBUNITINFO** m_units;
    std::int32_t m_size = 0;
};

}  // namespace varnel::topology
