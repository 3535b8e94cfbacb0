// The reads the CC-Link, Zenring and clone queries make, each named by
// what it returns, over the session's query engine: each of their
// selections, sorts and statements is written here once.
//
// The engine is reached through two callables the topology services
// supply, both following the count protocol (topology/Rows.h):
// `select(table, field, value, sortOrder, sortField, array, count)` runs a
// selection on one field with an optional sort (GetShareDBDataEx), and
// `statement(table, sql, array, count)` runs a ready statement
// (GetShareDBDataSQL).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <utility>

#include <VarnelNetDB/ShareDBRecords.h>

#include "schema/Catalogue.h"
#include "storage/Status.h"
#include "topology/Rows.h"

namespace varnel::topology {

template <typename Select, typename Statement>
class Reads {
public:
    Reads(Select select, Statement statement) : m_select(std::move(select)), m_statement(std::move(statement)) {}

    // The units of a CPU in ascending `sortField` (ties in stored order).
    ReadOutcome UnitsOfCpu(std::int32_t cpu, _FieldID sortField, Rows<_STDBUNITINFO>& units) const {
        return ReadAll(Selection(kTableUnit, FIELD_CPU_ID, cpu, kSortAscending, sortField), kUnitsOfCpuCapacity, units);
    }
    // Every unit with a "UNIT ID", in the order the engine delivers them.
    ReadOutcome UnitsWithID(std::int32_t id, Rows<_STDBUNITINFO>& units) const {
        return ReadAll(Selection(kTableUnit, FIELD_UNIT_ID, id, kSortNone, FIELD_UNIT_ID), kUnitsWithIDCapacity, units);
    }
    // The first unit with a "UNIT ID"; `found` tells whether there is one.
    Status UnitWithID(std::int32_t id, _STDBUNITINFO& unit, bool& found) const {
        return ReadFirst(Selection(kTableUnit, FIELD_UNIT_ID, id, kSortNone, FIELD_UNIT_ID), unit, found);
    }
    // The units, of any CPU and link type, on a "Network Number": in the
    // order the engine delivers them for kSortNone, otherwise in ascending
    // `sortField`.
    ReadOutcome UnitsOfNetwork(std::int32_t network, std::int32_t sortOrder, _FieldID sortField,
                               Rows<_STDBUNITINFO>& units) const {
        return ReadAll(Selection(kTableUnit, FIELD_NETWORK_NUMBER, network, sortOrder, sortField),
                       kUnitsOfNetworkCapacity, units);
    }
    // A station's own CC-Link unit: the first CC-Link unit of its CPU at the
    // station number by which it is connected.
    Status OwnCCLinkUnit(const _STDBSTATIONINFO& station, _STDBUNITINFO& unit, bool& found) const {
        char sql[kOwnCCLinkUnitSQLSize] = {};
        std::snprintf(sql, sizeof sql,
                      "SELECT * FROM [Unit] WHERE (((Unit.[CPU ID])=%d) AND ((Unit.[Link Type])=%d) AND "
                      "((Unit.[Station Number])=%d))",
                      static_cast<int>(station.lCpuID), static_cast<int>(kLinkTypeCCLink),
                      static_cast<int>(station.lCnctStationNumber));
        return ReadFirst(
            [this, &sql](void* data, std::int32_t* count) { return m_statement(kTableUnit, sql, data, count); }, unit,
            found);
    }

    // The Station row of a CPU; `found` tells whether there is one.
    Status StationOf(std::int32_t cpu, _STDBSTATIONINFO& station, bool& found) const {
        return ReadFirst(Selection(kTableStation, FIELD_CPU_ID, cpu, kSortNone, FIELD_CPU_ID), station, found);
    }
    // The stations whose "Relay UNIT ID" names a unit, in ascending "Cnct
    // Station Number".
    ReadOutcome StationsBehind(std::int32_t unit, Rows<_STDBSTATIONINFO>& stations) const {
        return ReadAll(Selection(kTableStation, FIELD_RELAY_UNIT_ID, unit, kSortAscending, FIELD_CNCT_STATION_NUMBER),
                       kStationsBehindCapacity, stations);
    }
    // The stations whose "Cpu Type Name" the engine finds equal to `name`,
    // in the order it delivers them.
    ReadOutcome StationsOfType(char* name, Rows<_STDBSTATIONINFO>& stations) const {
        auto query = [this, name](void* data, std::int32_t* count) {
            return m_select(kTableStation, FIELD_CPU_TYPE_NAME, name, kSortNone, FIELD_CPU_ID, data, count);
        };
        return ReadAll(query, kCandidatesCapacity, stations);
    }

    // Whether a CPU has at least one "Cnct" row: what makes it reachable.
    Status HasConnection(std::int32_t cpu, bool& connected) const {
        std::int32_t count = 0;
        const Status status = CountRows(Selection(kTableCnct, FIELD_CPU_ID, cpu, kSortNone, FIELD_CPU_ID), count);
        connected = count > 0;
        return status;
    }

private:
    // Room for the statement finding a station's own CC-Link unit.
    static constexpr std::size_t kOwnCCLinkUnitSQLSize = 160;

    // The query of the rows whose number field equals `value`.
    auto Selection(std::uint16_t table, _FieldID field, std::int32_t value, std::int32_t sortOrder,
                   _FieldID sortField) const {
        return [this, table, field, value, sortOrder, sortField](void* data, std::int32_t* count) mutable {
            return m_select(table, field, &value, sortOrder, sortField, data, count);
        };
    }

    Select m_select;
    Statement m_statement;
};

}  // namespace varnel::topology
