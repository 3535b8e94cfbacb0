// The topology questions, asked through the library's services, with the
// arrays they hand back released (delete[]) on every path.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Project.h"

namespace netdb {

struct StationEntry {
    _STDBSTATIONINFO station;
    _STDBUNITINFO unit;
};

// GetCpuIDInStationFromRlyUnitID: the CPUs reached through the unit.
std::vector<std::int32_t> RelayedCpus(Session& session, std::int32_t unitId);
// GetCloneCpuID.
std::vector<std::int32_t> CloneCpus(Session& session, std::int32_t cpuId);

// GetCCLinkExistenceCheck / GetZENRINGExistenceCheck.
std::vector<_STDBUNITINFO> CCLinkUnits(Session& session, std::int32_t cpuId);
std::vector<_STDBUNITINFO> ZenringUnits(Session& session, std::int32_t cpuId);

// GetCCLinkTotalStationCount; empty when the unit is no CC-Link unit (the
// library then leaves the total untouched).
std::optional<std::int32_t> CCLinkTotal(Session& session, std::int32_t unitId);
// GetZenringTotalStationCount; -1 when the network records no total.
std::int32_t ZenringTotal(Session& session, std::int32_t unitId);

// GetStationOfCCLinkInformation / GetStationOfZenringInformation.
std::vector<StationEntry> CCLinkStations(Session& session, std::int32_t unitId);
std::vector<StationEntry> ZenringStations(Session& session, std::int32_t unitId);

// The Station row of the CPU, if there is one.
std::optional<_STDBSTATIONINFO> StationOf(Session& session, std::int32_t cpuId);

// Rows of the table built from records of its type.
template <typename Record>
Rows ToRows(const char* table, const std::vector<Record>& records) {
    Rows rows{FindTable(table), {}};
    rows.bytes.resize(records.size() * sizeof(Record));
    if (!records.empty()) std::memcpy(rows.bytes.data(), records.data(), rows.bytes.size());
    return rows;
}

}  // namespace netdb
