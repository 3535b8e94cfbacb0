// The project as the pictures draw it: its rows read in one pass through the
// engine, and every count a picture shows asked of the library through the
// calls a host makes, so that a picture never counts differently from a host.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Project.h"
#include "Topology.h"

namespace netdb {

constexpr std::int32_t kLinkZenring = 0;
constexpr std::int32_t kLinkCCLink = 1;
constexpr std::int32_t kNotNetworked = -1;

enum class NetworkKind { Zenring, CCLink };

// A Zenring network (every unit of one "Network Number" that holds a Zenring
// unit) or a CC-Link line (a CC-Link unit that stations are relayed
// through, or of the master station type).
struct GraphNetwork {
    NetworkKind kind = NetworkKind::Zenring;
    std::int32_t key = 0;        // the network number, or the master's UNIT ID
    std::int32_t askedUnit = 0;  // the unit the library was asked about
    std::int32_t ownerCpu = 0;   // CC-Link: the master's CPU
    // GetZenringTotalStationCount (-1: no total recorded) or
    // GetCCLinkTotalStationCount.
    std::int32_t total = 0;
    // GetStationOfZenringInformation, or GetStationOfCCLinkInformation with
    // the master itself at entry 0.
    std::vector<StationEntry> stations;
    std::vector<const _STDBUNITINFO*> units;  // its units in the file, for the detail
};

struct GraphProject {
    std::vector<_STDBSTATIONINFO> stations;
    std::vector<_STDBUNITINFO> units;
    std::int32_t host = -1;
    // Zenring networks by number, then CC-Link lines by their master's UNIT ID.
    std::vector<GraphNetwork> networks;
    // GetCpuIDInStationFromRlyUnitID for every unit a "Relay UNIT ID" names.
    std::map<std::int32_t, std::vector<std::int32_t>> relayed;
};

// The records of `rows` ("Station", "Unit", "Host") with the library's
// answers asked through `session`, which must be open. The networks point
// into the project's own units: keep the project where it is built.
void AskLibrary(Session& session, const std::vector<Rows>& rows, GraphProject& project);

// The project of folder `dir`, read and asked as above.
void ReadGraphProject(const std::string& dir, GraphProject& project);

// The CC-Link line's stations behind the master (entry 0 left out).
std::size_t StationsBehind(const GraphNetwork& network);

// The station's "Cpu Type Name" as UTF-8.
std::string CpuTypeName(const _STDBSTATIONINFO& station);

}  // namespace netdb
