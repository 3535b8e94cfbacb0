// Commands that ask the topology questions: relay, clones, cclink, zenring,
// graph.
#include <iostream>

#include "Commands.h"
#include "Engine.h"
#include "Graph.h"
#include "GraphPage.h"
#include "TextTable.h"
#include "Topology.h"

namespace netdb {
namespace {

// CPU ID and type name of each CPU; a CPU without a Station row shows an
// empty type name.
void PrintCpus(Session& session, const std::vector<std::int32_t>& cpus, const Output& output) {
    TextTable table;
    table.headers = {"CPU ID", "Cpu Type Name"};
    table.numeric = {true, false};
    for (std::int32_t cpu : cpus) {
        const auto station = StationOf(session, cpu);
        table.rows.push_back({std::to_string(cpu), station ? CpuTypeName(*station) : ""});
    }
    Print(std::cout, table, output);
}

void PrintStationEntries(const std::vector<StationEntry>& entries, const Output& output) {
    TextTable table;
    table.headers = {"CPU ID",    "Cpu Type Name",  "Cnct Station Number", "UNIT ID",
                     "Link Type", "Network Number", "Station Number"};
    table.numeric = {true, false, true, true, true, true, true};
    for (const StationEntry& e : entries)
        table.rows.push_back({std::to_string(e.station.lCpuID), CpuTypeName(e.station),
                              std::to_string(e.station.lCnctStationNumber), std::to_string(e.unit.lUnitID),
                              std::to_string(e.unit.lLinkType), std::to_string(e.unit.lNetworkNumber),
                              std::to_string(e.unit.lStationNumber)});
    Print(std::cout, table, output);
}

}  // namespace

int CmdRelay(const std::string& dir, std::int32_t unit, const Output& output) {
    Session session(TheLibrary(), dir);
    session.open();
    PrintCpus(session, RelayedCpus(session, unit), output);
    return 0;
}

int CmdClones(const std::string& dir, std::int32_t cpu, const Output& output) {
    Session session(TheLibrary(), dir);
    session.open();
    PrintCpus(session, CloneCpus(session, cpu), output);
    return 0;
}

int CmdNetwork(const std::string& dir, bool ccLink, const std::string& query, std::int32_t id, const Output& output) {
    if (query != "units" && query != "total" && query != "stations")
        throw UsageError("the question must be units, total or stations, not \"" + query + "\"");
    Session session(TheLibrary(), dir);
    session.open();
    if (query == "units") {
        const auto units = ccLink ? CCLinkUnits(session, id) : ZenringUnits(session, id);
        Print(std::cout, ToTextTable(ToRows("Unit", units)), output);
    } else if (query == "total") {
        const auto total = ccLink ? CCLinkTotal(session, id) : std::optional<std::int32_t>(ZenringTotal(session, id));
        if (!total && output.format == Format::Text)
            std::cout << "unit " << id << " is not a CC-Link unit\n";
        else
            PrintValue(std::cout, "total", total, output);
    } else {
        PrintStationEntries(ccLink ? CCLinkStations(session, id) : ZenringStations(session, id), output);
    }
    return 0;
}

int CmdGraph(const std::string& dir, const std::optional<std::string>& output, const GraphOptions& options) {
    GraphFormat format = GraphFormat::Dot;
    if (output && *output != "-" && !FormatFromPath(*output, format))
        throw UsageError("the picture's file must end in .dot, .gv, .svg, .png or .html");
    GraphProject project;
    ReadGraphProject(dir, project);
    if (format == GraphFormat::Html) {
        if (options.network || options.cpu || options.full || !options.layout.empty())
            throw UsageError(
                "a page holds the whole project: --network, --cpu, --full and --layout are for "
                "pictures (the page's address opens a network: network.html#zenring=N)");
        WritePage(project, *output);
        std::cout << "wrote " << *output << '\n';
        return 0;
    }
    const Picture picture = BuildDot(project, options);
    if (!output || *output == "-") {
        std::cout << picture.dot;
        return 0;
    }
    WriteGraph(picture, *output, format);
    std::cout << "wrote " << *output << '\n';
    return 0;
}

}  // namespace netdb
