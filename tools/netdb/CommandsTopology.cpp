// Commands that ask the topology questions: relay, clones, cclink, zenring,
// graph.
#include <iostream>
#include <map>
#include <set>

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

// The names of the codes the topology questions test.
std::string LinkTypeName(std::int32_t code) {
    switch (code) {
        case 0:
            return "Zenring";
        case 1:
            return "CC-Link";
        default:
            return std::to_string(code);
    }
}

std::string StationTypeName(std::int32_t code) {
    switch (code) {
        case 8:
            return "hidden";
        case 9:
            return "master";
        default:
            return std::to_string(code);
    }
}

// A named code's column: its name for every form, its number beside it in JSON.
void AddCodeColumn(TextTable& table, const std::string& name) {
    table.headers.push_back(name);
    table.numeric.push_back(false);
    table.jsonOnly.push_back(false);
    table.headers.push_back(name + " Code");
    table.numeric.push_back(true);
    table.jsonOnly.push_back(true);
}

TextTable StationEntriesTable(const std::vector<StationEntry>& entries) {
    TextTable table;
    table.headers = {"CPU ID", "Cpu Type Name", "Cnct Station Number", "UNIT ID"};
    table.numeric = {true, false, true, true};
    table.jsonOnly.assign(table.headers.size(), false);
    AddCodeColumn(table, "Link Type");
    for (const char* name : {"Network Number", "Station Number"}) {
        table.headers.emplace_back(name);
        table.numeric.push_back(true);
        table.jsonOnly.push_back(false);
    }
    for (const StationEntry& e : entries)
        table.rows.push_back({std::to_string(e.station.lCpuID), CpuTypeName(e.station),
                              std::to_string(e.station.lCnctStationNumber), std::to_string(e.unit.lUnitID),
                              LinkTypeName(e.unit.lLinkType), std::to_string(e.unit.lLinkType),
                              std::to_string(e.unit.lNetworkNumber), std::to_string(e.unit.lStationNumber)});
    return table;
}

// Every unit of the project, read in one pass through the engine.
std::vector<_STDBUNITINFO> AllUnits(const std::string& dir) {
    const std::vector<Rows> rows = ReadRecords(ExistingDatabase(dir), {FindTable("Unit")});
    std::vector<_STDBUNITINFO> units;
    for (std::size_t i = 0; i < rows[0].count(); ++i) units.push_back(rows[0].record<_STDBUNITINFO>(i));
    return units;
}

bool IsCCLinkMaster(const _STDBUNITINFO& u) {
    return u.lLinkType == 1 && u.lStationType == 9;
}

constexpr std::int32_t kNotNetworked = -1;

// The first unit of each network, by network number.
std::map<std::int32_t, std::vector<_STDBUNITINFO>> Networks(const std::vector<_STDBUNITINFO>& units) {
    std::map<std::int32_t, std::vector<_STDBUNITINFO>> networks;
    for (const _STDBUNITINFO& u : units)
        if (u.lNetworkNumber != kNotNetworked) networks[u.lNetworkNumber].push_back(u);
    return networks;
}

void PrintMasters(Session& session, const std::vector<_STDBUNITINFO>& units, const Output& output) {
    TextTable table;
    table.headers = {"UNIT ID", "CPU ID", "Cpu Type Name"};
    table.numeric = {true, true, false};
    table.jsonOnly.assign(table.headers.size(), false);
    AddCodeColumn(table, "Station Type");
    for (const char* name : {"Network Number", "All Station Number", "Limit", "Stations"}) {
        table.headers.emplace_back(name);
        table.numeric.push_back(true);
        table.jsonOnly.push_back(false);
    }
    for (const _STDBUNITINFO& u : units) {
        if (!IsCCLinkMaster(u)) continue;
        const auto station = StationOf(session, u.lCpuID);
        table.rows.push_back({std::to_string(u.lUnitID), std::to_string(u.lCpuID), station ? CpuTypeName(*station) : "",
                              StationTypeName(u.lStationType), std::to_string(u.lStationType),
                              std::to_string(u.lNetworkNumber), std::to_string(u.lAllStationNumber),
                              std::to_string(u.lLimit), std::to_string(CCLinkStations(session, u.lUnitID).size())});
    }
    Print(std::cout, table, output);
}

void PrintNetworks(Session& session, const std::vector<_STDBUNITINFO>& units, const Output& output) {
    TextTable table;
    table.headers = {"Network Number", "Units", "CPUs", "Total"};
    table.numeric = {true, true, true, true};
    for (const auto& [number, members] : Networks(units)) {
        std::set<std::int32_t> cpus;
        for (const _STDBUNITINFO& u : members) cpus.insert(u.lCpuID);
        const std::int32_t total = ZenringTotal(session, members.front().lUnitID);
        table.rows.push_back({std::to_string(number), std::to_string(members.size()), std::to_string(cpus.size()),
                              total < 0 ? "" : std::to_string(total)});
    }
    Print(std::cout, table, output);
}

// The stations of every CC-Link master, or of every Zenring network.
std::vector<StationEntry> ProjectStations(Session& session, bool ccLink, const std::vector<_STDBUNITINFO>& units) {
    std::vector<StationEntry> out;
    const auto append = [&](const std::vector<StationEntry>& entries) {
        out.insert(out.end(), entries.begin(), entries.end());
    };
    if (ccLink) {
        for (const _STDBUNITINFO& u : units)
            if (IsCCLinkMaster(u)) append(CCLinkStations(session, u.lUnitID));
        return out;
    }
    for (const auto& [number, members] : Networks(units)) append(ZenringStations(session, members.front().lUnitID));
    return out;
}

// ToolError "not found" unless the identifier has its row.
void RequireRow(Session& session, const char* table, std::uint16_t idKind, std::int32_t id) {
    if (ReadRows(session, *FindTable(table), idKind, id).count() == 0)
        throw ToolError(std::string("not found: no ") + table + " row has " + IdName(idKind) + " " + std::to_string(id),
                        kExitNo);
}

std::int32_t RequiredId(const std::string& query, std::optional<std::int32_t> id) {
    if (!id) throw UsageError(query + " needs an identifier (" + (query == "units" ? "CPU ID" : "UNIT ID") + ")");
    return *id;
}

int PrintTotal(Session& session, bool ccLink, std::int32_t unit, const Output& output) {
    RequireRow(session, "Unit", kIDKindUnit, unit);
    const auto total = ccLink ? CCLinkTotal(session, unit) : std::optional<std::int32_t>(ZenringTotal(session, unit));
    if (!total && output.format == Format::Text) {
        std::cout << "unit " << unit << " is not a CC-Link unit\n";
        return kExitNo;
    }
    PrintValue(std::cout, "total", total, output);
    return total ? kExitOk : kExitNo;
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

int CmdNetwork(const std::string& dir, bool ccLink, const std::string& query, std::optional<std::int32_t> id,
               const Output& output) {
    Session session(TheLibrary(), dir);
    session.open();
    if (query == "units") {
        const std::int32_t cpu = RequiredId(query, id);
        RequireRow(session, "Station", kIDKindCpu, cpu);
        const auto units = ccLink ? CCLinkUnits(session, cpu) : ZenringUnits(session, cpu);
        Print(std::cout, ToTextTable(ToRows("Unit", units)), output);
        return kExitOk;
    }
    if (query == "total") return PrintTotal(session, ccLink, RequiredId(query, id), output);
    if (query == "stations" && id) {
        RequireRow(session, "Unit", kIDKindUnit, *id);
        Print(std::cout, StationEntriesTable(ccLink ? CCLinkStations(session, *id) : ZenringStations(session, *id)),
              output);
        return kExitOk;
    }
    if (id) throw UsageError(query + " takes no identifier: it lists the whole project");
    const std::vector<_STDBUNITINFO> units = AllUnits(dir);
    if (query == "stations")
        Print(std::cout, StationEntriesTable(ProjectStations(session, ccLink, units)), output);
    else if (query == "masters" && ccLink)
        PrintMasters(session, units, output);
    else if (query == "networks" && !ccLink)
        PrintNetworks(session, units, output);
    else
        throw UsageError("unknown question \"" + query + "\"");
    return kExitOk;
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
