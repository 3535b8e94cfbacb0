// `netdb demo`: a sample project built through the library, the answers of
// the topology questions, and the picture.
//
// The project: CPU A (the host) is on Zenring network 1 and is the master of
// a CC-Link line with three remote stations (its second CC-Link master is
// switched off); CPU B joins Zenring networks 1 and 2; CPUs C and D sit at
// the same place on network 2 (D is a spare without connection settings, so
// only C is listed as the station there).
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>

#include "Commands.h"
#include "Graph.h"
#include "Project.h"
#include "Topology.h"

namespace netdb {
namespace {

// These two values go into a unit's lLinkType. The reports compare that member with them to tell
// Zenring units from CC-Link units.
constexpr std::int32_t kZenring = 0;
constexpr std::int32_t kCCLink = 1;
constexpr std::int32_t kCCLinkMasterType = 9;
constexpr std::int32_t kRemoteType = 1;
constexpr std::int16_t kSeriesWithCCLink = 3;
// Stored as the network number of the CC-Link units and of the remote stations' connection rows.
// ReportZenringNetworks skips it, so it never appears as a network of its own.
constexpr std::int32_t kNotNetworked = -1;

// Asks the library's counter for a block of identifiers and returns the first. Build derives the
// others by adding offsets, so `number` must cover the largest offset in use plus one.
std::int32_t Reserve(Session& session, std::uint16_t kind, std::int32_t number) {
    std::int32_t first = 0;
    Session::Check("GetNewID", session.h().GetNewID(kind, number, &first));
    return first;
}

// N is deduced from the array, so the limit follows the member's width. The field is zeroed first
// and at most N - 1 characters are copied, which keeps the last byte zero; a longer text is cut
// without an error.
template <std::size_t N>
void CopyText(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
}

// Members not named here stay zero through the empty braces. The relay unit starts at -1 and is
// filled in at the end of Build, once the unit identifiers are known; the host keeps -1.
// `cnctStation` is 0 for the CPUs and 1 to 3 for the remote stations, and ReportCCLinkUnit prints
// it.
_STDBSTATIONINFO Station(std::int32_t cpu, std::int16_t series, const char* type, std::int32_t cnctStation) {
    _STDBSTATIONINFO s{};
    s.lCpuID = cpu;
    s.bValid = 1;
    s.nCpuSeries = series;
    CopyText(s.szCpuTypeName, type);
    s.lRelayUnitID = -1;
    s.lCnctStationNumber = cnctStation;
    return s;
}

// lLimit is not set, so it starts at zero, which ReportCCLink takes as switched on.
// lAllStationNumber starts at 0 as well; Build sets it afterwards for the units that carry a
// total.
_STDBUNITINFO Unit(std::int32_t unit, std::int32_t cpu, std::int32_t link, std::int32_t stationType,
                   std::int32_t headIO, std::int32_t network, std::int32_t station, std::int32_t unitNumber) {
    _STDBUNITINFO u{};
    u.lUnitID = unit;
    u.lCpuID = cpu;
    u.lLinkType = link;
    u.lStationType = stationType;
    u.lHeadIONumber = headIO;
    u.lNetworkNumber = network;
    u.lGroupNumber = 0;
    u.lStationNumber = station;
    u.lUnitNumber = unitNumber;
    u.lAllStationNumber = 0;
    u.lRouteRelayNWNumber = -1;
    u.lRouteRelaySTNumber = -1;
    return u;
}

// The record carries its own size in lStructSize. The demo's connections differ just in CPU,
// network, station and address; port, timeouts and buffer size are the same for each.
_STDBCNCTINFO Cnct(std::int32_t cpu, std::int32_t network, std::int32_t station, const char* ip) {
    _STDBCNCTINFO c{};
    c.lCpuID = cpu;
    c.lStructSize = sizeof(_STDBCNCTINFO);
    c.lNetworkNumber = network;
    c.lStationNumber = station;
    c.lProtocolType = 1;
    c.lPortNumber = 5001;
    c.lCpuTimeOut = 10;
    c.lTimeOut = 30;
    c.lBufferSize = 4096;
    CopyText(c.szIPAddress, ip);
    return c;
}

// The vector is taken by value, so callers can pass a temporary and data() still gives a writable
// buffer. The table number and Record must belong together: the call receives a bare pointer and a
// row count.
template <typename Record>
void Store(Session& session, std::uint16_t table, std::vector<Record> records) {
    Session::Check("SetShareDBData",
                   session.h().SetShareDBData(table, records.data(), static_cast<std::int32_t>(records.size())));
}

// strnlen stops at the end of the array, so a name that fills the field without a terminating zero
// is not read past it. The bytes are code page 1252 and are converted for output.
std::string TypeOf(const _STDBSTATIONINFO& s) {
    return Cp1252ToUtf8(std::string(s.szCpuTypeName, strnlen(s.szCpuTypeName, sizeof s.szCpuTypeName)));
}

std::string Name(const _STDBSTATIONINFO& s) {
    return "CPU " + std::to_string(s.lCpuID) + " " + TypeOf(s);
}

// The separator depends on whether `out` already has text: 4 and 5 give "4, 5", and an empty list
// gives "none".
std::string Join(const std::vector<std::int32_t>& ids) {
    std::string out;
    for (std::int32_t id : ids) out += (out.empty() ? "" : ", ") + std::to_string(id);
    return out.empty() ? "none" : out;
}

// The demo's network, small and drawn by hand (README, docs/demo-network.svg),
// with identifiers from the library's own counters. It is not the
// benchmarks' builder (bench/ProjectFixture.cpp): that one makes regular
// projects of any size with identifiers fixed by arithmetic, so that each
// case knows its sample rows beforehand, and it is not part of what netdb
// ships.
void Build(Session& session) {
    // Seven identifiers: four CPUs and three remote stations, at offsets 0 to 6. Another station
    // needs a larger count here as well as its own offset.
    const std::int32_t cpu = Reserve(session, kIDKindCpu, 7);
    const std::int32_t a = cpu;
    const std::int32_t b = cpu + 1;
    const std::int32_t c = cpu + 2;
    const std::int32_t d = cpu + 3;
    const std::int32_t r1 = cpu + 4;
    const std::int32_t r2 = cpu + 5;
    const std::int32_t r3 = cpu + 6;
    // Ten unit identifiers at offsets 0 to 9; the count and the last offset, aCC2, must change
    // together.
    const std::int32_t unit = Reserve(session, kIDKindUnit, 10);
    const std::int32_t aZen = unit;
    const std::int32_t aCC = unit + 1;
    const std::int32_t bZen1 = unit + 2;
    const std::int32_t bZen2 = unit + 3;
    const std::int32_t cZen = unit + 4;
    const std::int32_t dZen = unit + 5;
    const std::int32_t r1CC = unit + 6;
    const std::int32_t r2CC = unit + 7;
    const std::int32_t r3CC = unit + 8;
    const std::int32_t aCC2 = unit + 9;
    const std::int32_t drive = Reserve(session, kIDKindDrive, 1);

    // Rows go in before the bulk updates at the end of Build, because those address stations and
    // units by the identifiers stored here.
    Store(session, 0,
          std::vector{Station(a, kSeriesWithCCLink, "VX-500", 0), Station(b, 2, "VX-300", 0),
                      Station(c, 2, "VX-300", 0), Station(d, 2, "VX-300", 0), Station(r1, 1, "VX-R10", 1),
                      Station(r2, 1, "VX-R10", 2), Station(r3, 1, "VX-R20", 3)});
    // C's and D's units both have network 2, station 2, which puts the two CPUs at one place. The
    // remote units' station numbers 1 to 3 repeat the lCnctStationNumber of their Station rows,
    // and the CC-Link masters have station 0.
    Store(session, 1,
          std::vector{Unit(aZen, a, kZenring, 1, 0, 1, 1, 0),
                      Unit(aCC, a, kCCLink, kCCLinkMasterType, 32, kNotNetworked, 0, 1),
                      Unit(bZen1, b, kZenring, 1, 0, 1, 2, 0), Unit(bZen2, b, kZenring, 1, 32, 2, 1, 1),
                      Unit(cZen, c, kZenring, 1, 0, 2, 2, 0), Unit(dZen, d, kZenring, 1, 0, 2, 2, 0),
                      Unit(r1CC, r1, kCCLink, kRemoteType, 0, kNotNetworked, 1, 0),
                      Unit(r2CC, r2, kCCLink, kRemoteType, 0, kNotNetworked, 2, 0),
                      Unit(r3CC, r3, kCCLink, kRemoteType, 0, kNotNetworked, 3, 0),
                      // A's second CC-Link master is switched off below (Limit 1).
                      Unit(aCC2, a, kCCLink, kCCLinkMasterType, 64, kNotNetworked, 0, 2)});
    // The initialisers follow the member order: the drive's identifier comes first, then its CPU,
    // A. Both file rows below refer to this drive.
    _STDBDRIVEINFO card{drive, a, 2, 1, 2048};
    Store(session, 2, std::vector{card});
    _STDBFILEINFO main{};
    _STDBFILEINFO param{};
    main.lDriveID = param.lDriveID = drive;
    main.lFileType = 1;
    CopyText(main.szFileName, "MAIN");
    CopyText(main.szFileTitle, "Line control program");
    main.lFileSize = 18432;
    param.lFileType = 2;
    CopyText(param.szFileName, "PARAM");
    CopyText(param.szFileTitle, "Parameters");
    param.lFileSize = 2048;
    Store(session, 3, std::vector{main, param});
    Store(session, 4,
          std::vector{Cnct(a, 1, 1, "192.168.10.1"), Cnct(b, 1, 2, "192.168.10.2"), Cnct(c, 2, 2, "192.168.20.2"),
                      Cnct(r1, kNotNetworked, 1, "192.168.30.1"), Cnct(r2, kNotNetworked, 2, "192.168.30.2"),
                      Cnct(r3, kNotNetworked, 3, "192.168.30.3")});

    // The topology's working values go through the bulk updates.
    Session::Check("SetDataToAllStationNumberInUnit", session.h().SetDataToAllStationNumberInUnit(aZen, 2));
    // Totals count station numbers, not units: network 2 has three units, but only station 1 (B)
    // and station 2 (shared by C and D), hence 2.
    Session::Check("SetDataToAllStationNumberInUnit", session.h().SetDataToAllStationNumberInUnit(bZen2, 2));
    // For the CC-Link line the total is the three remote stations, without the master.
    Session::Check("SetDataToAllStationNumberInUnit", session.h().SetDataToAllStationNumberInUnit(aCC, 3));
    Session::Check("SetDataToLimitInUnit", session.h().SetDataToLimitInUnit(aCC2, 1));
    // The relay unit is the one through which a CPU is reached. B is reached through A's unit on
    // network 1, C and D through B's unit on network 2, so the way from the host to C is A, B, C.
    Session::Check("SetDataToRlyUnitIDInStation", session.h().SetDataToRlyUnitIDInStation(b, aZen));
    Session::Check("SetDataToRlyUnitIDInStation", session.h().SetDataToRlyUnitIDInStation(c, bZen2));
    Session::Check("SetDataToRlyUnitIDInStation", session.h().SetDataToRlyUnitIDInStation(d, bZen2));
    for (std::int32_t remote : {r1, r2, r3})
        Session::Check("SetDataToRlyUnitIDInStation", session.h().SetDataToRlyUnitIDInStation(remote, aCC));
    // A is the host, the start of these routes; ReportRows reads the setting back.
    Session::Check("ChangeHostStation", session.h().ChangeHostStation(a));
}

// The Station and Unit rows of the project, as the services read them back.
struct Network {
    // Both lists keep the order in which the rows were read, and the reports print in that order.
    std::vector<_STDBSTATIONINFO> stations;
    std::vector<_STDBUNITINFO> units;
};

// Prints the row counts and collects the Station and Unit rows for the other reports. The table
// name decides the record type, so each name must stay paired with its own struct.
Network ReportRows(Session& session, const std::vector<Rows>& project) {
    std::cout << "Rows read back through the services:\n";
    Network network;
    for (const Rows& rows : project) {
        const std::string name = rows.table->name;
        for (std::size_t i = 0; i < rows.count(); ++i) {
            if (name == "Station") network.stations.push_back(rows.record<_STDBSTATIONINFO>(i));
            if (name == "Unit") network.units.push_back(rows.record<_STDBUNITINFO>(i));
        }
        // The identifier table is bookkeeping and is left out of the printed counts.
        if (name != "ID Master") std::cout << "  " << name << ": " << rows.count() << '\n';
    }
    std::int32_t host = -1;
    Session::Check("GetHostStation", session.h().GetHostStation(&host));
    std::cout << "\nHost station: CPU " << host << '\n';
    return network;
}

// A CPU without Zenring units prints no line, as with the remote stations; B prints one line with
// two units, one for each of its networks.
void ReportZenringUnits(Session& session, const Network& network) {
    std::cout << "\nZenring units of each CPU (existence check):\n";
    for (const auto& s : network.stations) {
        std::string line;
        for (const auto& u : ZenringUnits(session, s.lCpuID))
            line += (line.empty() ? "" : ", ") + std::string("unit ") + std::to_string(u.lUnitID) + " (network " +
                    std::to_string(u.lNetworkNumber) + ", station " + std::to_string(u.lStationNumber) + ")";
        if (!line.empty()) std::cout << "  " << Name(s) << ": " << line << '\n';
    }
}

// Asks once per network, using the first unit found on it, although the services take a unit
// identifier.
void ReportZenringNetworks(Session& session, const Network& network) {
    std::cout << "\nZenring networks:\n";
    std::set<std::int32_t> seen;
    for (const auto& u : network.units) {
        // The insertion comes last, so only real Zenring networks enter `seen`, and a network
        // already there is skipped. The unary plus makes a plain copy of the number, since insert
        // takes a reference and a member of a packed record cannot be bound to one.
        if (u.lLinkType != kZenring || u.lNetworkNumber == kNotNetworked || !seen.insert(+u.lNetworkNumber).second)
            continue;
        std::cout << "  network " << u.lNetworkNumber << ": " << ZenringTotal(session, u.lUnitID)
                  << " stations in total\n";
        for (const auto& e : ZenringStations(session, u.lUnitID))
            std::cout << "    station " << e.unit.lStationNumber << ": " << Name(e.station) << " (unit "
                      << e.unit.lUnitID << ")\n";
    }
}

// One CC-Link master unit of `s`: its total and its stations, the master first.
void ReportCCLinkUnit(Session& session, const _STDBSTATIONINFO& s, const _STDBUNITINFO& u) {
    // The total is optional; when there is none, 0 is printed.
    const auto total = CCLinkTotal(session, u.lUnitID);
    std::cout << "  " << Name(s) << ": unit " << u.lUnitID << ", " << (total ? *total : 0) << " stations in total\n";
    const auto entries = CCLinkStations(session, u.lUnitID);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        // Relies on CCLinkStations putting the master first. The entries after it are labelled
        // with the station number from their Station row.
        if (i == 0)
            std::cout << "    master: " << Name(e.station) << " (unit " << e.unit.lUnitID << ")\n";
        else
            std::cout << "    station " << e.station.lCnctStationNumber << ": " << Name(e.station) << " (unit "
                      << e.unit.lUnitID << ")\n";
    }
}

// Prints the units the service returns for each CPU, then the CC-Link masters whose Limit is not
// 0. The second group comes from the raw Unit rows, so the output also shows what was filtered
// out: for A, aCC is listed and aCC2 follows as left out.
void ReportCCLink(Session& session, const Network& network) {
    std::cout << "\nCC-Link (existence check, series 3 only):\n";
    for (const auto& s : network.stations) {
        for (const auto& u : CCLinkUnits(session, s.lCpuID)) ReportCCLinkUnit(session, s, u);
        for (const auto& u : network.units)
            if (u.lCpuID == s.lCpuID && u.lLinkType == kCCLink && u.lStationType == kCCLinkMasterType && u.lLimit != 0)
                std::cout << "  " << Name(s) << ": unit " << u.lUnitID << " left out (Limit " << u.lLimit << ")\n";
    }
}

// Reads the relay settings in the other direction, from a unit to the CPUs behind it. A unit that
// relays nothing prints no line.
void ReportRelays(Session& session, const Network& network) {
    std::cout << "\nCPUs reached through each unit (relay):\n";
    for (const auto& u : network.units) {
        const auto cpus = RelayedCpus(session, u.lUnitID);
        if (!cpus.empty())
            std::cout << "  unit " << u.lUnitID << " (CPU " << u.lCpuID << "): CPU " << Join(cpus) << '\n';
    }
}

// Each CPU of a clone group leads to the same group. Sorting makes those answers equal, so the set
// lets one through: C and D both give the pair C, D, printed once. A group of one is no clone.
void ReportClones(Session& session, const Network& network) {
    std::cout << "\nClones:\n";
    std::set<std::vector<std::int32_t>> groups;
    for (const auto& s : network.stations) {
        auto clones = CloneCpus(session, s.lCpuID);
        std::sort(clones.begin(), clones.end());
        if (clones.size() > 1 && groups.insert(clones).second)
            std::cout << "  CPU " << Join(clones) << " (" << TypeOf(s) << ")\n";
    }
}

// ReportRows must run first, as it builds the lists that the others walk through.
void Report(Session& session, const std::vector<Rows>& project) {
    const Network network = ReportRows(session, project);
    ReportZenringUnits(session, network);
    ReportZenringNetworks(session, network);
    ReportCCLink(session, network);
    ReportRelays(session, network);
    ReportClones(session, network);
}

}  // namespace

// Creates the project, reads it back once, and uses those rows for both the text report and the
// picture. A folder given by the caller is made with its parents if needed; without one a new
// temporary folder is used, and it stays after the command ends.
int CmdDemo(const std::optional<std::string>& dirArg) {
    std::string dir;
    if (dirArg) {
        dir = *dirArg;
        // The overload with an error code reports failure without throwing, so the user gets a
        // ToolError that names the folder.
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) throw ToolError("cannot make " + dir + ": " + ec.message());
    } else {
        // mkdtemp replaces the six X's in place, so it needs a writable string that ends in them,
        // and the real name is known only after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "netdb-demo-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw ToolError("cannot make a temporary folder");
        dir = pattern;
    }
    std::cout << "Sample project in " << dir << '\n';

    // The project must be created before Build can reserve identifiers and store rows in it.
    Session session(TheLibrary(), dir);
    session.create();
    Build(session);
    const auto project = ReadProject(session);
    Report(session, project);

    // AskLibrary fills `graph`, and BuildDot turns it into one picture that serves both output
    // formats.
    GraphProject graph;
    AskLibrary(session, project, graph);
    const Picture picture = BuildDot(graph);
    const std::string dotPath = (std::filesystem::path(dir) / "network.dot").string();
    WriteGraph(picture, dotPath, GraphFormat::Dot);
    std::cout << "\nPicture: " << dotPath;
    // The .dot file is already written here, so a machine without graphviz still gets a result and
    // the command still returns 0.
    if (DotAvailable()) {
        const std::string svgPath = (std::filesystem::path(dir) / "network.svg").string();
        WriteGraph(picture, svgPath, GraphFormat::Svg);
        std::cout << ", " << svgPath << '\n';
    } else {
        std::cout << "\n(no SVG: install graphviz (apt-get install graphviz) to render it)\n";
    }
    return 0;
}

}  // namespace netdb
