/*
 * Turns a share project into Graphviz DOT text and, when an image is wanted, pipes that text
 * through a Graphviz program. BuildDot copies the stations and units, narrows the copies to one
 * network or CPU if asked, then lets either the summary writer or the detail writer produce the
 * text and picks the layout engine. The detail writer relies on Places, which settles the cluster
 * of each CPU and unit before a line is written. Places and both writers hold references, pointers
 * or indexes into the project and those copies, so the vectors must outlive them unchanged.
 * WriteGraph takes the finished Picture and either saves the text or runs the engine as a child
 * process.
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

namespace netdb {
namespace {

constexpr const char* kZenringColor = "#1f6fb4";
constexpr const char* kCCLinkColor = "#c8322d";
constexpr const char* kOtherColor = "#777777";
constexpr const char* kInstallHint = "install graphviz (apt-get install graphviz)";
// Past this many members a cluster, or the summary, wraps its ranks into a
// near-square block instead of one column.
constexpr std::size_t kWrapFrom = 12;

using Station = _STDBSTATIONINFO;
using Unit = _STDBUNITINFO;

// A DOT string: quotes and backslashes escaped, line breaks written as \n.
std::string Quote(const std::string& s) {
    // The line break is handled first, so the backslash of its own \n is not doubled. A backslash
    // in the data is doubled and shows as itself instead of starting a DOT escape: a\b becomes
    // "a\\b".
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

// The prefix keeps CPU 3 and unit 3 apart as nodes, since the two kinds of ID may coincide.
// Declarations and edges must both build the name here, because DOT silently creates a new node
// for a name it has not met.
std::string CpuNode(std::int32_t id) {
    return Quote("cpu " + std::to_string(id));
}
std::string UnitNode(std::int32_t id) {
    return Quote("unit " + std::to_string(id));
}

const char* LinkColor(std::int32_t linkType) {
    return linkType == kLinkZenring ? kZenringColor : linkType == kLinkCCLink ? kCCLinkColor : kOtherColor;
}
const char* LinkStyle(std::int32_t linkType) {
    return linkType == kLinkCCLink ? "dashed" : "solid";
}
const char* LinkName(std::int32_t linkType) {
    return linkType == kLinkZenring ? "Zenring" : linkType == kLinkCCLink ? "CC-Link" : "link";
}

std::string Plural(std::size_t n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// Columns of a near-square block of n members drawn left to right.
std::size_t WrapWidth(std::size_t n) {
    // The square root rounded up, in whole numbers: for n = 12 it passes 1, 2 and 3 (9 < 12) and
    // stops at 4. An n of 0 or 1 gives 1.
    std::size_t w = 1;
    while (w * w < n) ++w;
    return w;
}

// Invisible edges from member i to member i + w push every w members one
// rank on, so that n members stand in about sqrt(n) ranks of sqrt(n).
void Wrap(std::ostringstream& dot, const std::vector<std::string>& nodes, int minlen, const char* indent) {
    // With 12 nodes w is 4, so the edges run 0 to 4, 1 to 5 and so on up to 7 to 11, which makes
    // three ranks of four. A shorter list gets no edges and stays in one rank.
    if (nodes.size() < kWrapFrom) return;
    const std::size_t w = WrapWidth(nodes.size());
    for (std::size_t i = 0; i + w < nodes.size(); ++i)
        dot << indent << nodes[i] << " -> " << nodes[i + w] << " [style=invis, minlen=" << minlen << "];\n";
}

// Where each CPU and unit is drawn: a cluster key, or "" for the top level.
// Networked units go to their network's cluster; a CPU whose networked
// units are all on one network joins it. A non-networked unit that relays
// stations heads a cluster of its own (a CC-Link line, say) that takes in
// the un-networked CPUs reached through it.
struct Places {
    // The pointers in these maps lead into the units vector given to the constructor, so that
    // vector must not be resized or reordered while a Places is in use.
    std::map<std::int32_t, const Unit*> unitById;
    std::map<std::int32_t, std::vector<const Unit*>> unitsOfCpu;
    std::map<std::int32_t, std::vector<const Unit*>> network;  // by network number
    // Cluster keys by CPU ID and by unit ID. A unit without an entry counts as top level, just
    // like one whose entry is empty; Of makes the two look the same.
    std::map<std::int32_t, std::string> cpu, unit;

    // The word before the number keeps network 5 and the line of unit 5 apart. The single space
    // matters too: DetailWriter::Cluster splits the key there.
    static std::string NetKey(std::int32_t number) { return "net " + std::to_string(number); }
    static std::string LineKey(std::int32_t unit) { return "line " + std::to_string(unit); }

    Places(const std::vector<Station>& stations, const std::vector<Unit>& units) {
        for (const auto& u : units) {
            // The unary plus yields a temporary, so emplace takes no reference into a packed
            // record. Should two rows share a unit ID, the first one stays in this map, while the
            // lists below take both.
            unitById.emplace(+u.lUnitID, &u);
            unitsOfCpu[+u.lCpuID].push_back(&u);
            if (u.lNetworkNumber != kNotNetworked) network[+u.lNetworkNumber].push_back(&u);
        }
        // Units come before CPUs because PlaceCpu looks up the place of a CPU's relay unit. After
        // this call each known unit that some station is relayed through has a place, so the order
        // of the stations does not affect the result.
        PlaceUnits(stations, units);
        for (const auto& s : stations) PlaceCpu(s);
    }

    void PlaceUnits(const std::vector<Station>& stations, const std::vector<Unit>& units) {
        // A relay ID that matches no unit is dropped here and can head no cluster. Being networked
        // wins over relaying: a unit on network 2 that also relays goes to "net 2" and gets no
        // line of its own.
        std::set<std::int32_t> relayingUnits;
        for (const auto& s : stations)
            if (unitById.contains(+s.lRelayUnitID)) relayingUnits.insert(+s.lRelayUnitID);
        for (const auto& u : units) {
            if (u.lNetworkNumber != kNotNetworked)
                unit[+u.lUnitID] = NetKey(u.lNetworkNumber);
            else if (relayingUnits.contains(+u.lUnitID))
                unit[+u.lUnitID] = LineKey(u.lUnitID);
        }
    }

    void PlaceCpu(const Station& s) {
        // Units on networks 1 and 1 give the set {1} and the place "net 1". Networks 1 and 2 leave
        // the CPU at the top level, because it can be drawn in one cluster only. A CPU with no
        // network follows its relay unit.
        const auto nets = NetworksOf(s.lCpuID);
        std::string place;
        if (nets.size() == 1) {
            place = NetKey(*nets.begin());
        } else if (nets.empty()) {
            // The relay unit's own place may be a network or a line, and the CPU joins either.
            // Without a known relay the place stays empty, and the CPU and its units are drawn at
            // the top level.
            auto relay = unitById.find(+s.lRelayUnitID);
            if (relay != unitById.end()) place = Of(unit, relay->first);
            // Its own un-networked units stay beside it.
            for (const auto* u : UnitsOf(s.lCpuID))
                if (!unit.contains(u->lUnitID)) unit[u->lUnitID] = place;
        }
        cpu[+s.lCpuID] = place;
    }

    const std::vector<const Unit*>& UnitsOf(std::int32_t cpuId) const {
        // The shared empty vector lets a CPU without units return a reference that stays valid,
        // and the lookup adds no entry to the map.
        static const std::vector<const Unit*> none;
        auto it = unitsOfCpu.find(cpuId);
        return it == unitsOfCpu.end() ? none : it->second;
    }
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

// Sets kind to a word with its trailing space, ready to stand before "network 3", or to nothing
// when link types are mixed. An empty list would pass as Zenring, but the lists from
// Places::network hold at least one unit each.
const char* NetworkColor(const std::vector<const Unit*>& members, std::string& kind) {
    const bool allZenring =
        std::all_of(members.begin(), members.end(), [](auto* u) { return u->lLinkType == kLinkZenring; });
    const bool allCCLink =
        std::all_of(members.begin(), members.end(), [](auto* u) { return u->lLinkType == kLinkCCLink; });
    kind = allZenring ? "Zenring " : allCCLink ? "CC-Link " : "";
    return allZenring ? kZenringColor : allCCLink ? kCCLinkColor : kOtherColor;
}

void Header(std::ostringstream& dot, const std::string& label) {
    dot << "digraph network {\n"
        << "  graph [rankdir=LR, fontname=\"Helvetica\", fontsize=11, labelloc=t, label=" << Quote(label) << "];\n"
        << "  node [fontname=\"Helvetica\", fontsize=10];\n"
        << "  edge [fontname=\"Helvetica\", fontsize=9];\n";
}

// What the library answers for a network, as a line of its label.
std::string Answer(const GraphNetwork& n) {
    // A negative total stands for one that was not recorded, and is put into words instead of
    // being printed as a number.
    if (n.kind == NetworkKind::Zenring)
        return Plural(n.stations.size(), "station") + " listed, total " +
               (n.total < 0 ? std::string("not recorded") : std::to_string(n.total));
    return Plural(StationsBehind(n), "station") + " behind it, total " + std::to_string(n.total);
}

// The kind must match as well as the key: a Zenring network is keyed by its number and a CC-Link
// line by its unit ID, and the two can be equal. On null the callers leave the answer out of the
// label.
const GraphNetwork* FindNetwork(const GraphProject& project, NetworkKind kind, std::int32_t key) {
    for (const auto& n : project.networks)
        if (n.kind == kind && n.key == key) return &n;
    return nullptr;
}

// The detail: every CPU and unit given, in the clusters of Places.
class DetailWriter {
public:
    DetailWriter(const GraphProject& project, const std::vector<Station>& stations, const std::vector<Unit>& units)
        : m_project(project), m_stations(stations), m_units(units), m_places(stations, units) {
        // Sorts stations and units into buckets by cluster key, with the empty key for the top
        // level. The places are complete by now, as m_places is built in the initialiser list.
        for (const auto& s : stations) m_stationsAt[Places::Of(m_places.cpu, s.lCpuID)].push_back(&s);
        for (const auto& u : units) m_unitsAt[Places::Of(m_places.unit, u.lUnitID)].push_back(&u);
    }

    std::string Write() {
        Header(m_dot, "Zenring: solid blue    CC-Link: dashed red    relay: dotted arrow");
        // Each key that Places hands out has its cluster drawn here: network keys come from the
        // units in the network map, and a line key equals the place of the unit that heads it.
        // Units that merely joined another unit's line fail the test below.
        for (const auto& [number, netUnits] : m_places.network) NetworkCluster(number, netUnits);
        for (const auto& u : m_units)
            if (Places::Of(m_places.unit, u.lUnitID) == Places::LineKey(u.lUnitID)) LineCluster(u);
        Members("", "  ");
        Links();
        m_dot << "}\n";
        return m_dot.str();
    }

private:
    void CpuLine(const Station& s, const char* indent) {
        const bool host = s.lCpuID == m_project.host;
        std::string label = CpuTypeName(s) + "\nCPU " + std::to_string(s.lCpuID);
        if (host) label += " (host)";
        m_dot << indent << CpuNode(s.lCpuID) << R"( [shape=box, style="rounded,filled", fillcolor="#f4f4f4", label=)"
              << Quote(label) << (host ? ", peripheries=2" : "") << "];\n";
    }

    void UnitLine(const Unit& u, const char* indent) {
        std::string label = "unit " + std::to_string(u.lUnitID) + "\n" + LinkName(u.lLinkType) + " st " +
                            std::to_string(u.lStationNumber);
        // A unit with a Limit is taken out of the existence checks: drawn dashed.
        if (u.lLimit != 0) label += "\nLimit " + std::to_string(u.lLimit);
        m_dot << indent << UnitNode(u.lUnitID) << " [shape=ellipse, fontsize=9, color=\"" << LinkColor(u.lLinkType)
              << "\"" << (u.lLimit != 0 ? ", style=dashed" : "") << ", label=" << Quote(label) << "];\n";
    }

    void Members(const std::string& key, const char* indent) {
        std::vector<std::string> cpus;
        // Indexing creates an empty bucket for a key that has no CPUs, which is normal: a network
        // whose CPUs are all on several networks has a cluster of units alone.
        for (const auto* s : m_stationsAt[key]) {
            CpuLine(*s, indent);
            cpus.push_back(CpuNode(s->lCpuID));
        }
        for (const auto* u : m_unitsAt[key]) UnitLine(*u, indent);
        // A CPU's units stand in the rank after it: wrap by two ranks.
        Wrap(m_dot, cpus, 2, indent);
    }

    void Cluster(const std::string& key, const std::string& label, const char* color) {
        // The key "net 5" becomes the subgraph name "cluster_net_5". Graphviz draws a box round a
        // subgraph only if its name starts with "cluster", so the prefix must stay.
        m_dot << "  subgraph " << Quote("cluster_" + key.substr(0, key.find(' ')) + "_" + key.substr(key.find(' ') + 1))
              << " {\n"
              << "    label=" << Quote(label) << "; style=rounded; color=\"" << color << "\";\n";
        Members(key, "    ");
        m_dot << "  }\n";
    }

    void NetworkCluster(std::int32_t number, const std::vector<const Unit*>& netUnits) {
        std::string kind;
        const char* color = NetworkColor(netUnits, kind);
        std::string label = kind + "network " + std::to_string(number);
        // The answer comes from the whole project, not from the stations being drawn. When --cpu
        // selects a part of a network, its label still gives the figures of the full network.
        if (const auto* n = FindNetwork(m_project, NetworkKind::Zenring, number)) label += "\n" + Answer(*n);
        Cluster(Places::NetKey(number), label, color);
    }

    void LineCluster(const Unit& u) {
        std::string label =
            std::string(u.lLinkType == kLinkCCLink ? "CC-Link line" : "line") + " of unit " + std::to_string(u.lUnitID);
        if (const auto* n = FindNetwork(m_project, NetworkKind::CCLink, u.lUnitID)) label += "\n" + Answer(*n);
        Cluster(Places::LineKey(u.lUnitID), label, LinkColor(u.lLinkType));
    }

    void Links() {
        // An edge to a CPU that has no station drawn would make Graphviz invent a bare node for
        // it, so such a unit is left without an edge.
        std::set<std::int32_t> known;
        for (const auto& s : m_stations) known.insert(+s.lCpuID);
        for (const auto& u : m_units) {
            if (!known.contains(+u.lCpuID)) continue;
            m_dot << "  " << CpuNode(u.lCpuID) << " -> " << UnitNode(u.lUnitID)
                  << " [arrowhead=none, penwidth=2, color=\"" << LinkColor(u.lLinkType)
                  << "\", style=" << LinkStyle(u.lLinkType) << "];\n";
        }
        // These arrows run from the relaying unit to the CPU reached through it. Relay IDs without
        // a drawn unit are skipped for the same reason as above.
        for (const auto& s : m_stations) {
            auto relay = m_places.unitById.find(+s.lRelayUnitID);
            if (relay == m_places.unitById.end()) continue;
            m_dot << "  " << UnitNode(relay->first) << " -> " << CpuNode(s.lCpuID) << " [style=dotted, color=\""
                  << LinkColor(relay->second->lLinkType) << "\", label=\"relay\"];\n";
        }
    }

    const GraphProject& m_project;
    const std::vector<Station>& m_stations;
    const std::vector<Unit>& m_units;
    const Places m_places;
    std::map<std::string, std::vector<const Station*>> m_stationsAt;
    std::map<std::string, std::vector<const Unit*>> m_unitsAt;
    std::ostringstream m_dot;
};

std::string NetworkNodeName(const GraphNetwork& n) {
    return Quote((n.kind == NetworkKind::Zenring ? "net " : "line ") + std::to_string(n.key));
}

std::string NetworkTitle(const GraphNetwork& n) {
    if (n.kind == NetworkKind::Zenring) return "Zenring network " + std::to_string(n.key);
    return "CC-Link line of unit " + std::to_string(n.key) + " (CPU " + std::to_string(n.ownerCpu) + ")";
}

// The summary: one node per network with the library's answers, edges
// between networks that list the same CPUs and from a relay unit's
// network to the networks of the CPUs the library says it relays.
class SummaryWriter {
public:
    explicit SummaryWriter(const GraphProject& project) : m_project(project) {
        // Networks are identified by their index in project.networks. The set per CPU makes a
        // station listed twice in one network count once, and a unit found in several networks is
        // kept with the first.
        for (std::size_t i = 0; i < project.networks.size(); ++i)
            for (const auto& e : project.networks[i].stations) m_listedIn[+e.station.lCpuID].insert(i);
        for (std::size_t i = 0; i < project.networks.size(); ++i)
            for (const auto* u : project.networks[i].units) m_networkOfUnit.emplace(+u->lUnitID, i);
    }

    std::string Write() {
        Header(m_dot, "Summary of " + Plural(m_project.stations.size(), "CPU") + " and " +
                          Plural(m_project.units.size(), "unit") +
                          " (netdb graph --network N or --cpu ID for the detail)");
        // Collects the node names in drawing order, including the one Elsewhere may add, so that
        // Wrap lays all of them out in one block. One rank per step is enough here, as no unit
        // nodes stand between the boxes.
        std::vector<std::string> nodes;
        for (const auto& n : m_project.networks) {
            NetworkNode(n);
            nodes.push_back(NetworkNodeName(n));
        }
        Elsewhere(nodes);
        Wrap(m_dot, nodes, 1, "  ");
        SharedEdges();
        RelayEdges();
        m_dot << "}\n";
        return m_dot.str();
    }

private:
    void NetworkNode(const GraphNetwork& n) {
        const bool host = std::any_of(n.stations.begin(), n.stations.end(),
                                      [&](const StationEntry& e) { return e.station.lCpuID == m_project.host; });
        const char* color = n.kind == NetworkKind::Zenring ? kZenringColor : kCCLinkColor;
        m_dot << "  " << NetworkNodeName(n) << " [shape=box, style=rounded, color=\"" << color
              << "\", label=" << Quote(NetworkTitle(n) + "\n" + Answer(n) + (host ? "\nhost station" : ""))
              << (host ? ", peripheries=2" : "") << "];\n";
    }

    // The CPUs that no network lists.
    void Elsewhere(std::vector<std::string>& nodes) {
        // The node appears only when at least one CPU is left over. Its name goes into the list
        // already quoted, because Wrap writes names as they are.
        std::size_t cpus = 0;
        for (const auto& s : m_project.stations) cpus += m_listedIn.contains(+s.lCpuID) ? 0 : 1;
        if (cpus == 0) return;
        m_dot << R"(  "elsewhere" [shape=box, style=rounded, color=")" << kOtherColor
              << "\", label=" << Quote("listed on no network\n" + Plural(cpus, "CPU")) << "];\n";
        nodes.emplace_back("\"elsewhere\"");
    }

    void SharedEdges() {
        // Counts shared CPUs per pair of networks. The set is in ascending order, so a pair always
        // has the smaller index first and is not counted in both directions: a CPU listed in
        // networks 0, 2 and 5 adds one to (0,2), (0,5) and (2,5).
        std::map<std::pair<std::size_t, std::size_t>, std::size_t> shared;
        for (const auto& [cpu, networks] : m_listedIn)
            for (auto a = networks.begin(); a != networks.end(); ++a)
                for (auto b = std::next(a); b != networks.end(); ++b) ++shared[{*a, *b}];
        for (const auto& [ends, n] : shared)
            m_dot << "  " << NetworkNodeName(m_project.networks[ends.first]) << " -> "
                  << NetworkNodeName(m_project.networks[ends.second])
                  << " [dir=none, penwidth=2, label=" << Quote(Plural(n, "shared CPU")) << "];\n";
    }

    void RelayEdges() {
        // Counts by direction, from the relay unit's network to the one listing the CPU. If a unit
        // of network 0 relays two CPUs that network 1 lists, one edge says "2 relayed". The
        // relay's own network is skipped, which avoids loops, and units or CPUs in no network give
        // no edge.
        std::map<std::pair<std::size_t, std::size_t>, std::size_t> relayed;
        for (const auto& [unit, cpus] : m_project.relayed) {
            const auto from = m_networkOfUnit.find(unit);
            if (from == m_networkOfUnit.end()) continue;
            for (std::int32_t cpu : cpus) {
                const auto to = m_listedIn.find(cpu);
                if (to == m_listedIn.end()) continue;
                for (std::size_t n : to->second)
                    if (n != from->second) ++relayed[{from->second, n}];
            }
        }
        for (const auto& [ends, n] : relayed)
            m_dot << "  " << NetworkNodeName(m_project.networks[ends.first]) << " -> "
                  << NetworkNodeName(m_project.networks[ends.second])
                  << " [style=dotted, label=" << Quote(std::to_string(n) + " relayed") << "];\n";
    }

    const GraphProject& m_project;
    std::map<std::int32_t, std::set<std::size_t>> m_listedIn;  // CPU -> networks that list it
    std::map<std::int32_t, std::size_t> m_networkOfUnit;
    std::ostringstream m_dot;
};

// What a detail draws: its CPUs, its units, and the units whose relayed
// CPUs come too.
struct Selection {
    // Holds IDs and not pointers, because Select later erases records from the vectors, which
    // moves the remaining ones. The relaying units are merged into units before anything is
    // erased.
    std::set<std::int32_t> cpus, units, relaying;
};

// The units of network N and their CPUs.
void SelectNetwork(std::int32_t network, const std::vector<Unit>& units, Selection& chosen) {
    for (const auto& u : units)
        if (u.lNetworkNumber == network) chosen.relaying.insert(+u.lUnitID), chosen.cpus.insert(+u.lCpuID);
}

// CPU C, its units, the unit it is relayed through and that unit's CPU.
void SelectCpu(std::int32_t cpu, const std::vector<Station>& stations, const std::vector<Unit>& units,
               Selection& chosen) {
    // Inserted without checking that the CPU exists: an ID that no station or unit carries leaves
    // both lists empty, and Select then throws.
    chosen.cpus.insert(cpu);
    std::map<std::int32_t, const Unit*> byId;
    for (const auto& u : units) {
        byId.emplace(+u.lUnitID, &u);
        if (u.lCpuID == cpu) chosen.relaying.insert(+u.lUnitID);
    }
    for (const auto& s : stations) {
        if (s.lCpuID != cpu) continue;
        auto relay = byId.find(+s.lRelayUnitID);
        // The relay unit goes into units and not into relaying; otherwise all the other CPUs
        // reached through it would be drawn as well.
        if (relay != byId.end()) chosen.units.insert(relay->first), chosen.cpus.insert(+relay->second->lCpuID);
    }
}

// The part of the project that --network or --cpu asks for: the CPUs
// relayed through the units chosen come too, with their units off any
// network (a CC-Link station's own unit, say); a network's CPUs with all
// of theirs.
void Select(const GraphOptions& options, std::vector<Station>& stations, std::vector<Unit>& units) {
    Selection chosen;
    if (options.network)
        SelectNetwork(*options.network, units, chosen);
    else
        SelectCpu(*options.cpu, stations, units, chosen);
    // The order counts: the relayed CPUs must be in the set before the units are picked by CPU.
    // With --cpu 3, if its unit 12 relays CPU 9, then CPU 9 comes with its unit 40 off any network
    // but not with its unit 41 on network 2. Relays are followed one step only, since relaying
    // itself does not grow.
    chosen.units.insert(chosen.relaying.begin(), chosen.relaying.end());
    for (const auto& s : stations)
        if (chosen.relaying.contains(+s.lRelayUnitID)) chosen.cpus.insert(+s.lCpuID);
    for (const auto& u : units)
        if (chosen.cpus.contains(+u.lCpuID) && (options.network || u.lNetworkNumber == kNotNetworked))
            chosen.units.insert(+u.lUnitID);
    std::erase_if(stations, [&](const Station& s) { return !chosen.cpus.contains(+s.lCpuID); });
    std::erase_if(units, [&](const Unit& u) { return !chosen.units.contains(+u.lUnitID); });
    if (stations.empty() && units.empty())
        throw ToolError(options.network ? "no unit is on network " + std::to_string(*options.network)
                                        : "no CPU " + std::to_string(*options.cpu) + " in the project");
}

}  // namespace

Picture BuildDot(const GraphProject& project, const GraphOptions& options) {
    // Copies, because Select erases from them while the project stays whole for the labels.
    auto stations = project.stations;
    auto units = project.units;
    if (options.network || options.cpu) Select(options, stations, units);

    // Measured after the selection, so a small part of a large project is still laid out by dot. A
    // count equal to the limit is not yet large, and a selection or the full option rules out the
    // summary whatever the size.
    const bool large = stations.size() > kGraphDetailLimit;
    const bool summary = large && !options.full && !options.network && !options.cpu;
    Picture picture;
    picture.dot = summary ? SummaryWriter(project).Write() : DetailWriter(project, stations, units).Write();
    // dot's ranked layout reads best and is quick for what a person can
    // read; the force-directed sfdp keeps a large detail within seconds.
    picture.layout = !options.layout.empty() ? options.layout : large && !summary ? "sfdp" : "dot";
    return picture;
}

bool FormatFromPath(const std::string& path, GraphFormat& format) {
    // The case of the extension does not matter: "plan.SVG" gives Svg. With no dot or an unknown
    // extension the result is false and format keeps its old value.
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
    else if (ext == "html" || ext == "htm")
        format = GraphFormat::Html;
    else
        return false;
    return true;
}

namespace {

// Searches PATH in order as a shell would, with an empty entry meaning the current directory. The
// loop runs while start <= size so that a trailing colon counts: "/bin:" gives "/bin" and then, at
// start 5, an empty entry.
bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string dirs = path;
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const auto end = std::min(dirs.find(':', start), dirs.size());
        std::string dir = dirs.substr(start, end - start);
        if (dir.empty()) dir = ".";
        dir += '/';
        dir += program;
        if (access(dir.c_str(), X_OK) == 0) return true;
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
        // Runs on a throw from WriteGraph too. The flag is set under the mutex so that the thread
        // cannot miss it between its test and its wait, and the join must finish before the
        // members the thread uses are destroyed.
        if (!m_thread.joinable()) return;
        {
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
        // Each timeout of one second is a tick; a true result means the render is over. A render
        // that ends within the first second therefore prints nothing, and there is nothing to
        // wipe.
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
        // Closed before the test, because buffered text may reach the disk only now; a failure of
        // that last write then also counts.
        out.close();
        if (!out) throw FileError(path, "cannot write");
        return;
    }
    const std::string engine = picture.layout.empty() ? "dot" : picture.layout;
    if (!OnPath(engine))
        throw FileError(path, "cannot render: Graphviz's " + engine + " is not on PATH; " + kInstallHint);
    Progress progress("rendering " + path + " with " + engine);

    int pipeFds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the engine. If it inherited the write
    // end, it would hold its own input open and never see the end of it. The copy made on standard
    // input below does not carry the flag.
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
    // posix_spawnp returns the error number itself, which is why the message is built from spawned
    // and not from errno.
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its read end before writing. While it held one, an engine that had
    // exited would not make write fail, and a full pipe would block the tool for good.
    close(pipeFds[0]);
    if (spawned != 0) {
        close(pipeFds[1]);
        throw FileError(path, "cannot run " + engine + ": " + std::strerror(spawned) + "; " + kInstallHint);
    }
    // A dot that exits early must not kill the tool with SIGPIPE.
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    std::size_t written = 0;
    // A pipe may take only part of the text at a time, so the loop goes on from where the last
    // write stopped. An interrupted write is repeated; another error ends the loop, and the short
    // count is reported at the end.
    while (written < dot.size()) {
        const ssize_t n = write(pipeFds[1], dot.data() + written, dot.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    // Closing the pipe tells the engine that its input is complete. It has to come before waitpid,
    // or each process would wait for the other.
    close(pipeFds[1]);
    sigaction(SIGPIPE, &previous, nullptr);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The byte count is checked besides the exit status, since an engine could exit with 0 without
    // having taken the whole text.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || written < dot.size())
        throw FileError(path, engine + " could not render it");
}

}  // namespace netdb
