// The power-cut driver: records each scenario's steps through the recorder
// library, builds the crash states of the trace under each model, writes
// each into a fresh folder and checks it: every share database present
// opens through the library (which rolls an interrupted write back) and
// passes PRAGMA integrity_check, and its content is that of the last step
// that returned success, or of the step in flight done whole. Prints the
// figures and the first failing state of each kind; exits 1 when a state
// failed, 2 on a usage error or when a scenario could not be recorded.
//
// Usage: powercut --netdb PATH --plugin PATH --host PATH --recorder PATH
//        --fixture FILE --work DIR [--setting default|extra|wal]
//        [--scenarios a,b] [--models a,b] [--sample N] [--seed N] [--jobs N]
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "Checker.h"
#include "CrashModels.h"
#include "FileModel.h"
#include "Process.h"
#include "Scenarios.h"
#include "Trace.h"

namespace powercut {
namespace {

namespace fs = std::filesystem;

// Parse fills this once and nothing changes it afterwards, so the checking threads read it without
// a lock.
struct Options {
    Tools tools;
    std::string work;
    std::string setting = "default";
    // An empty set here or in `models` means no filter: Run then takes all of them.
    std::set<std::string> scenarios;
    std::set<std::string> models;
    std::size_t sample = 0;  // 0: every state
    Budget budget;
    int jobs = 4;
};

// The default setting adds only the plugin's path. That relies on main having removed the other
// two variables, since a value inherited from the shell would otherwise pass for the default. Run
// calls this first, so an unknown setting is refused before anything is recorded.
Environment SettingEnvironment(const Options& o) {
    Environment env{{"VARNEL_NETDB_LIBRARY", o.tools.plugin}};
    if (o.setting == "extra") {
        env.emplace_back("VARNEL_DAO_SYNCHRONOUS", "EXTRA");
    } else if (o.setting == "wal") {
        env.emplace_back("VARNEL_DAO_JOURNAL_MODE", "WAL");
    } else if (o.setting != "default") {
        throw std::invalid_argument("--setting is default, extra or wal");
    }
    return env;
}

std::string Join(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
    return text;
}

// What is needed to rebuild any cut of one scenario and judge it: the folder before the first
// step, the effects in order, and the content after each step. `snapshots` and `labels` run in
// parallel, and the number carried by a step's marks is its index in both.
struct Recording {
    Tree start;
    std::vector<Effect> effects;
    std::vector<std::string> snapshots;  // [0] before the first step, [s] after step s
    std::vector<std::string> labels;
};

// Throws unless the trace, applied whole, gives the tree the run left: a
// call the recorder missed shows as a file whose bytes differ.
void RequireFaithful(const Recording& r, const std::string& root) {
    // The cut lies behind the last effect and the keep list is empty, so nothing is dropped.
    const Tree replayed = StateOf(r.start, r.effects, CrashState{r.effects.size(), {}, 0});
    const Tree real = ReadTree(root);
    const auto files = [](const Tree& tree) {
        std::map<std::string, std::string> contents;
        for (const auto& [name, node] : tree.names) {
            // SQLite writes its -shm index through a memory map, which no call in the trace shows,
            // so its bytes can't be compared.
            const bool index = name.size() > 4 && name.compare(name.size() - 4, 4, "-shm") == 0;
            if (!tree.nodes[node].folder && !index) contents[name] = tree.nodes[node].data;
        }
        return contents;
    };
    const auto a = files(replayed);
    const auto b = files(real);
    for (const auto& [name, data] : b) {
        const auto it = a.find(name);
        if (it == a.end() || it->second != data)
            throw std::runtime_error("the trace does not give " + name + " as the run left it");
    }
    // The loop above finds files that are missing or differ in the replay; this one finds files
    // the replay still has though the run removed them, as after an unlink that was not recorded.
    for (const auto& [name, data] : a) {
        if (!b.contains(name)) throw std::runtime_error("the trace leaves " + name + ", which the run removed");
    }
}

// Runs the setup unrecorded, reads the start tree, then runs each step under the recorder with
// marks around it and a snapshot after it. The trace is turned into effects only when all steps
// are done, and is checked against the real folder before it is used.
Recording RecordScenario(const Scenario& scenario, const Options& o, const Environment& env) {
    const std::string root = o.work + "/run";
    const std::string trace = o.work + "/trace";
    const std::string scratch = o.work + "/output";
    // The folder and the trace are shared by all scenarios. The trace has to go as well, because
    // records are appended to it.
    fs::remove_all(root);
    fs::create_directories(root);
    fs::remove(trace);
    for (const Command& command : scenario.setup) {
        const std::vector<std::string> args = Expand(command, o.tools, root);
        // The driver makes the folder itself. "mkdir" stays a single word in Expand, so the path
        // is args[1].
        if (command[0] == "mkdir") {
            fs::create_directories(args[1]);
            continue;
        }
        const Outcome outcome = RunProgram(args, env, scratch);
        if (outcome.status != 0) throw std::runtime_error("setup failed: " + Join(args) + ": " + outcome.err);
    }
    Recording r;
    // Has to come after the setup and before the first step, as the recorded effects are applied
    // on top of this tree.
    r.start = ReadTree(root);
    // Uses `env`, not `recorded`, so the file calls made while taking a snapshot stay out of the
    // trace.
    const auto snap = [&] { return TakeSnapshot(o.tools, env, root, scenario.checked, scratch, false).content; };
    // Index 0 is the state before any step, which is why the step numbers start at 1.
    r.snapshots.push_back(snap());
    r.labels.emplace_back("before");
    Environment recorded = env;
    recorded.emplace_back("LD_PRELOAD", o.tools.recorder);
    recorded.emplace_back(kRootVariable, root);
    recorded.emplace_back(kTraceVariable, trace);
    std::uint64_t step = 1;
    // Captures `step` by reference, so a mark carries the number current when it is written.
    const auto mark = [&](Call call) { AppendRecord(trace, Record{call, -1, 0, {}, {}, step, {}}); };
    for (const Command& command : scenario.steps) {
        const std::string label = Join(command);
        int call = 0;
        mark(Call::StepBegin);
        // Closes the step in progress. The snapshot is added before the number goes up, so step s
        // ends at snapshots[s]. The StepDone mark goes in first, at the point from which a cut may
        // no longer lose the step.
        const auto done = [&](const std::string& what) {
            mark(Call::StepDone);
            r.snapshots.push_back(snap());
            r.labels.push_back(what);
            ++step;
        };
        // The callback splits one host run into several steps. After the first call it closes step
        // 1 and begins step 2 at once, so each later call falls inside a step of its own. A netdb
        // command makes no such stops and remains one step.
        const Outcome outcome = RunProgram(Expand(command, o.tools, root), recorded, scratch, [&] {
            done(label + ": call " + std::to_string(++call));
            mark(Call::StepBegin);
        });
        if (outcome.status != 0) throw std::runtime_error("step failed: " + label + ": " + outcome.err);
        // Closes the step still open. After host calls this is the stretch from the last call to
        // the program's exit, which gets its own snapshot and label.
        done(call > 0 ? label + ": its end" : label);
    }
    const std::vector<Record> calls = ReadTrace(trace);
    // The driver writes the marks itself, so they are there even if the recorder was not loaded
    // and prove nothing about it.
    const bool anyCall = std::any_of(calls.begin(), calls.end(), [](const Record& c) {
        return c.call != Call::StepBegin && c.call != Call::StepDone;
    });
    if (!anyCall) throw std::runtime_error("the recorder recorded no call of " + scenario.name + " (is it preloaded?)");
    r.effects = EffectsOf(calls, r.start);
    RequireFaithful(r, root);
    return r;
}

// The snapshots a cut before effect `end` allows: [low] and [high].
std::pair<std::size_t, std::size_t> Allowed(const std::vector<Effect>& effects, std::size_t end) {
    // Only marks before the cut count. With step 1 done and step 2 begun the result is {1, 2}: the
    // content may be that after step 1 or after step 2. Between the end of step 1 and the start of
    // step 2 it is {1, 1}, and before the first mark {0, 0}.
    std::size_t begun = 0;
    std::size_t done = 0;
    for (std::size_t i = 0; i < end; ++i) {
        if (effects[i].kind == Effect::Kind::StepBegin) begun = static_cast<std::size_t>(effects[i].offset);
        if (effects[i].kind == Effect::Kind::StepDone) done = static_cast<std::size_t>(effects[i].offset);
    }
    return begun > done ? std::pair{done, begun} : std::pair{done, done};
}

// What the checks read of a state: the files of the checked databases.
std::string CheckedBytes(const Tree& tree, const std::vector<std::string>& checked) {
    std::string bytes;
    for (const std::string& folder : checked) {
        for (const char* suffix : {"", "-journal", "-wal"}) {
            const auto it = tree.names.find(folder + "/NetworkInformation.mdb" + suffix);
            // A missing file must not look like an empty one, so it gets a marker of its own. The
            // literal is in two parts because the "ab" of "absent" are hex digits and would be
            // read as part of the escape.
            bytes += it == tree.names.end() ? std::string(
                                                  "\x01"
                                                  "absent")
                                            : tree.nodes[it->second].data;
            // Ends each file, so that "ab" followed by an empty file differs from "a" followed by
            // "b".
            bytes += '\x02';
        }
    }
    return bytes;
}

// Writes, truncates and file syncs carry only a node number, so `names` supplies a path for them;
// a node not in the map is shown by its number. The other effects carry their own paths.
std::string Describe(const Effect& e, const std::map<int, std::string>& names) {
    const auto name = [&](int node) {
        const auto it = names.find(node);
        return it == names.end() ? "node " + std::to_string(node) : it->second;
    };
    std::ostringstream s;
    switch (e.kind) {
        case Effect::Kind::Write:
            s << "write of " << e.data.size() << " bytes at " << e.offset << " to " << name(e.node);
            break;
        case Effect::Kind::Truncate:
            s << "truncate of " << name(e.node) << " to " << e.offset;
            break;
        case Effect::Kind::Link:
            s << "new name " << e.path;
            break;
        case Effect::Kind::Unlink:
            s << "unlink of " << e.path;
            break;
        case Effect::Kind::Rename:
            s << "rename of " << e.path << " to " << e.path2;
            break;
        case Effect::Kind::FileSync:
            s << "fsync of " << name(e.node);
            break;
        case Effect::Kind::FolderSync:
            s << "fsync of folder " << e.path;
            break;
        case Effect::Kind::StepBegin:
            s << "step " << e.offset << " begins";
            break;
        case Effect::Kind::StepDone:
            s << "step " << e.offset << " returned";
            break;
    }
    return s.str();
}

// Gives each node one path for messages. `emplace` keeps the first name a node had, and a rename
// adds to it instead of replacing it: ".db-tmp" renamed to "db" reads ".db-tmp (later db)". A loss
// can thus be matched to the name in use when the write was made.
std::map<int, std::string> NodeNames(const Recording& r) {
    std::map<int, std::string> names;
    for (const auto& [name, node] : r.start.names) names.emplace(node, name);
    for (const Effect& e : r.effects) {
        if (e.kind == Effect::Kind::Link) names.emplace(e.node, e.path);
        if (e.kind == Effect::Kind::Rename) {
            for (auto& [node, name] : names) {
                if (name == e.path) name = e.path + " (later " + e.path2 + ")";
            }
        }
    }
    return names;
}

// The first few effects `state` does not keep whole, described.
std::string Losses(const Recording& r, const CrashState& state, const std::map<int, std::string>& names) {
    constexpr int kShown = 3;
    std::ostringstream s;
    int lost = 0;
    for (std::size_t i = 0; i < state.keep.size(); ++i) {
        const Keep keep = state.keep[i];
        // `lost` goes up only for effects not kept whole, and goes on counting after the third.
        // With five losses, three are described and the text ends in "and 2 more lost".
        if (keep == Keep::All || lost++ >= kShown) continue;
        s << (keep == Keep::Prefix     ? "; cut short: "
              : keep == Keep::SizeOnly ? "; data lost: "
                                       : "; lost: ")
          << Describe(r.effects[i], names);
    }
    if (lost > kShown) s << "; and " << lost - kShown << " more lost";
    return s.str();
}

// Builds the one-line report of a failing state: the verdict, where the cut fell, the step it fell
// in, what was dropped, and the first line of any error.
std::string Example(const Recording& r, const CrashState& state, const Snapshot& found, Verdict verdict,
                    const std::map<int, std::string>& names) {
    const auto [low, high] = Allowed(r.effects, state.end);
    std::ostringstream s;
    s << NameOf(verdict) << "; cut after effect " << state.end << " of " << r.effects.size();
    // The last effect before the cut is at end - 1, and a cut at 0 has none.
    if (state.end > 0) s << " (" << Describe(r.effects[state.end - 1], names) << ")";
    s << (low == high ? ", after \"" + r.labels[high] + "\" returned" : ", during \"" + r.labels[high] + "\"");
    s << Losses(r, state, names);
    // For a lost step, compares the content with the snapshots older than `low`, to show how far
    // back the database fell. With `low` at 2, a match at index 1 means that step 2 had returned
    // and yet is gone.
    for (std::size_t i = 0; verdict == Verdict::Lost && i < low; ++i) {
        if (found.content == r.snapshots[i]) {
            s << "; found the state " << (i == 0 ? "before the run" : "after \"" + r.labels[i] + "\"");
        }
    }
    constexpr std::size_t kShownError = 240;
    // When the error has no line break, `find` gives npos and the limit of 240 characters applies.
    if (!found.error.empty()) s << "; " << found.error.substr(0, std::min(found.error.find('\n'), kShownError));
    return s.str();
}

// `states` counts all cuts, `distinct` those written out and checked. `verdicts` is indexed by
// Verdict and includes the cuts answered from the cache, so its entries add up to `states`.
struct Tally {
    std::size_t states = 0;
    std::size_t distinct = 0;
    std::size_t verdicts[kVerdicts] = {};
    std::vector<std::string> examples;
};

// Worker threads share the list of states. Each one rebuilds the tree of a cut, looks for a
// verdict already reached for the same bytes and the same allowed steps, and only if there is none
// writes the tree to disk and checks it.
Tally CheckStates(const Scenario& scenario, const Recording& r, const std::vector<CrashState>& states, const Options& o,
                  const Environment& env) {
    Tally tally;
    tally.states = states.size();
    const std::map<int, std::string> names = NodeNames(r);
    std::mutex lock;
    std::unordered_map<std::string, Verdict> seen;
    // One example for each kind of failure, the first that a worker reports. With several jobs
    // this need not be the earliest cut in the list.
    bool exampled[kVerdicts] = {};
    // Each increment hands out an index once, so no two workers take the same state.
    std::atomic<std::size_t> next{0};
    const auto work = [&](int worker) {
        // Each worker has its own folder and output files, so checks running side by side don't
        // touch each other's databases.
        const std::string folder = o.work + "/state-" + std::to_string(worker);
        const std::string scratch = o.work + "/output-" + std::to_string(worker);
        for (std::size_t i = next++; i < states.size(); i = next++) {
            const Tree tree = StateOf(r.start, r.effects, states[i]);
            const auto [low, high] = Allowed(r.effects, states[i].end);
            // The allowed range is part of the key because the same bytes can be sound during step
            // 2, as "1/2/...", and a loss once it has returned, as "2/2/...".
            const std::string key = std::to_string(low) + "/" + std::to_string(high) + "/" +
                                    std::to_string(std::hash<std::string>{}(CheckedBytes(tree, scenario.checked)));
            {
                // Held for the lookup only. The check below runs programs and takes far longer,
                // and holding the lock there would make the workers wait for one another.
                std::lock_guard<std::mutex> guard(lock);
                const auto it = seen.find(key);
                if (it != seen.end()) {
                    ++tally.verdicts[static_cast<int>(it->second)];
                    continue;
                }
            }
            // Opening a database can roll a write back and so change its files, hence each state
            // starts from an emptied folder.
            fs::remove_all(folder);
            fs::create_directories(folder);
            WriteTree(tree, folder);
            const Snapshot found = TakeSnapshot(o.tools, env, folder, scenario.checked, scratch, true);
            const Verdict verdict = Judge(found, r.snapshots, low, high);
            // Covers the cache, the counts and the examples, which all workers write to.
            std::lock_guard<std::mutex> guard(lock);
            seen.emplace(key, verdict);
            ++tally.distinct;
            ++tally.verdicts[static_cast<int>(verdict)];
            if (verdict != Verdict::Sound && !exampled[static_cast<int>(verdict)]) {
                exampled[static_cast<int>(verdict)] = true;
                tally.examples.push_back(Example(r, states[i], found, verdict, names));
            }
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(o.jobs));
    for (int w = 0; w < o.jobs; ++w) threads.emplace_back(work, w);
    // `tally` and the other locals are used by reference in the threads, so all of them must end
    // before the function returns.
    for (std::thread& t : threads) t.join();
    return tally;
}

// A fixed subset of `states`, evenly spread, at most `count` (all for 0).
std::vector<CrashState> Sample(std::vector<CrashState> states, std::size_t count) {
    if (count == 0 || states.size() <= count) return states;
    std::vector<CrashState> chosen;
    // With 10 states and a count of 4 this picks 0, 2, 5 and 7. As `count` is below the size here,
    // the indexes always rise and no state is moved from twice.
    for (std::size_t i = 0; i < count; ++i) chosen.push_back(std::move(states[i * states.size() / count]));
    return chosen;
}

// "a,b" gives the two names, and an empty text gives an empty set, which Run takes as no filter.
std::set<std::string> List(const std::string& text) {
    std::set<std::string> items;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');) items.insert(item);
    return items;
}

// Reads the options in pairs of name and value; if one is repeated, the last value holds. Errors
// leave as exceptions, including those of std::stoul and its kin for text that is no number, and
// main turns them into exit code 2.
Options Parse(int argc, char** argv) {
    Options o;
    // The setters refer to the local `o`, so the map must not outlive this call.
    const std::map<std::string, std::function<void(const std::string&)>> flags = {
        {"--netdb", [&](const std::string& v) { o.tools.netdb = v; }},
        {"--plugin", [&](const std::string& v) { o.tools.plugin = v; }},
        {"--host", [&](const std::string& v) { o.tools.host = v; }},
        {"--recorder", [&](const std::string& v) { o.tools.recorder = v; }},
        {"--fixture", [&](const std::string& v) { o.tools.fixture = v; }},
        {"--work", [&](const std::string& v) { o.work = v; }},
        {"--setting", [&](const std::string& v) { o.setting = v; }},
        {"--scenarios", [&](const std::string& v) { o.scenarios = List(v); }},
        {"--models", [&](const std::string& v) { o.models = List(v); }},
        {"--sample", [&](const std::string& v) { o.sample = std::stoul(v); }},
        {"--seed", [&](const std::string& v) { o.budget.seed = std::stoull(v); }},
        {"--jobs", [&](const std::string& v) { o.jobs = std::max(1, std::stoi(v)); }},
    };
    for (int i = 1; i < argc; i += 2) {
        const auto it = flags.find(argv[i]);
        // The second test catches a last option without its value, before argv[i + 1] is read.
        if (it == flags.end() || i + 1 >= argc)
            throw std::invalid_argument(std::string("unknown or incomplete option ") + argv[i]);
        it->second(argv[i + 1]);
    }
    for (const std::string* required :
         {&o.tools.netdb, &o.tools.plugin, &o.tools.host, &o.tools.recorder, &o.tools.fixture, &o.work}) {
        if (required->empty())
            throw std::invalid_argument("--netdb, --plugin, --host, --recorder, --fixture and --work are required");
    }
    // The recorder's path goes into LD_PRELOAD, where a name without a slash would be looked up in
    // the library folders instead of the current one.
    for (std::string* path : {&o.tools.netdb, &o.tools.plugin, &o.tools.host, &o.tools.recorder, &o.tools.fixture}) {
        *path = fs::absolute(*path).string();
    }
    // `canonical` fails on a path that does not exist, so the folder is made first.
    fs::create_directories(o.work);
    o.work = fs::canonical(o.work).string();
    return o;
}

// Records each chosen scenario once and uses that recording for all chosen models, so their
// figures describe the same run. Returns 0 when each state was sound and 1 otherwise.
int Run(const Options& o) {
    const Environment env = SettingEnvironment(o);
    std::size_t failures = 0;
    for (const Scenario& scenario : Scenarios()) {
        if (!o.scenarios.empty() && !o.scenarios.contains(scenario.name)) continue;
        const Recording r = RecordScenario(scenario, o, env);
        for (Model model : kModels) {
            if (!o.models.empty() && !o.models.contains(NameOf(model))) continue;
            const std::vector<CrashState> states = Sample(CrashStates(r.effects, model, o.budget), o.sample);
            const Tally t = CheckStates(scenario, r, states, o, env);
            std::printf("[ figures  ] %s %s (%s): states %zu, distinct %zu, sound %zu", scenario.name.c_str(),
                        NameOf(model), o.setting.c_str(), t.states, t.distinct, t.verdicts[0]);
            // Entry 0 is printed as "sound" above; the entries from 1 up are failures. They count
            // cuts, so many cuts with the same bytes add as many failures.
            for (int v = 1; v < kVerdicts; ++v) {
                if (t.verdicts[v] > 0) std::printf(", %s %zu", NameOf(static_cast<Verdict>(v)), t.verdicts[v]);
                failures += t.verdicts[v];
            }
            std::printf("\n");
            for (const std::string& example : t.examples) std::printf("  failure: %s\n", example.c_str());
            // Shows the figures as soon as a model is done, and keeps them if a later scenario
            // throws.
            std::fflush(stdout);
        }
    }
    std::printf("[ figures  ] all (%s): failures %zu\n", o.setting.c_str(), failures);
    // Removes what the workers left. The last recording's run folder and trace stay in the work
    // folder.
    for (int w = 0; w < o.jobs; ++w) {
        fs::remove_all(o.work + "/state-" + std::to_string(w));
        fs::remove(o.work + "/output-" + std::to_string(w) + ".1");
        fs::remove(o.work + "/output-" + std::to_string(w) + ".2");
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace powercut

int main(int argc, char** argv) {
    // Only the setting chosen reaches the programs under test.
    ::unsetenv("VARNEL_DAO_SYNCHRONOUS");
    ::unsetenv("VARNEL_DAO_JOURNAL_MODE");
    // An exception means that the options were wrong or the run could not be carried out. It ends
    // in 2, which keeps 1 for runs that found failing states.
    try {
        return powercut::Run(powercut::Parse(argc, argv));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "powercut: %s\n", e.what());
        return 2;
    }
}
