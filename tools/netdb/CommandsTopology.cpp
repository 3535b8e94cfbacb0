// Commands that ask the topology questions: relay, clones, cclink, zenring,
// graph.
#include <cstring>
#include <iostream>

#include "Commands.h"
#include "Graph.h"
#include "TextTable.h"
#include "Topology.h"

namespace netdb {
namespace {

std::string TypeNameOf(const _STDBSTATIONINFO& s) {
    return Cp1252ToUtf8(std::string(s.szCpuTypeName, strnlen(s.szCpuTypeName, sizeof s.szCpuTypeName)));
}

// CPU ID and type name of each CPU; a CPU without a Station row shows an
// empty type name.
void PrintCpus(Session& session, const std::vector<std::int32_t>& cpus) {
    TextTable table;
    table.headers = {"CPU ID", "Cpu Type Name"};
    table.numeric = {true, false};
    for (std::int32_t cpu : cpus) {
        const auto station = StationOf(session, cpu);
        table.rows.push_back({std::to_string(cpu), station ? TypeNameOf(*station) : ""});
    }
    PrintAligned(std::cout, table);
}

void PrintStationEntries(const std::vector<StationEntry>& entries) {
    TextTable table;
    table.headers = {"CPU ID", "Cpu Type Name", "Cnct Station Number", "UNIT ID", "Link Type", "Network Number",
                     "Station Number"};
    table.numeric = {true, false, true, true, true, true, true};
    for (const StationEntry& e : entries)
        table.rows.push_back({std::to_string(e.station.lCpuID), TypeNameOf(e.station),
                              std::to_string(e.station.lCnctStationNumber), std::to_string(e.unit.lUnitID),
                              std::to_string(e.unit.lLinkType), std::to_string(e.unit.lNetworkNumber),
                              std::to_string(e.unit.lStationNumber)});
    PrintAligned(std::cout, table);
}

}  // namespace

int CmdRelay(const std::string& dir, std::int32_t unit) {
    Session session(TheLibrary(), dir);
    session.open();
    PrintCpus(session, RelayedCpus(session, unit));
    return 0;
}

int CmdClones(const std::string& dir, std::int32_t cpu) {
    Session session(TheLibrary(), dir);
    session.open();
    PrintCpus(session, CloneCpus(session, cpu));
    return 0;
}

int CmdNetwork(const std::string& dir, bool ccLink, const std::string& query, std::int32_t id) {
    if (query != "units" && query != "total" && query != "stations")
        throw UsageError("the question must be units, total or stations, not \"" + query + "\"");
    Session session(TheLibrary(), dir);
    session.open();
    if (query == "units") {
        const auto units = ccLink ? CCLinkUnits(session, id) : ZenringUnits(session, id);
        PrintAligned(std::cout, ToTextTable(ToRows("Unit", units)));
    } else if (query == "total") {
        if (ccLink) {
            const auto total = CCLinkTotal(session, id);
            if (total)
                std::cout << *total << '\n';
            else
                std::cout << "unit " << id << " is not a CC-Link unit\n";
        } else {
            std::cout << ZenringTotal(session, id) << '\n';
        }
    } else {
        PrintStationEntries(ccLink ? CCLinkStations(session, id) : ZenringStations(session, id));
    }
    return 0;
}

int CmdGraph(const std::string& dir, const std::optional<std::string>& output) {
    GraphFormat format = GraphFormat::Dot;
    if (output && *output != "-" && !FormatFromPath(*output, format))
        throw UsageError("the picture's file must end in .dot, .gv, .svg or .png");
    Session session(TheLibrary(), dir);
    session.open();
    const std::string dot = BuildDot(ReadProject(session));
    if (!output || *output == "-") {
        std::cout << dot;
        return 0;
    }
    WriteGraph(dot, *output, format);
    std::cout << "wrote " << *output << '\n';
    return 0;
}

}  // namespace netdb
