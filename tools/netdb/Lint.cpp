/*
 * Checks a database, held as a JSON document of tables, for identifiers that contradict one
 * another. A Linter first indexes the stations and units, then runs its checks in a fixed order,
 * each appending to one shared list of findings. The command reads the tables, prints the findings
 * as text or JSON, and turns them into an exit status.
 */
#include "Lint.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <optional>
#include <set>

#include "Commands.h"
#include "Engine.h"

namespace netdb {
namespace {

// A "Relay UNIT ID" or host of -1 (or 0) names nothing.
bool Names(std::int32_t id) {
    return id > 0;
}

// Gives nothing when the field is absent, null or not an integer, so the checks skip such a value
// instead of throwing.
std::optional<std::int32_t> IntOf(const Json& row, const char* field) {
    const auto it = row.find(field);
    if (it == row.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<std::int32_t>();
}

// The identifier column's values and how often each is given.
std::map<std::int32_t, std::size_t> Counts(const Json& rows, const char* field) {
    // The map is sorted by identifier; CountersBehind relies on this to find the highest one in
    // use.
    std::map<std::int32_t, std::size_t> counts;
    for (const Json& row : rows)
        if (const auto id = IntOf(row, field)) ++counts[*id];
    return counts;
}

// Holds references into the document, which must therefore outlive it. The indexes are filled once
// in the constructor and only read afterwards.
class Linter {
public:
    explicit Linter(const Json& document)
        : m_stations(document.at("Station")), m_units(document.at("Unit")), m_document(document) {
        for (const Json& s : m_stations)
            if (const auto id = IntOf(s, "CPU ID")) m_cpus.insert(*id);
        for (const Json& u : m_units) {
            const auto unit = IntOf(u, "UNIT ID");
            const auto cpu = IntOf(u, "CPU ID");
            // A multimap keeps units with a repeated identifier apart, so UnitsWithoutStation
            // counts each such row.
            if (unit && cpu) m_unitCpu.emplace(*unit, *cpu);
        }
        for (const Json& s : m_stations) {
            const auto cpu = IntOf(s, "CPU ID");
            const auto relay = IntOf(s, "Relay UNIT ID");
            // Only the first relay of a repeated CPU ID is kept, so each CPU has at most one next
            // step when relays are followed.
            if (cpu && relay && Names(*relay)) m_relayOf.emplace(*cpu, *relay);
        }
    }

    std::vector<Finding> Run() {
        Repeated("Station", m_stations, "CPU ID", "repeated-cpu-id");
        Repeated("Unit", m_units, "UNIT ID", "repeated-unit-id");
        Repeated("Drive", m_document.at("Drive"), "DRIVE ID", "repeated-drive-id");
        MissingRelayUnits();
        RelayLoops();
        UnitsWithoutStation();
        HostWithoutStation();
        CountersBehind();
        // The findings are moved out, so a Linter is good for one run.
        return std::move(m_findings);
    }

private:
    void Add(const char* check, const char* table, const std::string& message) {
        m_findings.push_back({check, table, message});
    }

    void Repeated(const char* table, const Json& rows, const char* field, const char* check) {
        for (const auto& [id, count] : Counts(rows, field))
            if (count > 1)
                Add(check, table,
                    std::string(field) + " " + std::to_string(id) + " is given by " + std::to_string(count) + " rows");
    }

    void MissingRelayUnits() {
        for (const Json& s : m_stations) {
            const auto cpu = IntOf(s, "CPU ID");
            const auto relay = IntOf(s, "Relay UNIT ID");
            if (cpu && relay && Names(*relay) && !m_unitCpu.contains(*relay))
                Add("missing-relay-unit", "Station",
                    "CPU ID " + std::to_string(*cpu) + " is relayed through UNIT ID " + std::to_string(*relay) +
                        ", which no unit has");
        }
    }

    // A station relayed through a unit of a CPU that is, step by step,
    // relayed back through the station's own units.
    void RelayLoops() {
        // From each relayed CPU the walk goes to its relay unit, then to the CPU owning that unit,
        // until the chain ends or repeats. Say CPU 1 is relayed through unit 20 of CPU 2, and CPU
        // 2 through unit 10 of CPU 1. Starting at 1, the path grows to 1, 2 and the next step is 1
        // again, so a loop is reported.
        std::set<std::int32_t> reported;
        for (const auto& start : m_relayOf) {
            std::vector<std::int32_t> path{start.first};
            for (std::int32_t cpu = start.first;;) {
                const auto relay = m_relayOf.find(cpu);
                if (relay == m_relayOf.end()) break;
                const auto owner = m_unitCpu.find(relay->second);
                if (owner == m_unitCpu.end()) break;
                cpu = owner->second;
                if (cpu == start.first) {
                    ReportLoop(path, reported);
                    break;
                }
                // Without this test the walk would never end for a CPU that leads into a loop
                // without being part of it: with 3 -> 1 -> 2 -> 1, the start 3 is never met again.
                // That loop is reported from its own members.
                if (std::find(path.begin(), path.end(), cpu) != path.end()) break;  // a loop not through start
                path.push_back(cpu);
            }
        }
    }

    void ReportLoop(const std::vector<std::int32_t>& path, std::set<std::int32_t>& reported) {
        // Each member of a loop arrives here with the same CPUs in a different rotation. As a CPU
        // has one relay at most, loops share no members, and the smallest CPU ID identifies a
        // loop. The path 2, 1 is dropped after 1, 2 because both have the minimum 1.
        if (reported.contains(*std::min_element(path.begin(), path.end()))) return;
        reported.insert(*std::min_element(path.begin(), path.end()));
        std::string chain;
        for (std::int32_t cpu : path) chain += "CPU ID " + std::to_string(cpu) + " -> ";
        Add("relay-loop", "Station", "relay loop: " + chain + "CPU ID " + std::to_string(path.front()));
    }

    void UnitsWithoutStation() {
        // Grouped by CPU, so a missing station with twelve units gives one finding with a count,
        // not twelve.
        std::map<std::int32_t, std::size_t> orphans;
        for (const auto& [unit, cpu] : m_unitCpu)
            if (!m_cpus.contains(cpu)) ++orphans[cpu];
        for (const auto& [cpu, count] : orphans)
            Add("unit-without-station", "Unit",
                std::to_string(count) + (count == 1 ? " unit belongs" : " units belong") + " to CPU ID " +
                    std::to_string(cpu) + ", which has no Station row");
    }

    void HostWithoutStation() {
        for (const Json& row : m_document.at("Host"))
            if (const auto host = IntOf(row, "CPU ID"); host && Names(*host) && !m_cpus.contains(*host))
                Add("host-without-station", "Host",
                    "the host station is CPU ID " + std::to_string(*host) + ", which has no Station row");
    }

    void CountersBehind() {
        const Json& counters = m_document.at("ID Master");
        // Returning early also protects the access to counters[0] below, which needs a row to
        // exist.
        if (counters.size() != 1) {
            Add("counters", "ID Master",
                "the table holds " + std::to_string(counters.size()) + " rows, not one: newid cannot work");
            return;
        }
        const std::pair<const char*, const char*> kinds[] = {
            {"CPU ID", "Station"}, {"UNIT ID", "Unit"}, {"DRIVE ID", "Drive"}};
        for (const auto& [field, table] : kinds) {
            const auto counts = Counts(m_document.at(table), field);
            const auto next = IntOf(counters[0], field);
            // The counter must be above the highest identifier in use. With units up to 40, a
            // counter of 41 passes and 40 is reported. An empty table or a counter that is not an
            // integer is passed over.
            if (counts.empty() || !next || *next > counts.rbegin()->first) continue;
            Add("counter-behind", "ID Master",
                std::string(field) + " counter is " + std::to_string(*next) + ", but " + table + " uses " + field +
                    " " + std::to_string(counts.rbegin()->first) + ": newid would hand out identifiers in use");
        }
    }

    const Json& m_stations;
    const Json& m_units;
    const Json& m_document;
    std::set<std::int32_t> m_cpus;
    std::multimap<std::int32_t, std::int32_t> m_unitCpu;  // UNIT ID -> CPU ID
    std::map<std::int32_t, std::int32_t> m_relayOf;       // CPU ID -> Relay UNIT ID
    std::vector<Finding> m_findings;
};

}  // namespace

std::vector<Finding> Lint(const Json& document) {
    return Linter(document).Run();
}

int CmdLint(const std::string& dir, const Output& output) {
    const std::string file = ExistingDatabase(dir);
    const std::vector<Finding> findings = Lint(ReadAllTables(file));
    // The JSON answer has the same shape with no findings: the list is then empty, and the word
    // "clean" is printed only as text.
    if (output.format == Format::Json) {
        Json list = Json::array();
        for (const Finding& f : findings)
            list.push_back({{"check", f.check}, {"table", f.table}, {"message", f.message}});
        Json answer = Json::object();
        answer["file"] = file;
        answer["findings"] = std::move(list);
        std::cout << answer.dump(2) << '\n';
    } else if (findings.empty()) {
        std::cout << "clean\n";
    } else {
        for (const Finding& f : findings) std::cout << f.table << ": " << f.message << '\n';
    }
    // The status depends on the findings alone, whatever the output format, so a script can test
    // it without reading the output.
    return findings.empty() ? kExitOk : kExitNo;
}

}  // namespace netdb
