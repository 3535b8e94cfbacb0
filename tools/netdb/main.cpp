// netdb: the share database from the shell.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <VarnelHost/CException.h>

#include "Commands.h"
#include "Records.h"

namespace netdb {

Library& TheLibrary() {
    static Library library;
    return library;
}

}  // namespace netdb

namespace {

using namespace netdb;

constexpr const char* kFooter = R"(
DIR is the network-information folder that holds NetworkInformation.mdb.
The tool reaches the library only as a host does: it loads _VarnelNetDB.so
(from $VARNEL_NETDB_LIBRARY when set, else beside the executable, the
installed library folder, the build tree), binds a manager to DIR and calls
the handler's operations.

Tables: Station, Unit, Drive, File, Cnct, Host, ID Master (letter case and
spaces ignored). "Overlap" has no record type in the host interface, so it is
neither shown, exported, imported nor cleared by this tool.

Exit status: 0 done; 1 a failing status (the operation, the status and its
message are printed) or a failing answer (check); 2 bad usage.)";

struct Command {
    CLI::App* app;
    std::string usage;
    std::function<int()> run;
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
    app.footer(kFooter);
    app.get_formatter()->column_width(28);

    std::vector<Command> commands;
    const auto add = [&](const char* name, const char* description, const char* usage) {
        CLI::App* sub = app.add_subcommand(name, description);
        commands.push_back({sub, std::string("usage: netdb ") + name + " " + usage, {}});
        return sub;
    };

    std::string dir, table, file, folder, kind, query, what;
    std::int32_t id = 0, key = 0, value = 0, number = 0;
    bool csv = false, json = false, passwordStdin = false;
    FilterOptions showFilter, clearFilter;

    const auto addDir = [&](CLI::App* sub) { sub->add_option("DIR", dir, "network-information folder")->required(); };

    {
        auto* c = add("create", "Make a new, empty share database in DIR", "DIR");
        addDir(c);
        commands.back().run = [&] { return CmdCreate(dir); };
    }
    {
        auto* c = add("tables", "List the tables with their row counts and columns (type, size)", "DIR");
        addDir(c);
        commands.back().run = [&] { return CmdTables(dir); };
    }
    {
        auto* c = add("show", "Show a table's rows as an aligned table, CSV or JSON",
                      "DIR TABLE [--cpu ID | --unit ID | --drive ID] [--csv | --json]");
        addDir(c);
        c->add_option("TABLE", table, "Station, Unit, Drive, File, Cnct, Host or ID Master")->required();
        showFilter.add(c);
        auto* csvOpt = c->add_flag("--csv", csv, "comma-separated values, a header line first");
        auto* jsonOpt = c->add_flag("--json", json, "a JSON array of objects keyed by field name");
        csvOpt->excludes(jsonOpt);
        commands.back().run = [&] {
            return CmdShow(dir, table, showFilter.get(), csv ? ShowFormat::Csv : json ? ShowFormat::Json : ShowFormat::Text);
        };
    }
    {
        auto* c = add("export", "Write the whole project as JSON (one array per table) to FILE or standard output",
                      "DIR [FILE]");
        addDir(c);
        c->add_option("FILE", file, "output file; '-' or none for standard output");
        c->footer(Wrapped(
            "Whole tables are read through the services: Station, Unit and Drive by the identifiers GetAllID "
            "lists, File rows of the listed drives, Cnct rows of the listed stations, the host station and the "
            "identifier counters. Overlap is left out."));
        commands.back().run = [&] { return CmdExport(dir, file); };
    }
    {
        auto* c = add("import", "Load a project from a JSON file made by export", "DIR FILE");
        addDir(c);
        c->add_option("FILE", file, "input file; '-' for standard input")->required();
        c->footer(Wrapped(
            "Every value is checked first (field names, integer type and 32/16-bit range, Boolean 0/1, text "
            "width); the first bad one is reported by table, row and field and nothing is written. Rows are "
            "appended to those already in DIR, as the library's writes always add rows; the host station and "
            "the identifier counters are set from the file. A database is created when DIR has none."));
        commands.back().run = [&] { return CmdImport(dir, file); };
    }
    {
        auto* c = add("host", "Print the host station's CPU ID; with CPU, change it first", "DIR [CPU]");
        addDir(c);
        auto* cpu = c->add_option("CPU", id, "the new host station");
        commands.back().run = [&, cpu] { return CmdHost(dir, Given(cpu, id)); };
    }
    {
        auto* c = add("newid", "Print the next identifier of a kind; with N, reserve N and print the first",
                      "DIR cpu|unit|drive [N]");
        addDir(c);
        c->add_option("KIND", kind, "cpu, unit or drive")->required()->check(CLI::IsMember({"cpu", "unit", "drive"}));
        auto* n = c->add_option("N", number, "how many identifiers to reserve (1 or more)");
        commands.back().run = [&, n] { return CmdNewId(dir, kind, Given(n, number)); };
    }
    {
        auto* c = add("clear", "Remove a table's rows, or those of one identifier",
                      "DIR TABLE [--cpu ID | --unit ID | --drive ID] [--password-stdin]");
        addDir(c);
        c->add_option("TABLE", table, "Station, Unit, Drive, File, Cnct, Host or ID Master")->required();
        clearFilter.add(c);
        c->add_flag("--password-stdin", passwordStdin,
                    "read the guarded table's password (ID Master) from the first line of standard input");
        c->footer(Wrapped("Host and ID Master are refilled with their defaults. The password is never taken "
                          "from an argument and never echoed."));
        commands.back().run = [&] { return CmdClear(dir, table, clearFilter.get(), passwordStdin); };
    }
    {
        auto* c = add("set", "Bulk update: Limit or All Station Number of units, Relay UNIT ID of stations",
                      "DIR limit|total|relay KEY VALUE");
        addDir(c);
        c->add_option("FIELD", what, "limit, total (units, by UNIT ID) or relay (stations, by CPU ID)")
            ->required()
            ->check(CLI::IsMember({"limit", "total", "relay"}));
        c->add_option("KEY", key, "UNIT ID or CPU ID; -1 for every row")->required();
        c->add_option("VALUE", value, "the value to store")->required();
        commands.back().run = [&] { return CmdSet(dir, what, key, value); };
    }
    {
        auto* c = add("relay", "List the CPUs reached through a unit (their Relay UNIT ID)", "DIR UNIT");
        addDir(c);
        c->add_option("UNIT", id, "UNIT ID")->required();
        commands.back().run = [&] { return CmdRelay(dir, id); };
    }
    {
        auto* c = add("clones", "List the clones of a CPU (same type, matching unit configuration)", "DIR CPU");
        addDir(c);
        c->add_option("CPU", id, "CPU ID")->required();
        commands.back().run = [&] { return CmdClones(dir, id); };
    }
    for (const bool ccLink : {true, false}) {
        auto* c = add(ccLink ? "cclink" : "zenring",
                      ccLink ? "CC-Link questions: a CPU's units, a network's total, the stations behind a unit"
                             : "Zenring questions: a CPU's units, a network's total, the stations of a network",
                      "DIR units CPU | total UNIT | stations UNIT");
        addDir(c);
        c->add_option("QUESTION", query, "units, total or stations")
            ->required()
            ->check(CLI::IsMember({"units", "total", "stations"}));
        c->add_option("ID", id, "CPU ID for units, UNIT ID for total and stations")->required();
        commands.back().run = [&, ccLink] { return CmdNetwork(dir, ccLink, query, id); };
    }
    {
        auto* c = add("exists", "Say whether DIR (or FOLDER) holds the share database", "DIR [FOLDER]");
        addDir(c);
        auto* f = c->add_option("FOLDER", folder, "a folder holding a copy");
        commands.back().run = [&, f] { return CmdExists(dir, Given(f, folder)); };
    }
    {
        auto* c = add("check", "Test whether the copy in FOLDER opens and answers a query", "FOLDER");
        c->add_option("FOLDER", folder, "a folder holding a copy")->required();
        commands.back().run = [&] { return CmdCheck(folder); };
    }
    {
        auto* c = add("upload", "Replace DIR's share database with the copy in FOLDER", "DIR FOLDER");
        addDir(c);
        c->add_option("FOLDER", folder, "a folder holding a copy")->required();
        commands.back().run = [&] { return CmdUpload(dir, folder); };
    }
    {
        auto* c = add("download", "Copy DIR's share database into FOLDER", "DIR FOLDER");
        addDir(c);
        c->add_option("FOLDER", folder, "the folder to write the copy to")->required();
        commands.back().run = [&] { return CmdDownload(dir, folder); };
    }
    {
        auto* c = add("rebuild", "Rebuild (compact) DIR's share database in place", "DIR");
        addDir(c);
        commands.back().run = [&] { return CmdRebuild(dir); };
    }
    {
        auto* c = add("graph", "Draw the network as Graphviz DOT; -o x.svg or x.png renders it with dot",
                      "DIR [-o FILE]");
        addDir(c);
        auto* out = c->add_option("-o,--output", file, "write to FILE (.dot, .gv, .svg, .png) instead of standard output");
        commands.back().run = [&, out] { return CmdGraph(dir, Given(out, file)); };
    }
    {
        auto* c = add("demo", "Build a sample project, print the topology answers and draw the picture", "[DIR]");
        auto* d = c->add_option("DIR", dir, "where to build it (default: a new temporary folder)");
        commands.back().run = [&, d] { return CmdDemo(Given(d, dir)); };
    }

    const Command* active = nullptr;
    const auto usage = [&] {
        std::cerr << (active ? active->usage : std::string("usage: netdb COMMAND ARGS... (netdb --help lists them)"))
                  << '\n'
                  << "Run with --help for more information.\n";
    };
    try {
        if (argc > 1 && argv[1][0] != '-' &&
            std::none_of(commands.begin(), commands.end(), [&](const Command& c) { return c.app->get_name() == argv[1]; }))
            throw UsageError(std::string("unknown command \"") + argv[1] + "\"");
        app.parse(argc, argv);
        for (const Command& c : commands)
            if (c.app->parsed()) active = &c;
        if (!active) throw CLI::RequiredError("a command");
        return active->run();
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
    } catch (const StatusError& e) {
        // Status 1 covers several causes: the command's own detail names it.
        std::cerr << "netdb: " << e.operation() << " failed with status " << e.status() << ": ";
        if (e.status() == 1 && !e.detail().empty())
            std::cerr << e.detail();
        else
            std::cerr << StatusMessage(e.status()) << (e.detail().empty() ? "" : " (" + e.detail() + ")");
        std::cerr << '\n';
        return 1;
    } catch (const ToolError& e) {
        std::cerr << "netdb: " << e.what() << '\n';
        return 1;
    } catch (CFileException* e) {
        // The rebuild's rename reports its failure as the host's file error.
        std::cerr << "netdb: file error (cause " << e->m_cause << ") on " << e->m_strFileName.GetString() << '\n';
        e->Delete();
        return 1;
    } catch (const CFileException& e) {
        std::cerr << "netdb: file error (cause " << e.m_cause << ") on " << e.m_strFileName.GetString() << '\n';
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "netdb: " << e.what() << '\n';
        return 1;
    }
}
