// The reads the CC-Link, Zenring and clone queries make, each named by
// what it returns, as query values (storage/Query.h) run on the session:
// each of their selections, sorts and fields read is written here once.
// Every read follows the count protocol (topology/Rows.h).
#pragma once

#include <array>
#include <cstdint>

#include <VarnelNetDB/ShareDBRecords.h>

#include "schema/Catalogue.h"
#include "storage/Query.h"
#include "storage/Session.h"
#include "storage/Status.h"
#include "topology/Rows.h"

namespace varnel::topology {

namespace queries {
using storage::Query;
inline constexpr Query kUnitsOfCpu(_FieldID sortField) {
    return Query{kTableUnit, {FIELD_CPU_ID, FIELD_END, FIELD_END}, kSortAscending, sortField, {FIELD_END, FIELD_END}};
}
inline constexpr Query kUnitsWithID{kTableUnit, {FIELD_UNIT_ID, FIELD_END, FIELD_END}};
inline constexpr Query kUnitsOfNetwork(std::int32_t sortOrder, _FieldID sortField) {
    return Query{
        kTableUnit, {FIELD_NETWORK_NUMBER, FIELD_END, FIELD_END}, sortOrder, sortField, {FIELD_END, FIELD_END}};
}
// A station's own CC-Link unit: its CPU's CC-Link unit at the station number
// by which it is connected.
inline constexpr Query kOwnCCLinkUnit{kTableUnit, {FIELD_CPU_ID, FIELD_LINK_TYPE, FIELD_STATION_NUMBER}};
inline constexpr Query kStationOf{kTableStation, {FIELD_CPU_ID, FIELD_END, FIELD_END}};
inline constexpr Query kStationsBehind{
    kTableStation, {FIELD_RELAY_UNIT_ID, FIELD_END, FIELD_END}, kSortAscending, FIELD_CNCT_STATION_NUMBER};
// The CPUs reached through a relay unit: only their "CPU ID" is read.
inline constexpr Query kStationsOnRelay{
    kTableStation, {FIELD_RELAY_UNIT_ID, FIELD_END, FIELD_END}, kSortNone, FIELD_END, {FIELD_CPU_ID, FIELD_END}};
inline constexpr Query kStationsOfType{kTableStation, {FIELD_CPU_TYPE_NAME, FIELD_END, FIELD_END}};
// Only whether there is a row matters: nothing of it is read.
inline constexpr Query kConnectionsOf{
    kTableCnct, {FIELD_CPU_ID, FIELD_END, FIELD_END}, kSortNone, FIELD_END, {FIELD_CPU_ID, FIELD_END}};
}  // namespace queries

class Reads {
public:
    // `session` must outlive the reads.
    explicit Reads(Session& session) : m_session(&session) {}

    // The units of a CPU in ascending `sortField` (ties in stored order).
    ReadOutcome UnitsOfCpu(std::int32_t cpu, _FieldID sortField, Rows<_STDBUNITINFO>& units) const {
        return ReadAll(Selection(queries::kUnitsOfCpu(sortField), cpu), kUnitsOfCpuCapacity, units);
    }
    // Every unit with a "UNIT ID", in the order the engine delivers them.
    ReadOutcome UnitsWithID(std::int32_t id, Rows<_STDBUNITINFO>& units) const {
        return ReadAll(Selection(queries::kUnitsWithID, id), kUnitsWithIDCapacity, units);
    }
    // The first unit with a "UNIT ID"; `found` tells whether there is one.
    Status UnitWithID(std::int32_t id, _STDBUNITINFO& unit, bool& found) const {
        return ReadFirst(Selection(queries::kUnitsWithID, id), unit, found);
    }
    // The units, of any CPU and link type, on a "Network Number": in the
    // order the engine delivers them for kSortNone, otherwise in ascending
    // `sortField`.
    ReadOutcome UnitsOfNetwork(std::int32_t network, std::int32_t sortOrder, _FieldID sortField,
                               Rows<_STDBUNITINFO>& units) const {
        return ReadAll(Selection(queries::kUnitsOfNetwork(sortOrder, sortField), network), kUnitsOfNetworkCapacity,
                       units);
    }
    // A station's own CC-Link unit: the first CC-Link unit of its CPU at the
    // station number by which it is connected.
    Status OwnCCLinkUnit(const _STDBSTATIONINFO& station, _STDBUNITINFO& unit, bool& found) const {
        const std::int32_t linkType = kLinkTypeCCLink;
        const std::array<const void*, 3> values = {&station.lCpuID, &linkType, &station.lCnctStationNumber};
        return ReadFirst(
            [this, &values](void* data, std::int32_t* count) {
                return storage::ReadRows(*m_session, queries::kOwnCCLinkUnit, values, data, count);
            },
            unit, found);
    }

    // The Station row of a CPU; `found` tells whether there is one.
    Status StationOf(std::int32_t cpu, _STDBSTATIONINFO& station, bool& found) const {
        return ReadFirst(Selection(queries::kStationOf, cpu), station, found);
    }
    // The stations whose "Relay UNIT ID" names a unit, in ascending "Cnct
    // Station Number".
    ReadOutcome StationsBehind(std::int32_t unit, Rows<_STDBSTATIONINFO>& stations) const {
        return ReadAll(Selection(queries::kStationsBehind, unit), kStationsBehindCapacity, stations);
    }
    // The stations whose "Cpu Type Name" the engine finds equal to `name`,
    // in the order it delivers them.
    ReadOutcome StationsOfType(const char* name, Rows<_STDBSTATIONINFO>& stations) const {
        auto query = [this, name](void* data, std::int32_t* count) {
            const std::array<const void*, 1> values = {name};
            return storage::ReadRows(*m_session, queries::kStationsOfType, values, data, count);
        };
        return ReadAll(query, kCandidatesCapacity, stations);
    }

    // Whether a CPU has at least one "Cnct" row: what makes it reachable.
    Status HasConnection(std::int32_t cpu, bool& connected) const {
        std::int32_t count = 0;
        const Status status = CountRows(Selection(queries::kConnectionsOf, cpu), count);
        connected = count > 0;
        return status;
    }

private:
    // The run of a query whose one key is a number.
    struct NumberSelection {
        Session* session;
        storage::Query query;
        std::int32_t value;
        Status operator()(void* data, std::int32_t* count) const {
            const std::array<const void*, 1> values = {&value};
            return storage::ReadRows(*session, query, values, data, count);
        }
    };
    NumberSelection Selection(const storage::Query& query, std::int32_t value) const {
        return NumberSelection{m_session, query, value};
    }

    Session* m_session;
};

}  // namespace varnel::topology
