// netdb: the share database from the shell.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "AccessCause.h"
#include "Commands.h"
#include "Completion.h"
#include "Graph.h"
#include "Messages.h"
#include "Records.h"
#include "Version.h"

namespace netdb {

Library& TheLibrary() {
    static Library library;
    return library;
}

}  // namespace netdb

namespace {

using namespace netdb;

constexpr const char* kFooter = R"(
DIR is the network-information folder that holds NetworkInformation.mdb, or
the path of that file. The tool reaches the library as a host does: it loads
_VarnelNetDB.so (from the installed library folder relative to the
executable, else beside the executable, else $VARNEL_NETDB_LIBRARY), binds a
manager to DIR and calls the handler's operations. Where the interface cannot
see every row (export, import, the row counts of tables, graph), it reads and
writes the file through the library's engine directly (see export --help).

Tables: Station, Unit, Drive, File, Cnct, Host, ID Master (letter case and
spaces ignored). "Overlap" has no record type in the host interface, so show
and clear do not reach it; export and import do.

Output: the query commands take --json (one JSON document); those whose
answer is a table also take --csv (lines end in LF; --crlf for CRLF).

Exit status: 0 done, or yes (exists) and sound (check); 1 a failure (the
file, the operation and the cause are printed), no (exists) or not sound
(check); 2 bad usage; 5 a file that cannot be opened as a share database
(damaged, foreign, an interrupted write's journal refused).

Examples:
  netdb demo /tmp/demo
  netdb show /tmp/demo Unit --cpu 1
  netdb show /tmp/demo/NetworkInformation.mdb Station --csv
  netdb export /tmp/demo backup.json
  netdb import --replace /tmp/demo backup.json)";

struct Command {
    CLI::App* app;
    std::string usage;
    std::function<int()> run;
    bool hasDir = false;
};

// --cpu / --unit / --drive, at most one of them.
struct FilterOptions {
    std::int32_t cpu = 0, unit = 0, drive = 0;
    CLI::Option* cpuOpt = nullptr;
    CLI::Option* unitOpt = nullptr;
    CLI::Option* driveOpt = nullptr;

    void add(CLI::App* app) {
        cpuOpt = app->add_option("--cpu", cpu, "only the rows whose CPU ID is ID")->type_name("ID");
        unitOpt = app->add_option("--unit", unit, "only the rows whose UNIT ID is ID")->type_name("ID");
        driveOpt = app->add_option("--drive", drive, "only the rows whose DRIVE ID is ID")->type_name("ID");
        cpuOpt->excludes(unitOpt)->excludes(driveOpt);
        unitOpt->excludes(driveOpt);
    }
    Filter get() const {
        if (cpuOpt->count()) return {kIDKindCpu, cpu};
        if (unitOpt->count()) return {kIDKindUnit, unit};
        if (driveOpt->count()) return {kIDKindDrive, drive};
        return {};
    }
};

// Footers are wrapped here: the help formatter prints them as they are.
std::string Wrapped(const std::string& text, std::size_t width = 78) {
    std::string out = "\n", line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    return out + line + "\n";
}

template <typename T>
std::optional<T> Given(const CLI::Option* option, const T& value) {
    return option->count() ? std::optional<T>(value) : std::nullopt;
}

int Run(int argc, char** argv) {
    CLI::App app{"netdb: look into and change a share database (NetworkInformation.mdb)", "netdb"};
    app.require_subcommand(1);
    app.get_formatter()->column_width(28);
    AddVersionFlag(app);
    AddCompletionFlag(app);

    std::vector<Command> commands;
    // Each command's help ends with its examples (one per line).
    const auto add = [&](const char* name, const char* description, const char* usage,
                         std::initializer_list<const char*> examples) {
        CLI::App* sub = app.add_subcommand(name, description);
        std::string footer = "\nExamples:";
        for (const char* example : examples)
            footer += std::string("\n  netdb ") + name + (*example ? " " : "") + example;
        sub->footer(footer + "\n");
        commands.push_back({sub, std::string("usage: netdb ") + name + " " + usage, {}});
        return sub;
    };

    std::string dir, table, file, folder, kind, query, what;
    std::string copyFormat = "sqlite";
    std::int32_t id = 0, key = 0, value = 0, number = 0;
    bool csv = false, json = false, crlf = false, passwordStdin = false, replace = false, force = false;
    FilterOptions showFilter, clearFilter;

    // The path of the database file stands for its folder.
    const auto folderOf = [](const std::string& arg) {
        try {
            return FolderOf(arg);
        } catch (const UsageError& e) {
            throw CLI::ValidationError(e.what());
        }
    };
    const auto addDir = [&](CLI::App* sub) {
        sub->add_option("DIR", dir, "network-information folder, or its NetworkInformation.mdb")
            ->required()
            ->transform(folderOf);
        commands.back().hasDir = true;
    };
    const auto addFolder = [&](CLI::App* sub, const char* help) {
        return sub->add_option("FOLDER", folder, help)->transform(folderOf);
    };
    // --json, and --csv (with --crlf) where the answer is a table.
    const auto addOutput = [&](CLI::App* sub, bool table) {
        auto* jsonOpt = sub->add_flag("--json", json, "one JSON document");
        if (!table) return;
        auto* csvOpt = sub->add_flag("--csv", csv, "comma-separated values, a header line first");
        csvOpt->excludes(jsonOpt);
        sub->add_flag("--crlf", crlf, "end CSV lines in CRLF (RFC 4180) instead of LF")->needs(csvOpt);
    };
    const auto output = [&] { return Output{csv ? Format::Csv : json ? Format::Json : Format::Text, crlf}; };

    {
        auto* c = add("create", "Make a new, empty share database in DIR", "DIR", {"/tmp/project"});
        addDir(c);
        commands.back().run = [&] { return CmdCreate(dir); };
    }
    {
        auto* c = add("tables", "List the tables with their row counts and columns (type, size)",
                      "DIR [--json | --csv [--crlf]]", {"/tmp/project", "/tmp/project --json"});
        addDir(c);
        addOutput(c, true);
        commands.back().run = [&] { return CmdTables(dir, output()); };
    }
    {
        auto* c = add("show", "Show a table's rows as an aligned table, CSV or JSON",
                      "DIR TABLE [--cpu ID | --unit ID | --drive ID] [--json | --csv [--crlf]]",
                      {"/tmp/project Unit --cpu 1", "/tmp/project/NetworkInformation.mdb File --csv",
                       "/tmp/project 'ID Master' --json"});
        addDir(c);
        c->add_option("TABLE", table, "Station, Unit, Drive, File, Cnct, Host or ID Master")->required();
        showFilter.add(c);
        addOutput(c, true);
        commands.back().run = [&] { return CmdShow(dir, table, showFilter.get(), output()); };
    }
    {
        auto* c = add("export",
                      "Write every row of the eight tables as JSON (one array per table) to FILE or standard output",
                      "DIR [FILE]", {"/tmp/project backup.json", "/tmp/project | jq '.Unit | length'"});
        addDir(c);
        c->add_option("FILE", file, "output file; '-' or none for standard output");
        c->footer(Wrapped("The file is read read-only through the library's engine, table by table as the schema "
                          "catalogue lists them, in one consistent view: every row of Station, Unit, Drive, File, "
                          "Cnct, Overlap, Host and ID Master, NULL as null. The host interface cannot reach them "
                          "all (\"Overlap\" has no record type, and it has no \"all rows\" query).") +
                  c->get_footer());
        commands.back().run = [&] { return CmdExport(dir, file); };
    }
    {
        auto* c = add("import", "Load the rows of a JSON file made by export", "[--replace] DIR FILE",
                      {"/tmp/copy backup.json", "--replace /tmp/project backup.json"});
        addDir(c);
        c->add_option("FILE", file, "input file; '-' for standard input")->required();
        c->add_flag("--replace", replace, "replace the rows of the tables the file names, instead of appending");
        c->footer(Wrapped("Every value is checked first (field names, integer type and 32/16-bit range, Boolean "
                          "0/1, text width; null is NULL, and a field left out is NULL); the first bad one is "
                          "reported by table, row and field and nothing is written. The rows are written through "
                          "the library's engine in one transaction, all or nothing: appended to those in DIR, or "
                          "with --replace in their place. Host and ID Master hold one row: a row the file gives "
                          "replaces theirs, and must give every field. A database is created when DIR has none.") +
                  c->get_footer());
        commands.back().run = [&] { return CmdImport(dir, file, replace); };
    }
    {
        auto* c = add("host", "Print the host station's CPU ID; with CPU, change it first", "DIR [CPU] [--json]",
                      {"/tmp/project", "/tmp/project 2"});
        addDir(c);
        auto* cpu = c->add_option("CPU", id, "the new host station");
        addOutput(c, false);
        commands.back().run = [&, cpu] { return CmdHost(dir, Given(cpu, id), output()); };
    }
    {
        auto* c = add("newid", "Print the next identifier of a kind; with N, reserve N and print the first",
                      "DIR cpu|unit|drive [N] [--json]", {"/tmp/project unit", "/tmp/project cpu 4"});
        addDir(c);
        c->add_option("KIND", kind, "cpu, unit or drive")->required()->check(CLI::IsMember({"cpu", "unit", "drive"}));
        auto* n = c->add_option("N", number, "how many identifiers to reserve (1 or more)");
        addOutput(c, false);
        commands.back().run = [&, n] { return CmdNewId(dir, kind, Given(n, number), output()); };
    }
    {
        auto* c = add("clear", "Remove a table's rows, or those of one identifier",
                      "DIR TABLE [--cpu ID | --unit ID | --drive ID] [--password-stdin]",
                      {"/tmp/project Unit --cpu 4", "/tmp/project 'ID Master' --password-stdin <password.txt"});
        addDir(c);
        c->add_option("TABLE", table, "Station, Unit, Drive, File, Cnct, Host or ID Master")->required();
        clearFilter.add(c);
        c->add_flag("--password-stdin", passwordStdin,
                    "read the guarded table's password (ID Master) from the first line of standard input");
        c->footer(Wrapped("Host and ID Master are refilled with their defaults. The password is never taken "
                          "from an argument and never echoed.") +
                  c->get_footer());
        commands.back().run = [&] { return CmdClear(dir, table, clearFilter.get(), passwordStdin); };
    }
    {
        auto* c = add("set", "Bulk update: Limit or All Station Number of units, Relay UNIT ID of stations",
                      "DIR limit|total|relay KEY VALUE", {"/tmp/project limit 10 0", "/tmp/project relay -1 2"});
        addDir(c);
        c->add_option("FIELD", what, "limit, total (units, by UNIT ID) or relay (stations, by CPU ID)")
            ->required()
            ->check(CLI::IsMember({"limit", "total", "relay"}));
        c->add_option("KEY", key, "UNIT ID or CPU ID; -1 for every row")->required();
        c->add_option("VALUE", value, "the value to store")->required();
        commands.back().run = [&] { return CmdSet(dir, what, key, value); };
    }
    {
        auto* c = add("relay", "List the CPUs reached through a unit (their Relay UNIT ID)",
                      "DIR UNIT [--json | --csv [--crlf]]", {"/tmp/project 4", "/tmp/project 4 --json"});
        addDir(c);
        c->add_option("UNIT", id, "UNIT ID")->required();
        addOutput(c, true);
        commands.back().run = [&] { return CmdRelay(dir, id, output()); };
    }
    {
        auto* c = add("clones", "List the clones of a CPU (same type, matching unit configuration)",
                      "DIR CPU [--json | --csv [--crlf]]", {"/tmp/project 5"});
        addDir(c);
        c->add_option("CPU", id, "CPU ID")->required();
        addOutput(c, true);
        commands.back().run = [&] { return CmdClones(dir, id, output()); };
    }
    for (const bool ccLink : {true, false}) {
        auto* c = add(ccLink ? "cclink" : "zenring",
                      ccLink ? "CC-Link questions: a CPU's units, a network's total, the stations behind a unit"
                             : "Zenring questions: a CPU's units, a network's total, the stations of a network",
                      "DIR units CPU | total UNIT | stations UNIT [--json | --csv [--crlf]]",
                      {"/tmp/project units 1", "/tmp/project total 2", "/tmp/project stations 2 --json"});
        addDir(c);
        c->add_option("QUESTION", query, "units, total or stations")
            ->required()
            ->check(CLI::IsMember({"units", "total", "stations"}));
        c->add_option("ID", id, "CPU ID for units, UNIT ID for total and stations")->required();
        addOutput(c, true);
        commands.back().run = [&, ccLink] { return CmdNetwork(dir, ccLink, query, id, output()); };
    }
    {
        auto* c = add("exists", "Say whether DIR (or FOLDER) holds the share database; exit 1 for no",
                      "DIR [FOLDER] [--json]", {"/tmp/project && echo present", "/tmp/project /media/backup"});
        addDir(c);
        auto* f = addFolder(c, "a folder holding a copy");
        addOutput(c, false);
        commands.back().run = [&, f] { return CmdExists(dir, Given(f, folder), output()); };
    }
    {
        auto* c = add("check",
                      "Test whether the copy in FOLDER opens undamaged and answers a query; exit 1 when not sound, 5 "
                      "when it cannot be opened",
                      "FOLDER [--json]", {"/media/backup", "/media/backup/NetworkInformation.mdb --json"});
        addFolder(c, "a folder holding a copy")->required();
        addOutput(c, false);
        commands.back().run = [&] { return CmdCheck(folder, output()); };
    }
    {
        auto* c = add("recover",
                      "Set the journal and WAL beside DIR's share database aside under dated names (never deleted), "
                      "once check has named one as refused and you have looked at it",
                      "DIR", {"/tmp/project"});
        addDir(c);
        commands.back().run = [&] { return CmdRecover(dir); };
    }
    {
        auto* c = add("upload", "Replace DIR's share database with the copy in FOLDER", "DIR FOLDER [--force]",
                      {"/tmp/project /media/backup"});
        addDir(c);
        addFolder(c, "a folder holding a copy")->required();
        c->add_flag("--force", force, "upload a copy that lacks the share tables all the same");
        commands.back().run = [&] { return CmdUpload(dir, folder, force); };
    }
    {
        auto* c = add("download", "Copy DIR's share database into FOLDER", "DIR FOLDER [--format sqlite|jet3]",
                      {"/tmp/project /media/backup", "/tmp/project /media/backup --format jet3"});
        addDir(c);
        addFolder(c, "the folder to write the copy to")->required();
        c->add_option("--format", copyFormat, "sqlite (a database of ours, the default) or jet3 (a Jet 3.0 file)")
            ->check(CLI::IsMember({"sqlite", "jet3"}));
        commands.back().run = [&] { return CmdDownload(dir, folder, copyFormat); };
    }
    {
        auto* c = add("rebuild", "Rebuild (compact) DIR's share database in place", "DIR", {"/tmp/project"});
        addDir(c);
        commands.back().run = [&] { return CmdRebuild(dir); };
    }
    GraphOptions graph;
    {
        auto* c = add("graph", "Draw the network as Graphviz DOT; -o x.svg or x.png renders it",
                      "DIR [-o FILE] [--network N | --cpu ID] [--full] [--layout ENGINE]",
                      {"/tmp/project -o network.svg", "/tmp/project --network 2 -o network-2.png",
                       "/tmp/project --cpu 17 | dot -Tsvg >cpu-17.svg"});
        addDir(c);
        auto* out =
            c->add_option("-o,--output", file, "write to FILE (.dot, .gv, .svg, .png) instead of standard output");
        auto* net =
            c->add_option("--network", graph.network, "only network N: its units, their CPUs and what they relay")
                ->type_name("N");
        auto* cpu = c->add_option("--cpu", graph.cpu,
                                  "only CPU ID, its units, the CPUs it relays and the unit it is relayed through")
                        ->type_name("ID");
        net->excludes(cpu);
        c->add_flag("--full", graph.full, "draw every CPU even of a large project");
        c->add_option("--layout", graph.layout, "Graphviz layout engine (default: dot, sfdp for large pictures)")
            ->type_name("ENGINE")
            ->check(CLI::IsMember({"dot", "neato", "fdp", "sfdp", "circo", "twopi"}));
        c->footer(Wrapped("A project of more than " + std::to_string(kGraphDetailLimit) +
                          " CPUs is drawn as a summary, one node per network with its counts of CPUs and units "
                          "and the relays between networks; --network and --cpu draw the detail, --full all of "
                          "it. While a render takes longer than a second, its progress is shown on standard error "
                          "when that is a terminal.") +
                  c->get_footer());
        commands.back().run = [&, out] { return CmdGraph(dir, Given(out, file), graph); };
    }
    {
        auto* c = add("demo", "Build a sample project, print the topology answers and draw the picture", "[DIR]",
                      {"", "/tmp/demo"});
        auto* d = c->add_option("DIR", dir, "where to build it (default: a new temporary folder)");
        commands.back().run = [&, d] { return CmdDemo(Given(d, dir)); };
    }
    // The common part of the help, once: in `netdb --help` only.
    app.footer(kFooter);

    const Command* active = nullptr;
    const auto usage = [&] {
        std::cerr << (active ? active->usage : std::string("usage: netdb COMMAND ARGS... (netdb --help lists them)"))
                  << '\n'
                  << "Run with --help for more information.\n";
    };
    try {
        if (argc > 1 && argv[1][0] != '-' && std::none_of(commands.begin(), commands.end(), [&](const Command& c) {
                return c.app->get_name() == argv[1];
            }))
            throw UsageError(std::string("unknown command \"") + argv[1] + "\"");
        app.parse(argc, argv);
        for (const Command& c : commands)
            if (c.app->parsed()) active = &c;
        if (!active) throw CLI::RequiredError("a command");
        try {
            // The library takes a share database's path in 300 bytes with its
            // NUL, as Jet does: a longer one names no file at all.
            for (const std::string& given : {dir, folder}) {
                const std::string path = given.empty() ? std::string() : DatabasePath(FolderOf(given));
                if (path.size() > kLongestPath)
                    throw FileError(path, "the name is too long: " + std::to_string(path.size()) +
                                              " characters, where Jet's limit is " + std::to_string(kLongestPath));
            }
            try {
                return active->run();
            } catch (const StatusError& e) {
                // A permission status names neither file nor cause: find them.
                if ((e.status() != kStatusCannotOpen && e.status() != kStatusReadOnly) || !e.detail().empty()) throw;
                const std::string name = active->app->get_name();
                const std::vector<std::string> reads =
                    name == "check" || name == "upload" ? std::vector{folder} : std::vector{dir};
                const std::string writes = name == "download" ? folder : name == "check" ? std::string() : dir;
                throw StatusError(e.operation(), e.status(), AccessCause(reads, writes));
            }
        } catch (const UsageError&) {
            throw;
        } catch (...) {
            return ReportFailure(active->hasDir ? DatabasePath(dir) : std::string());
        }
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);
        for (const Command& c : commands)
            if (c.app->parsed()) active = &c;
        std::cerr << "netdb: " << e.what() << '\n';
        usage();
        return 2;
    } catch (const UsageError& e) {
        std::cerr << "netdb: " << e.what() << '\n';
        usage();
        return 2;
    }
}

}  // namespace

// True when everything written to standard output reached it. A command
// whose output was lost (a full disk, a closed pipe) has failed, even when the
// library did its part: its caller must not take the output as given.
bool OutputWritten() {
    std::cout.flush();
    const bool written = !std::cout.fail() && std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
    if (!written) std::cerr << "netdb: cannot write standard output\n";
    return written;
}

int main(int argc, char** argv) {
    try {
        const int code = Run(argc, argv);
        return OutputWritten() ? code : 1;
    } catch (...) {
        return ReportFailure({});
    }
}
