/*
 * Turns the project's station, unit and host records into a Graphviz picture and writes it as DOT
 * text or as a rendered image. BuildDot copies the records out, cuts them down with Select when
 * one network or CPU is asked for, and has either Summary or Detail write the DOT text. Both build
 * a Places first, which decides the group of each CPU and unit and keeps pointers into the
 * vectors, so Select's erasing must come before. WriteGraph takes the finished Picture: it saves
 * the text, or pipes it into the layout program while a Progress thread shows the elapsed time.
 */
#include "Graph.h"

#include "Messages.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

extern char** environ;

namespace netdb {
namespace {

constexpr std::int32_t kZenring = 0;
constexpr std::int32_t kCCLink = 1;
constexpr std::int32_t kNotNetworked = -1;
// Detail's legend calls these colours blue and red in words, so the text must follow a change
// here.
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

// The prefix keeps CPU 5 and unit 5 apart as two nodes of the graph.
std::string CpuNode(std::int32_t id) {
    return Quote("cpu " + std::to_string(id));
}
std::string UnitNode(std::int32_t id) {
    return Quote("unit " + std::to_string(id));
}

const char* LinkColor(std::int32_t linkType) {
    return linkType == kZenring ? kZenringColor : linkType == kCCLink ? kCCLinkColor : kOtherColor;
}
const char* LinkStyle(std::int32_t linkType) {
    return linkType == kCCLink ? "dashed" : "solid";
}
const char* LinkName(std::int32_t linkType) {
    return linkType == kZenring ? "Zenring" : linkType == kCCLink ? "CC-Link" : "link";
}

// Copies the records out of the named table; the caller must pair the name with the matching
// record type. A table that is not in the project gives an empty list, not an error.
template <typename Record>
std::vector<Record> Records(const std::vector<Rows>& project, const char* table) {
    std::vector<Record> out;
    for (const Rows& rows : project)
        if (std::string(rows.table->name) == table)
            for (std::size_t i = 0; i < rows.count(); ++i) out.push_back(rows.record<Record>(i));
    return out;
}

}  // namespace

namespace {

using Station = _STDBSTATIONINFO;
using Unit = _STDBUNITINFO;

// Where each CPU and unit is drawn: a cluster key, or "" for the top level.
// Networked units go to their network's cluster; a CPU whose networked
// units are all on one network joins it. A non-networked unit that relays
// stations heads a cluster of its own (a CC-Link line, say) that takes in
// the un-networked CPUs reached through it.
struct Places {
    // The pointers lead into the caller's units vector, which must stay unchanged while a Places
    // is in use. For a repeated unit ID the first unit is kept.
    std::map<std::int32_t, const Unit*> unitById;
    std::map<std::int32_t, std::vector<const Unit*>> unitsOfCpu;
    std::map<std::int32_t, std::vector<const Unit*>> network;  // by network number
    // Cluster keys by CPU ID and by unit ID. A missing entry and an empty key both mean the top
    // level, and Of returns "" for either.
    std::map<std::int32_t, std::string> cpu, unit;

    static std::string NetKey(std::int32_t number) { return "net " + std::to_string(number); }
    static std::string LineKey(std::int32_t unit) { return "line " + std::to_string(unit); }

    // The order of the loops matters: units are indexed first, then networked and relaying units
    // get their places, and the CPUs come last because they may take the place of the unit that
    // relays them.
    Places(const std::vector<Station>& stations, const std::vector<Unit>& units) {
        for (const auto& u : units) {
            // The unary + makes a copy of the member: emplace takes references, and one cannot be
            // bound to a member of a packed record.
            unitById.emplace(+u.lUnitID, &u);
            unitsOfCpu[+u.lCpuID].push_back(&u);
            if (u.lNetworkNumber != kNotNetworked) network[+u.lNetworkNumber].push_back(&u);
        }
        std::set<std::int32_t> relayingUnits;
        for (const auto& s : stations)
            if (unitById.count(+s.lRelayUnitID)) relayingUnits.insert(+s.lRelayUnitID);
        for (const auto& u : units) {
            if (u.lNetworkNumber != kNotNetworked)
                unit[+u.lUnitID] = NetKey(u.lNetworkNumber);
            else if (relayingUnits.count(+u.lUnitID))
                unit[+u.lUnitID] = LineKey(u.lUnitID);
        }
        for (const auto& s : stations) {
            const auto nets = NetworksOf(s.lCpuID);
            std::string place;
            if (nets.size() == 1) {
                place = NetKey(*nets.begin());
            } else if (nets.empty()) {
                auto relay = unitById.find(+s.lRelayUnitID);
                if (relay != unitById.end()) place = Of(unit, relay->first);
                // Its own un-networked units stay beside it.
                for (const auto* u : UnitsOf(s.lCpuID))
                    if (!unit.count(u->lUnitID)) unit[u->lUnitID] = place;
            }
            cpu[+s.lCpuID] = place;
        }
    }

    const std::vector<const Unit*>& UnitsOf(std::int32_t cpuId) const {
        static const std::vector<const Unit*> none;
        auto it = unitsOfCpu.find(cpuId);
        return it == unitsOfCpu.end() ? none : it->second;
    }
    // The set drops repeats and sorts the numbers; Summary relies on that order when it pairs
    // neighbouring networks.
    std::set<std::int32_t> NetworksOf(std::int32_t cpuId) const {
        std::set<std::int32_t> nets;
        for (const auto* u : UnitsOf(cpuId))
            if (u->lNetworkNumber != kNotNetworked) nets.insert(u->lNetworkNumber);
        return nets;
    }
    static std::string Of(const std::map<std::int32_t, std::string>& places, std::int32_t id) {
        auto it = places.find(id);
        return it == places.end() ? std::string{} : it->second;
    }
};

// Gives the colour as its result and the kind of network through kind, with a trailing space so
// that it can stand before "network". Members of link types 0 and 1 together count as mixed: grey
// and no kind.
const char* NetworkColor(const std::vector<const Unit*>& members, std::string& kind) {
    const bool allZenring =
        std::all_of(members.begin(), members.end(), [](auto* u) { return u->lLinkType == kZenring; });
    const bool allCCLink = std::all_of(members.begin(), members.end(), [](auto* u) { return u->lLinkType == kCCLink; });
    kind = allZenring ? "Zenring " : allCCLink ? "CC-Link " : "";
    return allZenring ? kZenringColor : allCCLink ? kCCLinkColor : kOtherColor;
}

void Header(std::ostringstream& dot, const std::string& label) {
    dot << "digraph network {\n"
        << "  graph [rankdir=LR, fontname=\"Helvetica\", fontsize=11, labelloc=t, label=" << Quote(label) << "];\n"
        << "  node [fontname=\"Helvetica\", fontsize=10];\n"
        << "  edge [fontname=\"Helvetica\", fontsize=9];\n";
}

std::string Detail(const std::vector<Station>& stations, const std::vector<Unit>& units, std::int32_t host) {
    const Places places(stations, units);
    // Members of each place in table order, gathered once.
    std::map<std::string, std::vector<const Station*>> stationsAt;
    std::map<std::string, std::vector<const Unit*>> unitsAt;
    for (const auto& s : stations) stationsAt[Places::Of(places.cpu, s.lCpuID)].push_back(&s);
    for (const auto& u : units) unitsAt[Places::Of(places.unit, u.lUnitID)].push_back(&u);

    std::ostringstream dot;
    const auto cpuLine = [&](const Station& s, const char* indent) {
        // strnlen stops at the end of the array, so a name that fills it without a terminator is
        // read no further.
        std::string label = std::string(s.szCpuTypeName, strnlen(s.szCpuTypeName, sizeof s.szCpuTypeName));
        label = Cp1252ToUtf8(label) + "\nCPU " + std::to_string(s.lCpuID);
        if (s.lCpuID == host) label += " (host)";
        dot << indent << CpuNode(s.lCpuID)
            << " [shape=box, style=\"rounded,filled\", fillcolor=\"#f4f4f4\", label=" << Quote(label)
            << (s.lCpuID == host ? ", peripheries=2" : "") << "];\n";
    };
    const auto unitLine = [&](const Unit& u, const char* indent) {
        std::string label = "unit " + std::to_string(u.lUnitID) + "\n" + LinkName(u.lLinkType) + " st " +
                            std::to_string(u.lStationNumber);
        // A unit with a Limit is taken out of the existence checks: drawn dashed.
        if (u.lLimit != 0) label += "\nLimit " + std::to_string(u.lLimit);
        dot << indent << UnitNode(u.lUnitID) << " [shape=ellipse, fontsize=9, color=\"" << LinkColor(u.lLinkType)
            << "\"" << (u.lLimit != 0 ? ", style=dashed" : "") << ", label=" << Quote(label) << "];\n";
    };
    const auto members = [&](const std::string& key, const char* indent) {
        for (const auto* s : stationsAt[key]) cpuLine(*s, indent);
        for (const auto* u : unitsAt[key]) unitLine(*u, indent);
    };

    Header(dot, "Zenring: solid blue    CC-Link: dashed red    relay: dotted arrow");
    const auto cluster = [&](const std::string& key, const std::string& label, const char* color) {
        // Graphviz draws a box only around a subgraph whose name begins with "cluster". The key's
        // space becomes an underscore: "net 3" gives "cluster_net_3".
        dot << "  subgraph " << Quote("cluster_" + key.substr(0, key.find(' ')) + "_" + key.substr(key.find(' ') + 1))
            << " {\n"
            << "    label=" << Quote(label) << "; style=rounded; color=\"" << color << "\";\n";
        members(key, "    ");
        dot << "  }\n";
    };
    for (const auto& [number, netUnits] : places.network) {
        std::string kind;
        const char* color = NetworkColor(netUnits, kind);
        cluster(Places::NetKey(number), kind + "network " + std::to_string(number), color);
    }
    // A unit heads a line exactly when its place is the key made from its own ID; a unit that
    // merely sits in another's line has that unit's key.
    for (const auto& u : units)
        if (Places::Of(places.unit, u.lUnitID) == Places::LineKey(u.lUnitID))
            cluster(
                Places::LineKey(u.lUnitID),
                std::string(u.lLinkType == kCCLink ? "CC-Link line" : "line") + " of unit " + std::to_string(u.lUnitID),
                LinkColor(u.lLinkType));
    members("", "  ");

    std::set<std::int32_t> known;
    for (const auto& s : stations) known.insert(+s.lCpuID);
    for (const auto& u : units) {
        // A unit may name a CPU that is not among the stations. An edge to it would make Graphviz
        // invent a bare node for the undeclared name.
        if (!known.count(+u.lCpuID)) continue;
        dot << "  " << CpuNode(u.lCpuID) << " -> " << UnitNode(u.lUnitID) << " [arrowhead=none, penwidth=2, color=\""
            << LinkColor(u.lLinkType) << "\", style=" << LinkStyle(u.lLinkType) << "];\n";
    }
    for (const auto& s : stations) {
        auto relay = places.unitById.find(+s.lRelayUnitID);
        if (relay == places.unitById.end()) continue;
        dot << "  " << UnitNode(relay->first) << " -> " << CpuNode(s.lCpuID) << " [style=dotted, color=\""
            << LinkColor(relay->second->lLinkType) << "\", label=\"relay\"];\n";
    }
    dot << "}\n";
    return dot.str();
}

std::string Plural(std::size_t n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

std::string Summary(const std::vector<Station>& stations, const std::vector<Unit>& units, std::int32_t host) {
    const Places places(stations, units);
    // Stands in for the empty key, so that ungrouped CPUs and units get a box of their own; net
    // and line keys contain a space and cannot equal it.
    constexpr const char* kElsewhere = "elsewhere";
    struct Counts {
        std::size_t cpus = 0, units = 0;
        bool host = false;
    };
    std::map<std::string, Counts> counts;
    for (const auto& s : stations) {
        std::string place = Places::Of(places.cpu, s.lCpuID);
        if (place.empty()) place = kElsewhere;
        ++counts[place].cpus;
        if (s.lCpuID == host) counts[place].host = true;
    }
    for (const auto& u : units) {
        std::string place = Places::Of(places.unit, u.lUnitID);
        // A unit without a place of its own is counted with its CPU; if that has none either, the
        // unit counts as elsewhere.
        if (place.empty()) place = Places::Of(places.cpu, u.lCpuID);
        ++counts[place.empty() ? kElsewhere : place].units;
    }
    // CPUs on several networks join them; relays lead from one place to another.
    std::map<std::pair<std::string, std::string>, std::size_t> shared, relayed;
    for (const auto& s : stations) {
        // Joins neighbours in sorted order: a CPU on networks 1, 2 and 5 counts once for 1 and 2
        // and once for 2 and 5, but not for 1 and 5. One network gives no pair.
        const auto nets = places.NetworksOf(s.lCpuID);
        for (auto it = nets.begin(); it != nets.end() && std::next(it) != nets.end(); ++it)
            ++shared[{Places::NetKey(*it), Places::NetKey(*std::next(it))}];
        auto relay = places.unitById.find(+s.lRelayUnitID);
        if (relay == places.unitById.end()) continue;
        // A relay inside one place is left out, as for a CPU that sits in the line of the unit
        // that reaches it; it would be an edge from a box to itself.
        const std::string from = Places::Of(places.unit, relay->first);
        const std::string to = Places::Of(places.cpu, s.lCpuID);
        if (!from.empty() && !to.empty() && from != to) ++relayed[{from, to}];
    }

    std::ostringstream dot;
    Header(dot, "Summary of " + Plural(stations.size(), "CPU") + " and " + Plural(units.size(), "unit") +
                    " (netdb graph --network N or --cpu ID for the detail)");
    const auto node = [&](const std::string& key, const std::string& title, const char* color) {
        const Counts& c = counts[key];
        dot << "  " << Quote(key) << " [shape=box, style=rounded, color=\"" << color << "\", label="
            << Quote(title + "\n" + Plural(c.cpus, "CPU") + ", " + Plural(c.units, "unit") +
                     (c.host ? "\nhost station" : ""))
            << (c.host ? ", peripheries=2" : "") << "];\n";
    };
    for (const auto& [number, netUnits] : places.network) {
        std::string kind;
        const char* color = NetworkColor(netUnits, kind);
        node(Places::NetKey(number), kind + "network " + std::to_string(number), color);
    }
    for (const auto& u : units)
        if (Places::Of(places.unit, u.lUnitID) == Places::LineKey(u.lUnitID))
            node(
                Places::LineKey(u.lUnitID),
                std::string(u.lLinkType == kCCLink ? "CC-Link line" : "line") + " of unit " + std::to_string(u.lUnitID),
                LinkColor(u.lLinkType));
    if (counts.count(kElsewhere)) node(kElsewhere, "on no network or on several", kOtherColor);
    for (const auto& [ends, n] : shared)
        dot << "  " << Quote(ends.first) << " -> " << Quote(ends.second)
            << " [dir=none, penwidth=2, label=" << Quote(Plural(n, "shared CPU")) << "];\n";
    for (const auto& [ends, n] : relayed)
        dot << "  " << Quote(ends.first) << " -> " << Quote(ends.second)
            << " [style=dotted, label=" << Quote(std::to_string(n) + " relayed") << "];\n";
    // A line hangs off the place of the CPU whose unit heads it.
    for (const auto& u : units) {
        const std::string line = Places::LineKey(u.lUnitID);
        // No edge is drawn if the owner has no place, or if it sits in the line itself.
        const std::string owner = Places::Of(places.cpu, u.lCpuID);
        if (Places::Of(places.unit, u.lUnitID) == line && !owner.empty() && owner != line)
            dot << "  " << Quote(owner) << " -> " << Quote(line) << " [dir=none, color=\"" << LinkColor(u.lLinkType)
                << "\", style=" << LinkStyle(u.lLinkType) << ", label=" << Quote("CPU " + std::to_string(u.lCpuID))
                << "];\n";
    }
    dot << "}\n";
    return dot.str();
}

// The part of the project that --network or --cpu asks for.
void Select(const GraphOptions& options, std::vector<Station>& stations, std::vector<Unit>& units) {
    // cpus and keepUnits collect what survives; relaying holds the units whose relayed stations
    // are to be followed. At least one of network and cpu must be set, and network wins if both
    // are.
    std::set<std::int32_t> cpus, keepUnits, relaying;
    if (options.network) {
        for (const auto& u : units)
            if (u.lNetworkNumber == *options.network) relaying.insert(+u.lUnitID), cpus.insert(+u.lCpuID);
    } else {
        cpus.insert(*options.cpu);
        for (const auto& u : units)
            if (u.lCpuID == *options.cpu) relaying.insert(+u.lUnitID);
        // The unit it is relayed through, and that unit's CPU.
        for (const auto& s : stations)
            if (s.lCpuID == *options.cpu)
                for (const auto& u : units)
                    if (u.lUnitID == s.lRelayUnitID) keepUnits.insert(+u.lUnitID), cpus.insert(+u.lCpuID);
    }
    keepUnits.insert(relaying.begin(), relaying.end());
    std::set<std::int32_t> relayed;
    // Follows relays one step: with network 2 asked for, unit 5 of CPU 1 on it and CPU 9 relayed
    // by unit 5, the CPUs kept are 1 and 9. Stations relayed in turn by CPU 9's units off that
    // network are not added.
    for (const auto& s : stations)
        if (relaying.count(+s.lRelayUnitID)) relayed.insert(+s.lCpuID);
    cpus.insert(relayed.begin(), relayed.end());
    // The CPUs drawn come with their units off any network (a CC-Link
    // station's own unit, say); a network's CPUs with all of theirs.
    for (const auto& u : units)
        if (cpus.count(+u.lCpuID) && (options.network || u.lNetworkNumber == kNotNetworked))
            keepUnits.insert(+u.lUnitID);
    // Erased last, because the loops above search the full lists. The rest keep their table order.
    std::erase_if(stations, [&](const Station& s) { return !cpus.count(+s.lCpuID); });
    std::erase_if(units, [&](const Unit& u) { return !keepUnits.count(+u.lUnitID); });
    if (stations.empty() && units.empty())
        throw ToolError(options.network ? "no unit is on network " + std::to_string(*options.network)
                                        : "no CPU " + std::to_string(*options.cpu) + " in the project");
}

}  // namespace

Picture BuildDot(const std::vector<Rows>& project, const GraphOptions& options) {
    auto stations = Records<Station>(project, "Station");
    auto units = Records<Unit>(project, "Unit");
    const auto hosts = Records<_STDBHOSTINFO>(project, "Host");
    const std::int32_t host = hosts.empty() ? -1 : hosts.front().lCpuID;
    if (options.network || options.cpu) Select(options, stations, units);

    // Measured after Select, so a small part of a large project is treated as small. Exactly
    // kGraphDetailLimit stations still get the detail.
    const bool large = stations.size() > kGraphDetailLimit;
    const bool summary = large && !options.full && !options.network && !options.cpu;
    Picture picture;
    picture.dot = summary ? Summary(stations, units, host) : Detail(stations, units, host);
    // dot's ranked layout reads best and is quick for what a person can
    // read; the force-directed sfdp keeps a large detail within seconds.
    picture.layout = !options.layout.empty() ? options.layout : large && !summary ? "sfdp" : "dot";
    return picture;
}

// The extension is compared in lower case, so "net.SVG" is Svg. With another extension or none,
// format is left as it was and the result is false.
bool FormatFromPath(const std::string& path, GraphFormat& format) {
    const auto dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == "dot" || ext == "gv")
        format = GraphFormat::Dot;
    else if (ext == "svg")
        format = GraphFormat::Svg;
    else if (ext == "png")
        format = GraphFormat::Png;
    else
        return false;
    return true;
}

namespace {

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string dirs = path;
    std::size_t start = 0;
    // The bound includes the end of the string, so that an empty last entry is visited: "/bin:"
    // yields "/bin" and then "", at start 5. An empty entry means the current directory on POSIX
    // systems.
    while (start <= dirs.size()) {
        const auto end = std::min(dirs.find(':', start), dirs.size());
        std::string dir = dirs.substr(start, end - start);
        if (dir.empty()) dir = ".";
        if (access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Shows the elapsed time of a render on standard error, once it has taken
// more than a second, when standard error is a terminal; wipes it at the end.
class Progress {
public:
    explicit Progress(std::string what) : m_what(std::move(what)) {
        if (isatty(STDERR_FILENO) == 1) m_thread = std::thread([this] { Show(); });
    }
    ~Progress() {
        if (!m_thread.joinable()) return;
        {
            // Setting the flag under the lock keeps Show from missing the wake-up between its test
            // of m_done and its wait.
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

private:
    void Show() {
        std::unique_lock lock(m_mutex);
        bool shown = false;
        // wait_for releases the lock while it waits and returns false after a second without
        // m_done. A render that ends within the first second therefore prints nothing, and the end
        // of a render is noticed at once instead of at the next tick.
        for (int seconds = 1; !m_wake.wait_for(lock, std::chrono::seconds(1), [this] { return m_done; }); ++seconds) {
            std::cerr << "\r" << m_what << ": " << seconds << " s" << std::flush;
            shown = true;
        }
        if (shown) std::cerr << "\r\033[K" << std::flush;
    }

    std::string m_what;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread;
};

}  // namespace

bool DotAvailable() {
    return OnPath("dot");
}

void WriteGraph(const Picture& picture, const std::string& path, GraphFormat format) {
    const std::string& dot = picture.dot;
    if (format == GraphFormat::Dot) {
        std::ofstream out(path, std::ios::binary);
        out << dot;
        // Closed before the test, since buffered text may fail to reach the disk only at this
        // flush.
        out.close();
        if (!out) throw FileError(path, "cannot write");
        return;
    }
    const std::string engine = picture.layout.empty() ? "dot" : picture.layout;
    if (!OnPath(engine))
        throw FileError(path, "cannot render: Graphviz's " + engine + " is not on PATH; " + kInstallHint);
    Progress progress("rendering " + path + " with " + engine);

    int pipeFds[2];
    // Close-on-exec keeps the write end out of the child: with a copy of it open there, the child
    // would never see the end of its own input. The copy on standard input made by dup2 does not
    // have the flag and stays open.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw ToolError(std::string("pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
    // The output path follows "-o" in the same argument, so that no path can
    // be taken for an option.
    std::string typeArg = format == GraphFormat::Svg ? "-Tsvg" : "-Tpng";
    std::string outArg = "-o" + path;
    std::string program = engine;
    char* argv[] = {program.data(), typeArg.data(), outArg.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's read end closed, a write fails with EPIPE once the child is gone instead
    // of filling the pipe and blocking.
    close(pipeFds[0]);
    if (spawned != 0) {
        close(pipeFds[1]);
        throw FileError(path, "cannot run " + engine + ": " + std::strerror(spawned) + "; " + kInstallHint);
    }
    // A dot that exits early must not kill the tool with SIGPIPE.
    struct sigaction ignore {
    }, previous{};
    // Set after the spawn, because an ignored signal stays ignored in a newly started program. It
    // holds for the whole process, so the old action is put back once the writing is over.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    std::size_t written = 0;
    // The pipe takes a large text in pieces. An interrupted write is repeated; another error ends
    // the loop with written short of the size, which the last test reports.
    while (written < dot.size()) {
        const ssize_t n = write(pipeFds[1], dot.data() + written, dot.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    // The renderer reads until end of file, so this must precede waitpid, or the two processes
    // would wait for each other.
    close(pipeFds[1]);
    sigaction(SIGPIPE, &previous, nullptr);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // WEXITSTATUS has a meaning only after a normal exit, hence the order. Incomplete input counts
    // as a failure even if the program ended with 0.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || written < dot.size())
        throw FileError(path, engine + " could not render it");
}

}  // namespace netdb
