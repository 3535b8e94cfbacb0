#include "Graph.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

extern char** environ;

namespace netdb {
namespace {

constexpr std::int32_t kZenring = 0;
constexpr std::int32_t kCCLink = 1;
constexpr std::int32_t kNotNetworked = -1;
constexpr const char* kZenringColor = "#1f6fb4";
constexpr const char* kCCLinkColor = "#c8322d";
constexpr const char* kOtherColor = "#777777";
constexpr const char* kInstallHint = "install graphviz (apt-get install graphviz)";

// A DOT string: quotes and backslashes escaped, line breaks written as \n.
std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string CpuNode(std::int32_t id) { return Quote("cpu " + std::to_string(id)); }
std::string UnitNode(std::int32_t id) { return Quote("unit " + std::to_string(id)); }

const char* LinkColor(std::int32_t linkType) {
    return linkType == kZenring ? kZenringColor : linkType == kCCLink ? kCCLinkColor : kOtherColor;
}
const char* LinkStyle(std::int32_t linkType) { return linkType == kCCLink ? "dashed" : "solid"; }
const char* LinkName(std::int32_t linkType) {
    return linkType == kZenring ? "Zenring" : linkType == kCCLink ? "CC-Link" : "link";
}

template <typename Record>
std::vector<Record> Records(const std::vector<Rows>& project, const char* table) {
    std::vector<Record> out;
    for (const Rows& rows : project)
        if (std::string(rows.table->name) == table)
            for (std::size_t i = 0; i < rows.count(); ++i) out.push_back(rows.record<Record>(i));
    return out;
}

}  // namespace

std::string BuildDot(const std::vector<Rows>& project) {
    const auto stations = Records<_STDBSTATIONINFO>(project, "Station");
    const auto units = Records<_STDBUNITINFO>(project, "Unit");
    const auto hosts = Records<_STDBHOSTINFO>(project, "Host");
    const std::int32_t host = hosts.empty() ? -1 : hosts.front().lCpuID;

    std::map<std::int32_t, const _STDBUNITINFO*> unitById;
    std::map<std::int32_t, std::vector<const _STDBUNITINFO*>> unitsOfCpu;
    std::map<std::int32_t, std::vector<const _STDBUNITINFO*>> network;  // by network number
    for (const auto& u : units) {
        unitById.emplace(+u.lUnitID, &u);
        unitsOfCpu[+u.lCpuID].push_back(&u);
        if (u.lNetworkNumber != kNotNetworked) network[+u.lNetworkNumber].push_back(&u);
    }

    // Where each node is drawn: a cluster key, or "" for the top level.
    // Networked units go to their network's cluster; a CPU whose networked
    // units are all on one network joins it. A non-networked unit that
    // relays stations heads a cluster of its own (a CC-Link line, say) that
    // takes in the un-networked CPUs reached through it.
    const auto netKey = [](std::int32_t number) { return "net " + std::to_string(number); };
    const auto lineKey = [](std::int32_t unit) { return "line " + std::to_string(unit); };
    std::map<std::int32_t, std::string> cpuPlace, unitPlace;
    std::set<std::int32_t> relayingUnits;
    for (const auto& s : stations)
        if (unitById.count(+s.lRelayUnitID)) relayingUnits.insert(+s.lRelayUnitID);
    for (const auto& u : units) {
        if (u.lNetworkNumber != kNotNetworked)
            unitPlace[+u.lUnitID] = netKey(u.lNetworkNumber);
        else if (relayingUnits.count(+u.lUnitID))
            unitPlace[+u.lUnitID] = lineKey(u.lUnitID);
    }
    for (const auto& s : stations) {
        std::set<std::int32_t> nets;
        for (const auto* u : unitsOfCpu[+s.lCpuID])
            if (u->lNetworkNumber != kNotNetworked) nets.insert(u->lNetworkNumber);
        std::string place;
        if (nets.size() == 1) {
            place = netKey(*nets.begin());
        } else if (nets.empty()) {
            auto relay = unitById.find(+s.lRelayUnitID);
            if (relay != unitById.end()) place = unitPlace[relay->first];
            // Its own un-networked units stay beside it.
            for (const auto* u : unitsOfCpu[+s.lCpuID])
                if (!unitPlace.count(u->lUnitID)) unitPlace[u->lUnitID] = place;
        }
        cpuPlace[+s.lCpuID] = place;
    }

    std::ostringstream dot;
    const auto cpuLine = [&](const _STDBSTATIONINFO& s, const char* indent) {
        std::string label = std::string(s.szCpuTypeName, strnlen(s.szCpuTypeName, sizeof s.szCpuTypeName));
        label = Cp1252ToUtf8(label) + "\nCPU " + std::to_string(s.lCpuID);
        if (s.lCpuID == host) label += " (host)";
        dot << indent << CpuNode(s.lCpuID) << " [shape=box, style=\"rounded,filled\", fillcolor=\"#f4f4f4\", label="
            << Quote(label) << (s.lCpuID == host ? ", peripheries=2" : "") << "];\n";
    };
    const auto unitLine = [&](const _STDBUNITINFO& u, const char* indent) {
        std::string label = "unit " + std::to_string(u.lUnitID) + "\n" + LinkName(u.lLinkType) + " st " +
                            std::to_string(u.lStationNumber);
        // A unit with a Limit is taken out of the existence checks: drawn dashed.
        if (u.lLimit != 0) label += "\nLimit " + std::to_string(u.lLimit);
        dot << indent << UnitNode(u.lUnitID) << " [shape=ellipse, fontsize=9, color=\"" << LinkColor(u.lLinkType)
            << "\"" << (u.lLimit != 0 ? ", style=dashed" : "") << ", label=" << Quote(label) << "];\n";
    };
    const auto placeOf = [](const std::map<std::int32_t, std::string>& places, std::int32_t id) {
        auto it = places.find(id);
        return it == places.end() ? std::string{} : it->second;
    };

    dot << "digraph network {\n"
        << "  graph [rankdir=LR, fontname=\"Helvetica\", fontsize=11, labelloc=t, label="
        << Quote("Zenring: solid blue    CC-Link: dashed red    relay: dotted arrow") << "];\n"
        << "  node [fontname=\"Helvetica\", fontsize=10];\n"
        << "  edge [fontname=\"Helvetica\", fontsize=9];\n";

    const auto cluster = [&](const std::string& key, const std::string& label, const char* color) {
        dot << "  subgraph " << Quote("cluster_" + key.substr(0, key.find(' ')) + "_" + key.substr(key.find(' ') + 1))
            << " {\n"
            << "    label=" << Quote(label) << "; style=rounded; color=\"" << color << "\";\n";
        for (const auto& s : stations)
            if (placeOf(cpuPlace, s.lCpuID) == key) cpuLine(s, "    ");
        for (const auto& u : units)
            if (placeOf(unitPlace, u.lUnitID) == key) unitLine(u, "    ");
        dot << "  }\n";
    };
    for (const auto& [number, members] : network) {
        const bool allZenring = std::all_of(members.begin(), members.end(), [](auto* u) { return u->lLinkType == kZenring; });
        const bool allCCLink = std::all_of(members.begin(), members.end(), [](auto* u) { return u->lLinkType == kCCLink; });
        const std::string kind = allZenring ? "Zenring " : allCCLink ? "CC-Link " : "";
        cluster(netKey(number), kind + "network " + std::to_string(number),
                allZenring ? kZenringColor : allCCLink ? kCCLinkColor : kOtherColor);
    }
    for (const auto& u : units)
        if (placeOf(unitPlace, u.lUnitID) == lineKey(u.lUnitID))
            cluster(lineKey(u.lUnitID),
                    std::string(u.lLinkType == kCCLink ? "CC-Link line" : "line") + " of unit " +
                        std::to_string(u.lUnitID),
                    LinkColor(u.lLinkType));
    for (const auto& s : stations)
        if (placeOf(cpuPlace, s.lCpuID).empty()) cpuLine(s, "  ");
    for (const auto& u : units)
        if (placeOf(unitPlace, u.lUnitID).empty()) unitLine(u, "  ");

    std::set<std::int32_t> known;
    for (const auto& s : stations) known.insert(+s.lCpuID);
    for (const auto& u : units) {
        if (!known.count(+u.lCpuID)) continue;
        dot << "  " << CpuNode(u.lCpuID) << " -> " << UnitNode(u.lUnitID) << " [arrowhead=none, penwidth=2, color=\""
            << LinkColor(u.lLinkType) << "\", style=" << LinkStyle(u.lLinkType) << "];\n";
    }
    for (const auto& s : stations) {
        auto relay = unitById.find(+s.lRelayUnitID);
        if (relay == unitById.end()) continue;
        dot << "  " << UnitNode(relay->first) << " -> " << CpuNode(s.lCpuID) << " [style=dotted, color=\""
            << LinkColor(relay->second->lLinkType) << "\", label=\"relay\"];\n";
    }
    dot << "}\n";
    return dot.str();
}

bool FormatFromPath(const std::string& path, GraphFormat& format) {
    const auto dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == "dot" || ext == "gv") format = GraphFormat::Dot;
    else if (ext == "svg") format = GraphFormat::Svg;
    else if (ext == "png") format = GraphFormat::Png;
    else return false;
    return true;
}

bool DotAvailable() {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string dirs = path;
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const auto end = std::min(dirs.find(':', start), dirs.size());
        std::string dir = dirs.substr(start, end - start);
        if (dir.empty()) dir = ".";
        if (access((dir + "/dot").c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

void WriteGraph(const std::string& dot, const std::string& path, GraphFormat format) {
    if (format == GraphFormat::Dot) {
        std::ofstream out(path, std::ios::binary);
        out << dot;
        out.close();
        if (!out) throw ToolError("cannot write " + path);
        return;
    }
    if (!DotAvailable()) throw ToolError("cannot render " + path + ": Graphviz's dot is not on PATH; " + kInstallHint);

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw ToolError(std::string("pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
    // The output path follows "-o" in the same argument, so that no path can
    // be taken for an option.
    std::string typeArg = format == GraphFormat::Svg ? "-Tsvg" : "-Tpng";
    std::string outArg = "-o" + path;
    char* argv[] = {const_cast<char*>("dot"), typeArg.data(), outArg.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "dot", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[0]);
    if (spawned != 0) {
        close(pipeFds[1]);
        throw ToolError("cannot run dot: " + std::string(std::strerror(spawned)) + "; " + kInstallHint);
    }
    // A dot that exits early must not kill the tool with SIGPIPE.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    std::size_t written = 0;
    while (written < dot.size()) {
        const ssize_t n = write(pipeFds[1], dot.data() + written, dot.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    close(pipeFds[1]);
    sigaction(SIGPIPE, &previous, nullptr);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || written < dot.size())
        throw ToolError("dot could not render " + path);
}

}  // namespace netdb
