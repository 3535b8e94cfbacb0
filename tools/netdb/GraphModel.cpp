/*
 * Fills a GraphProject from the database rows and then from answers asked through an open session.
 * The rows become typed record vectors first, because both network passes walk the project's units
 * and keep pointers into them. Zenring networks are gathered before CC-Link lines, which fixes
 * their order in the project, and the relayed CPUs are asked for last. A caller with only a folder
 * gets the same result from an entry point that reads the rows and opens its own session.
 */
#include "GraphModel.h"

#include <cstring>
#include <set>

#include "Commands.h"
#include "Engine.h"

namespace netdb {
namespace {

constexpr std::int32_t kStationTypeMaster = 9;

template <typename Record>
std::vector<Record> Records(const std::vector<Rows>& rows, const char* table) {
    std::vector<Record> out;
    for (const Rows& r : rows)
        if (std::strcmp(r.table->name, table) == 0)
            for (std::size_t i = 0; i < r.count(); ++i) out.push_back(r.record<Record>(i));
    return out;
}

void AskZenring(Session& session, GraphProject& project) {
    std::map<std::int32_t, GraphNetwork> byNumber;
    for (const auto& u : project.units) {
        if (u.lLinkType != kLinkZenring || u.lNetworkNumber == kNotNetworked) continue;
        // The first Zenring unit of a number is the one asked about; later ones find the key taken
        // and cost no further calls. The unary plus passes a copy of the value, not a reference to
        // the record's field.
        auto [it, added] = byNumber.try_emplace(+u.lNetworkNumber);
        if (!added) continue;
        GraphNetwork& n = it->second;
        n.kind = NetworkKind::Zenring;
        n.key = u.lNetworkNumber;
        n.askedUnit = u.lUnitID;
        n.ownerCpu = u.lCpuID;
        n.total = ZenringTotal(session, u.lUnitID);
        n.stations = ZenringStations(session, u.lUnitID);
    }
    // A network takes in every unit of its number, of any link type.
    for (const auto& u : project.units) {
        auto it = byNumber.find(+u.lNetworkNumber);
        if (it != byNumber.end() && u.lNetworkNumber != kNotNetworked) it->second.units.push_back(&u);
    }
    // The map is walked in key order, so the networks end up sorted by number.
    for (auto& [number, network] : byNumber) project.networks.push_back(std::move(network));
}

void AskCCLink(Session& session, GraphProject& project) {
    std::set<std::int32_t> relaying;
    for (const auto& s : project.stations) relaying.insert(+s.lRelayUnitID);
    std::map<std::int32_t, GraphNetwork> byMaster;
    for (const auto& u : project.units) {
        if (u.lLinkType != kLinkCCLink) continue;
        if (!relaying.contains(+u.lUnitID) && u.lStationType != kStationTypeMaster) continue;
        GraphNetwork& n = byMaster[+u.lUnitID];
        n.kind = NetworkKind::CCLink;
        n.key = u.lUnitID;
        n.askedUnit = u.lUnitID;
        n.ownerCpu = u.lCpuID;
        n.total = CCLinkTotal(session, u.lUnitID).value_or(0);
        n.stations = CCLinkStations(session, u.lUnitID);
        n.units.push_back(&u);
    }
    for (auto& [master, network] : byMaster) project.networks.push_back(std::move(network));
}

}  // namespace

std::string CpuTypeName(const _STDBSTATIONINFO& station) {
    // The length is bounded by the array's size, so a name that fills the field without a
    // terminating zero is not read past its end.
    return Cp1252ToUtf8(
        std::string(station.szCpuTypeName, strnlen(station.szCpuTypeName, sizeof station.szCpuTypeName)));
}

std::size_t StationsBehind(const GraphNetwork& network) {
    // Without the test for empty, size() - 1 would wrap round to a huge count. Five entries give
    // 4.
    return network.stations.empty() ? 0 : network.stations.size() - 1;
}

void AskLibrary(Session& session, const std::vector<Rows>& rows, GraphProject& project) {
    // The vectors must not grow or be replaced once the networks are built, or the unit pointers
    // would dangle.
    project.stations = Records<_STDBSTATIONINFO>(rows, "Station");
    project.units = Records<_STDBUNITINFO>(rows, "Unit");
    const auto hosts = Records<_STDBHOSTINFO>(rows, "Host");
    project.host = hosts.empty() ? -1 : hosts.front().lCpuID;
    project.networks.clear();
    project.relayed.clear();
    AskZenring(session, project);
    AskCCLink(session, project);
    std::set<std::int32_t> units;
    // Only relay units that have a row are asked about, and once each: ten stations behind one
    // unit lead to a single call.
    for (const auto& u : project.units) units.insert(+u.lUnitID);
    for (const auto& s : project.stations)
        if (units.contains(+s.lRelayUnitID) && !project.relayed.contains(+s.lRelayUnitID))
            project.relayed[+s.lRelayUnitID] = RelayedCpus(session, s.lRelayUnitID);
}

void ReadGraphProject(const std::string& dir, GraphProject& project) {
    // One pass through the engine for the rows: a whole-table read through
    // the interface takes a query per identifier, too slow for a large
    // project. The counts are the library's, asked per network.
    const auto rows = ReadRecords(ExistingDatabase(dir), {FindTable("Station"), FindTable("Unit"), FindTable("Host")});
    Session session(TheLibrary(), dir);
    session.open();
    AskLibrary(session, rows, project);
}

}  // namespace netdb
