// netdb: the share database from the shell.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "AccessCause.h"
#include "Commands.h"
#include "Completion.h"
#include "ExitCodes.h"
#include "Graph.h"
#include "Manual.h"
#include "Messages.h"
#include "Records.h"
#include "Version.h"

namespace netdb {

// The one Library of the process, built by the first call and shared by later ones; a
// function-local static is initialised once even when threads race to it. Callers get a reference
// and must not delete it.
Library& TheLibrary() {
    static Library library;
    return library;
}

namespace {
// Starts false, and nothing sets it back to false, so one commit marks the whole run. The unnamed
// namespace leaves NoteCommitted and Committed as the sole ways in from other source files.
bool g_committed = false;
}  // namespace

// To be called once a change is really stored: OutputWritten and main take the flag as proof that
// repeating the command would apply the change a second time.
void NoteCommitted() {
    g_committed = true;
}

// Read at the end of main, after the command has finished, to choose the message and the exit
// status when standard output was lost.
bool Committed() {
    return g_committed;
}

}  // namespace netdb

namespace {

using namespace netdb;

// Used twice: as the start of the main help's footer and as text handed to AddManFlag. The raw
// string is printed as it stands, so its line breaks are the ones a reader sees and new text has
// to be wrapped by hand.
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
answer is a table also take --jsonl (one JSON object a line), --csv (lines
end in LF; --crlf for CRLF, --delimiter C for another separator, --no-header
to leave the header line out) and --columns A,B (those columns, in that
order). Under --json a failure prints a JSON object {"error", "exit",
"message"} on standard output, and its message on standard error.

Every command takes --timeout MS: how long to wait for a database that
another program holds locked (default: $VARNEL_DAO_BUSY_TIMEOUT_MS, else 5000).
)";

// One entry a line: the path, a tab, then its description. The tab and the closing newline are the
// separators, so neither may occur inside an entry. NETDB_PLUGIN_RELATIVE is joined by literal
// concatenation and therefore has to be a macro that expands to a string literal.
constexpr const char* kFiles =
    "DIR/NetworkInformation.mdb\tThe share database of a network-information folder, an SQLite 3 file.\n"
    "DIR/NetworkInformation.mdb-journal\tThe journal of a write in progress, or of one interrupted (rolled back "
    "at the next open).\n"
    "BINDIR/" NETDB_PLUGIN_RELATIVE
    "\tThe plug-in, relative to the folder of the netdb executable; else _VarnelNetDB.so beside the "
    "executable; else the file that VARNEL_NETDB_LIBRARY names.\n";

// Comes last in the main help, after the exit statuses. It has no closing newline, unlike the
// per-command footers that Cli::Add builds.
constexpr const char* kExamples = R"(
Examples:

  netdb demo /tmp/demo

  netdb show /tmp/demo Unit --cpu 1

  netdb show /tmp/demo/NetworkInformation.mdb Station --csv

  netdb export /tmp/demo backup.json

  netdb import --upsert /tmp/demo backup.json

  netdb lint /tmp/demo)";

// What is kept for each subcommand beside CLI11's own data. `app` is not owned here (the main App
// owns it), `run` stays empty until the Add... method that registers the command assigns it, and
// `hasDir` is set by AddDir, which lets FailureSubject know that m_a.dir names the database.
struct Command {
    CLI::App* app;
    std::string usage;
    std::function<int()> run;
    bool hasDir = false;
};

// --cpu / --unit / --drive, at most one of them.
struct FilterOptions {
    // The numbers alone cannot tell a given 0 from an option left out; get() asks the option
    // pointers below for that.
    std::int32_t cpu = 0, unit = 0, drive = 0;
    // Null until add() has run, and owned by the App they were added to. One FilterOptions serves
    // one command: a second add() would overwrite the pointers, and get() would then ask the wrong
    // command's options.
    CLI::Option* cpuOpt = nullptr;
    CLI::Option* unitOpt = nullptr;
    CLI::Option* driveOpt = nullptr;

    void add(CLI::App* app) {
        cpuOpt = app->add_option("--cpu", cpu, "only the rows whose CPU ID is ID")->type_name("ID");
        unitOpt = app->add_option("--unit", unit, "only the rows whose UNIT ID is ID")->type_name("ID");
        driveOpt = app->add_option("--drive", drive, "only the rows whose DRIVE ID is ID")->type_name("ID");
        // An exclusion in CLI11 works in both directions, so three calls cover the three pairs:
        // cpu with unit, cpu with drive, unit with drive.
        cpuOpt->excludes(unitOpt)->excludes(driveOpt);
        unitOpt->excludes(driveOpt);
    }
    // Turns the parsed options into a filter, and needs add() and the parse to have come first.
    // With `--unit 3` the cpu test fails and the result is {kIDKindUnit, 3}; with none given it is
    // a default Filter. The order of the tests does not matter, because add() lets at most one
    // option through.
    Filter get() const {
        if (cpuOpt->count()) return {kIDKindCpu, cpu};
        if (unitOpt->count()) return {kIDKindUnit, unit};
        if (driveOpt->count()) return {kIDKindDrive, drive};
        return {};
    }
};

// Footers are wrapped here: the help formatter prints them as they are.
std::string Wrapped(const std::string& text, std::size_t width = 78) {
    // The result opens with a newline and closes with one, so a command's footer can be appended
    // directly and its own leading newline gives the blank line between them.
    std::string out = "\n";
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        // Spaces are the only break points. A newline inside `text` would be counted as an
        // ordinary character and throw the width off, so callers pass one unbroken paragraph.
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        // The 1 is the space before the word. At width 78 a line of 70 characters still takes a
        // word of 7 (70 + 1 + 7 = 78), while one of 8 starts a new line. The test for an empty
        // line keeps a word longer than the width from producing a blank line first: it is set on
        // its own line, unsplit.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        // Steps over the space. After the last word this is one past the end of the text, which
        // ends the loop; the words still held in `line` are added by the return.
        start = end + 1;
    }
    return out + line + "\n";
}

// Separates an option left out from one given its default value: `host DIR 0` yields 0, a change
// to CPU 0, while `host DIR` yields nullopt, a plain question. Call it after parsing, since the
// count is zero until then.
template <typename T>
std::optional<T> Given(const CLI::Option* option, const T& value) {
    return option->count() ? std::optional<T>(value) : std::nullopt;
}

// Every value the command line can give, one member per option.
struct Args {
    // Several commands bind the same member: `id` is a UNIT ID for relay and a CPU ID for clones.
    // This works because one run parses a single subcommand; a command that needs two such values
    // at once needs two members.
    std::string dir, table, file, folder, kind, query, what;
    std::string copyFormat = "sqlite";
    std::int32_t id = 0, key = 0, value = 0, number = 0;
    bool csv = false, json = false, jsonl = false, crlf = false, noHeader = false;
    std::string delimiter = ",";
    std::vector<std::string> columns;
    bool passwordStdin = false, replace = false, upsert = false, ignoreExisting = false, dryRun = false;
    bool force = false;
    // -1 means not given, as 0 is a valid timeout. ApplyEngineSettings relies on the difference.
    int timeoutMs = -1;
    // 0 means not given; the option's range starts at 1, so the two cannot be confused.
    int jetCodePage = 0;
    // Two sets rather than one, because show and clear each register their own --cpu, --unit and
    // --drive, and a FilterOptions remembers the options of one command.
    FilterOptions showFilter, clearFilter;
    GraphOptions graph;
    CLI::Option* idOpt = nullptr;

    // Gathers the output flags into the form the printing functions take. It has to be called when
    // the command runs; at registration the members still hold their defaults.
    Output output() const {
        Output o;
        // AddOutput makes the three flags exclude one another, so the order of these tests decides
        // nothing on a parsed command line. A command without table output registers just --json
        // and ends up with Text or Json.
        o.format = csv ? Format::Csv : jsonl ? Format::Jsonl : json ? Format::Json : Format::Text;
        o.crlf = crlf;
        o.header = !noHeader;
        // Accepts the word tab and the two characters backslash and t, as a shell passes them on
        // unchanged. Taking the first character otherwise relies on DelimiterArgument having
        // admitted nothing but one-character strings.
        o.delimiter = delimiter == "tab" || delimiter == "\\t" ? '\t' : delimiter[0];
        o.columns = columns;
        return o;
    }
    // The three flags exclude one another in AddImport. With none of them the mode is Refuse, so
    // an import does not overwrite or skip stored rows unless told to.
    ImportMode importMode() const {
        if (replace) return ImportMode::Replace;
        if (upsert) return ImportMode::Upsert;
        if (ignoreExisting) return ImportMode::IgnoreExisting;
        return ImportMode::Refuse;
    }
};

// The path of the database file stands for its folder.
std::string FolderArgument(const std::string& arg) {
    try {
        return FolderOf(arg);
    } catch (const UsageError& e) {
        // CLI11 treats its own ValidationError as a bad argument, so the failure leaves the parse
        // as a ParseError and Run answers it with the command's usage line.
        throw CLI::ValidationError(e.what());
    }
}

// A CLI11 check: an empty result accepts the value, any other is the error message. `;` and `tab`
// pass; `ab` and an empty argument are refused. Args::output must understand the same spellings.
std::string DelimiterArgument(const std::string& arg) {
    if (arg == "tab" || arg == "\\t" || arg.size() == 1) return {};
    return "a delimiter is one character, or tab";
}

// The command table: every command with its options, as parsing, --help,
// the man page and the completion see it.
class Cli {
public:
    Cli();
    int Run(int argc, char** argv);

private:
    CLI::App* Add(const char* name, const char* description, const char* usage,
                  std::initializer_list<const char*> examples);
    void AddDir(CLI::App* sub);
    CLI::Option* AddFolder(CLI::App* sub, const char* help);
    void AddOutput(CLI::App* sub, bool table);
    void AddRecordCommands();
    void AddImport();
    void AddChangeCommands();
    void AddTopologyCommands();
    void AddFileCommands();
    void AddGraphAndDemo();
    const Command* Active() const;
    int RunActive();
    void ApplyEngineSettings() const;
    void RefuseLongPaths() const;
    int RunNamingAccessCause(const Command& active) const;
    std::string FailureSubject(const Command& active) const;
    int Usage(const std::string& message);

    // Owns the subcommands and options that the Command entries and the lambdas point to, so those
    // pointers hold as long as the Cli does.
    CLI::App m_app{"netdb: look into and change a share database (NetworkInformation.mdb)", "netdb"};
    // In the order of registration. AddDir and the code that sets `run` address the last entry, so
    // a command has to be finished before the next one is added. Nothing is added after the
    // constructor, which keeps the pointer from Active() valid.
    std::vector<Command> m_commands;
    // CLI11 writes parsed values straight into these members and the commands' lambdas read them
    // through `this`, so the Cli has to stay where it was constructed.
    Args m_a;
    // Whether --json or --jsonl stands anywhere on the raw command line. It serves failures that
    // come before or during parsing, when m_a.json may not be set yet.
    bool m_jsonAsked = false;
};

Cli::Cli() {
    // Exactly one subcommand must be given. The sharing of Args members between commands rests on
    // this.
    m_app.require_subcommand(1);
    m_app.get_formatter()->column_width(28);
    AddVersionFlag(m_app);
    AddCompletionFlag(m_app);
    AddRecordCommands();
    AddImport();
    AddChangeCommands();
    AddTopologyCommands();
    AddFileCommands();
    AddGraphAndDemo();
    // The common part of the help, once: in `netdb --help` only.
    m_app.footer(std::string(kFooter) + "\nExit status (the same for every command):\n" + ExitCodeHelp() + kExamples);
    AddManFlag(m_app, kFooter, kFiles);
}

// Each command's help ends with its examples (one per line, a blank line
// between them) and takes --timeout and --jet-codepage.
CLI::App* Cli::Add(const char* name, const char* description, const char* usage,
                   std::initializer_list<const char*> examples) {
    // Must come first for a command: it creates the subcommand and the m_commands entry that
    // AddDir and the assignment of `run` then work on.
    CLI::App* sub = m_app.add_subcommand(name, description);
    std::string footer = "\nExamples:\n";
    // Examples are written without the program and command name, which are put in front here: for
    // show, `/tmp/project Unit --cpu 1` becomes `netdb show /tmp/project Unit --cpu 1`. An empty
    // example gives the bare command with no trailing space.
    for (const char* example : examples)
        footer += std::string("\n  netdb ") + name + (*example ? " " : "") + example + "\n";
    sub->footer(footer);
    // Every command binds the same member, and the one that is parsed fills it. The range, up to
    // ten minutes, is checked while parsing, so a bad number ends as a usage error before a
    // database is touched.
    sub->add_option("--timeout", m_a.timeoutMs,
                    "wait up to MS milliseconds for a database another program holds locked")
        ->type_name("MS")
        ->check(CLI::Range(0, 600000));
    sub->add_option("--jet-codepage", m_a.jetCodePage,
                    "read the text of a Jet 3.0 file in code page CP (such as 1251) where the file's own is wrong")
        ->type_name("CP")
        ->check(CLI::Range(1, 65535));
    // `run` is left empty here and hasDir false. A command that never had its `run` assigned would
    // throw std::bad_function_call when started.
    m_commands.push_back({sub, std::string("usage: netdb ") + name + " " + usage, {}});
    return sub;
}

// Call it right after Add and before other positionals: CLI11 fills positionals in the order they
// were added, and DIR comes first on the command line. The transform replaces the argument by its
// folder, so commands see a folder whichever form was typed.
void Cli::AddDir(CLI::App* sub) {
    sub->add_option("DIR", m_a.dir, "network-information folder, or its NetworkInformation.mdb")
        ->required()
        ->transform(FolderArgument);
    m_commands.back().hasDir = true;
}

// Returns the option so that the caller decides: exists leaves the folder optional and asks
// through Given, while check, upload and download mark it required.
CLI::Option* Cli::AddFolder(CLI::App* sub, const char* help) {
    return sub->add_option("FOLDER", m_a.folder, help)->transform(FolderArgument);
}

// --json, and where the answer is a table the other forms.
void Cli::AddOutput(CLI::App* sub, bool table) {
    auto* jsonOpt = sub->add_flag("--json", m_a.json, "one JSON document");
    // Commands that answer with one value or one document stop here; the table flags are then
    // unknown to them and refused by the parser.
    if (!table) return;
    auto* jsonlOpt = sub->add_flag("--jsonl", m_a.jsonl, "one JSON object a line (JSON Lines)");
    auto* csvOpt = sub->add_flag("--csv", m_a.csv, "comma-separated values, a header line first");
    // Together with the next statement this covers the three pairs of formats, each exclusion
    // counting in both directions.
    csvOpt->excludes(jsonOpt)->excludes(jsonlOpt);
    jsonOpt->excludes(jsonlOpt);
    // A one-way condition: --crlf without --csv is an error, --csv alone is fine. --delimiter
    // below is tied to --csv in the same way.
    sub->add_flag("--crlf", m_a.crlf, "end CSV lines in CRLF (RFC 4180) instead of LF")->needs(csvOpt);
    sub->add_option("--delimiter", m_a.delimiter, "separate CSV fields by C (one character, or tab)")
        ->type_name("C")
        ->check(DelimiterArgument)
        ->needs(csvOpt);
    // Allowed with CSV and with the default text form, refused with the two JSON forms, where the
    // headers are the keys of the objects.
    sub->add_flag("--no-header", m_a.noHeader, "leave out the header line (CSV) or the header and its rule (text)")
        ->excludes(jsonOpt)
        ->excludes(jsonlOpt);
    // One argument is split at its commas: `--columns 'CPU ID,UNIT ID'` gives two names, in that
    // order. Whether they are columns is settled when the table is printed, as the parser does not
    // know the headers.
    sub->add_option("--columns", m_a.columns, "print only these columns, in this order (names as in the header)")
        ->type_name("A,B")
        ->delimiter(',');
}

// The blocks here and in the methods below follow one pattern: Add, then the positionals in
// command-line order, then the options, then `run`. The lambdas capture `this` and read m_a when
// called, after parsing; a copy of a value taken here would be its default.
void Cli::AddRecordCommands() {
    {
        auto* c = Add("create", "Make a new, empty share database in DIR", "DIR", {"/tmp/project"});
        AddDir(c);
        m_commands.back().run = [this] { return CmdCreate(m_a.dir); };
    }
    {
        auto* c = Add("tables", "List the tables with their row counts and columns (type, size)",
                      "DIR [--json | --jsonl | --csv [--crlf]]", {"/tmp/project", "/tmp/project --json"});
        AddDir(c);
        AddOutput(c, true);
        m_commands.back().run = [this] { return CmdTables(m_a.dir, m_a.output()); };
    }
    {
        auto* c = Add("show", "Show a table's rows as an aligned table, CSV or JSON",
                      "DIR TABLE [--cpu ID | --unit ID | --drive ID] [--json | --jsonl | --csv [--crlf]]",
                      {"/tmp/project Unit --cpu 1", "/tmp/project/NetworkInformation.mdb File --csv",
                       "/tmp/project 'ID Master' --json", "/tmp/project Station --csv --no-header --columns 'CPU ID'"});
        AddDir(c);
        c->add_option("TABLE", m_a.table, "Station, Unit, Drive, File, Cnct, Host or ID Master")->required();
        m_a.showFilter.add(c);
        AddOutput(c, true);
        m_commands.back().run = [this] { return CmdShow(m_a.dir, m_a.table, m_a.showFilter.get(), m_a.output()); };
    }
    {
        auto* c = Add("export",
                      "Write every row of the eight tables as JSON (one array per table) to FILE or standard output",
                      "DIR [FILE]", {"/tmp/project backup.json", "/tmp/project | jq '.Unit | length'"});
        AddDir(c);
        // Both spellings write to m_a.file, so they exclude each other; otherwise one would
        // silently override the other. With neither, CmdExport receives an empty name.
        auto* positional = c->add_option("FILE", m_a.file, "output file; '-' or none for standard output");
        // The same spelling as graph's for where the output goes.
        c->add_option("-o,--output", m_a.file, "the same as FILE")->type_name("FILE")->excludes(positional);
        // footer() replaces the text that Add set. The old footer is fetched and appended, or the
        // examples would vanish from the command's help; the other commands with a longer footer
        // do the same.
        c->footer(Wrapped("The file is read read-only through the library's engine, table by table as the schema "
                          "catalogue lists them, in one consistent view: every row of Station, Unit, Drive, File, "
                          "Cnct, Overlap, Host and ID Master, NULL as null. The host interface cannot reach them "
                          "all (\"Overlap\" has no record type, and it has no \"all rows\" query).") +
                  c->get_footer());
        m_commands.back().run = [this] { return CmdExport(m_a.dir, m_a.file); };
    }
}

void Cli::AddImport() {
    auto* c = Add(
        "import", "Load the rows of a JSON file made by export",
        "[--upsert | --ignore-existing | --replace] [--dry-run] DIR FILE",
        {"/tmp/copy backup.json", "--dry-run --upsert /tmp/project backup.json", "--replace /tmp/project backup.json"});
    AddDir(c);
    c->add_option("FILE", m_a.file, "input file; '-' for standard input")->required();
    auto* upsert =
        c->add_flag("--upsert", m_a.upsert, "replace the stored rows whose identifiers the file gives, whole");
    auto* ignore = c->add_flag("--ignore-existing", m_a.ignoreExisting,
                               "keep the stored rows whose identifiers the file gives, and leave the file's out");
    auto* replace = c->add_flag("--replace", m_a.replace,
                                "replace every row of the tables the file names, instead of adding to them");
    // Three pairs again, so at most one mode is chosen and the order of tests in Args::importMode
    // is harmless. --dry-run is left out of the exclusions and combines with any mode.
    upsert->excludes(ignore)->excludes(replace);
    ignore->excludes(replace);
    c->add_flag("--dry-run", m_a.dryRun, "print what would change, table by table, and write nothing");
    c->footer(Wrapped("Every value is checked first (field names, integer type and 32/16-bit range, Boolean "
                      "0/1, text width; null is NULL, and a field left out is NULL; a table or a key given twice "
                      "is refused with its line); the first bad one is reported by table, row and field and "
                      "nothing is written (exit 3). A row whose identifier is already stored (its CPU ID, UNIT ID "
                      "or DRIVE ID; for File, Cnct and Overlap the identifier of the row they belong to) refuses "
                      "the import, naming the first, unless --upsert or --ignore-existing says what to do. The "
                      "rows are written through the library's engine in one transaction, all or nothing. Host "
                      "and ID Master hold exactly one row: a row the file gives replaces theirs, and must give "
                      "every field; an import that would leave them with none is refused. When DIR has no "
                      "database, the new file is made with its rows beside its final name and moved into place "
                      "whole.") +
              c->get_footer());
    m_commands.back().run = [this] { return CmdImport(m_a.dir, m_a.file, m_a.importMode(), m_a.dryRun); };
}

void Cli::AddChangeCommands() {
    {
        auto* c = Add("host", "Print the host station's CPU ID; with CPU, change it first", "DIR [CPU] [--json]",
                      {"/tmp/project", "/tmp/project 2"});
        AddDir(c);
        // The option pointer is kept for the lambda: Given asks it whether CPU was typed, which
        // decides between printing the host station and changing it.
        auto* cpu = c->add_option("CPU", m_a.id, "the new host station");
        AddOutput(c, false);
        m_commands.back().run = [this, cpu] { return CmdHost(m_a.dir, Given(cpu, m_a.id), m_a.output()); };
    }
    {
        auto* c = Add("newid", "Print the next identifier of a kind; with N, reserve N and print the first",
                      "DIR cpu|unit|drive [N] [--json]", {"/tmp/project unit", "/tmp/project cpu 4"});
        AddDir(c);
        c->add_option("KIND", m_a.kind, "cpu, unit or drive")
            ->required()
            ->check(CLI::IsMember({"cpu", "unit", "drive"}));
        auto* n = c->add_option("N", m_a.number, "how many identifiers to reserve (1 or more)");
        AddOutput(c, false);
        m_commands.back().run = [this, n] { return CmdNewId(m_a.dir, m_a.kind, Given(n, m_a.number), m_a.output()); };
    }
    {
        auto* c = Add("clear", "Remove a table's rows, or those of one identifier",
                      "DIR TABLE [--cpu ID | --unit ID | --drive ID] [--password-stdin]",
                      {"/tmp/project Unit --cpu 4", "/tmp/project 'ID Master' --password-stdin <password.txt"});
        AddDir(c);
        c->add_option("TABLE", m_a.table, "Station, Unit, Drive, File, Cnct, Host or ID Master")->required();
        m_a.clearFilter.add(c);
        // The flag carries no secret itself; it just tells CmdClear to read one. An argument would
        // show in process listings and shell history.
        c->add_flag("--password-stdin", m_a.passwordStdin,
                    "read the guarded table's password (ID Master) from the first line of standard input");
        c->footer(Wrapped("Host and ID Master are refilled with their defaults. The password is never taken "
                          "from an argument and never echoed.") +
                  c->get_footer());
        m_commands.back().run = [this] {
            return CmdClear(m_a.dir, m_a.table, m_a.clearFilter.get(), m_a.passwordStdin);
        };
    }
    {
        auto* c = Add("set", "Bulk update: Limit or All Station Number of units, Relay UNIT ID of stations",
                      "DIR limit|total|relay KEY VALUE", {"/tmp/project limit 10 0", "/tmp/project relay -1 2"});
        AddDir(c);
        // The chosen word decides what KEY means: a UNIT ID for limit and total, a CPU ID for
        // relay. The parser admits these three words and leaves the dispatch to CmdSet.
        c->add_option("FIELD", m_a.what, "limit, total (units, by UNIT ID) or relay (stations, by CPU ID)")
            ->required()
            ->check(CLI::IsMember({"limit", "total", "relay"}));
        c->add_option("KEY", m_a.key, "UNIT ID or CPU ID; -1 for every row")->required();
        c->add_option("VALUE", m_a.value, "the value to store")->required();
        m_commands.back().run = [this] { return CmdSet(m_a.dir, m_a.what, m_a.key, m_a.value); };
    }
}

void Cli::AddTopologyCommands() {
    {
        auto* c = Add("relay", "List the CPUs reached through a unit (their Relay UNIT ID)",
                      "DIR UNIT [--json | --jsonl | --csv [--crlf]]", {"/tmp/project 4", "/tmp/project 4 --json"});
        AddDir(c);
        c->add_option("UNIT", m_a.id, "UNIT ID")->required();
        AddOutput(c, true);
        m_commands.back().run = [this] { return CmdRelay(m_a.dir, m_a.id, m_a.output()); };
    }
    {
        auto* c = Add("clones", "List the clones of a CPU (same type, matching unit configuration)",
                      "DIR CPU [--json | --jsonl | --csv [--crlf]]", {"/tmp/project 5"});
        AddDir(c);
        c->add_option("CPU", m_a.id, "CPU ID")->required();
        AddOutput(c, true);
        m_commands.back().run = [this] { return CmdClones(m_a.dir, m_a.id, m_a.output()); };
    }
    // One pass registers cclink, the other zenring. They differ in their texts and in the word for
    // the whole-project question, and both end in CmdNetwork, so a change to the options here
    // reaches both commands.
    for (const bool ccLink : {true, false}) {
        auto* c =
            Add(ccLink ? "cclink" : "zenring",
                ccLink ? "CC-Link questions: a CPU's units, a network's total, the stations behind a unit, "
                         "the whole project's masters and stations"
                       : "Zenring questions: a CPU's units, a network's total, the stations of a network, "
                         "the whole project's networks and stations",
                ccLink ? "DIR units CPU | total UNIT | stations [UNIT] | masters [--json | --jsonl | --csv]"
                       : "DIR units CPU | total UNIT | stations [UNIT] | networks [--json | --jsonl | --csv]",
                ccLink ? std::initializer_list<const char*>{"/tmp/project units 1", "/tmp/project total 2",
                                                            "/tmp/project stations 2 --json", "/tmp/project masters"}
                       : std::initializer_list<const char*>{"/tmp/project units 1", "/tmp/project total 2",
                                                            "/tmp/project stations", "/tmp/project networks"});
        AddDir(c);
        // Each command accepts its own word alone: `zenring DIR masters` is refused by the check
        // below as a usage error.
        const char* whole = ccLink ? "masters" : "networks";
        c->add_option("QUESTION", m_a.query, std::string("units, total, stations or ") + whole)
            ->required()
            ->check(CLI::IsMember({"units", "total", "stations", whole}));
        // Optional to the parser whatever the question. Left out, it reaches CmdNetwork as
        // nullopt, which for stations asks about every unit.
        auto* id = c->add_option("ID", m_a.id, "CPU ID for units, UNIT ID for total and stations (none: every one)");
        AddOutput(c, true);
        // `ccLink` and `id` are captured by value because they are gone when the loop moves on,
        // long before the command runs.
        m_commands.back().run = [this, ccLink, id] {
            return CmdNetwork(m_a.dir, ccLink, m_a.query, Given(id, m_a.id), m_a.output());
        };
    }
}

void Cli::AddFileCommands() {
    {
        auto* c = Add("exists", "Say whether DIR (or FOLDER) holds the share database; exit 1 for no",
                      "DIR [FOLDER] [--json]", {"/tmp/project && echo present", "/tmp/project /media/backup"});
        AddDir(c);
        auto* f = AddFolder(c, "a folder holding a copy");
        AddOutput(c, false);
        m_commands.back().run = [this, f] { return CmdExists(m_a.dir, Given(f, m_a.folder), m_a.output()); };
    }
    {
        auto* c = Add("check",
                      "Test whether the copy in FOLDER opens undamaged and answers a query; exit 1 when not sound, 5 "
                      "when it cannot be opened",
                      "FOLDER [--json]", {"/media/backup", "/media/backup/NetworkInformation.mdb --json"});
        // check takes a FOLDER and no DIR, so hasDir stays false and m_a.dir empty. FailureSubject
        // and RunNamingAccessCause therefore recognise this command by its name.
        AddFolder(c, "a folder holding a copy")->required();
        AddOutput(c, false);
        m_commands.back().run = [this] { return CmdCheck(m_a.folder, m_a.output()); };
    }
    {
        auto* c = Add("recover",
                      "Set the journal and WAL beside DIR's share database aside under dated names (never deleted), "
                      "once check has named one as refused and you have looked at it",
                      "DIR", {"/tmp/project"});
        AddDir(c);
        m_commands.back().run = [this] { return CmdRecover(m_a.dir); };
    }
    {
        auto* c = Add("upload", "Replace DIR's share database with the copy in FOLDER", "DIR FOLDER [--force]",
                      {"/tmp/project /media/backup"});
        AddDir(c);
        AddFolder(c, "a folder holding a copy")->required();
        c->add_flag("--force", m_a.force, "upload a copy that lacks the share tables all the same");
        m_commands.back().run = [this] { return CmdUpload(m_a.dir, m_a.folder, m_a.force); };
    }
    {
        auto* c = Add("download", "Copy DIR's share database into FOLDER", "DIR FOLDER [--format sqlite|jet3]",
                      {"/tmp/project /media/backup", "/tmp/project /media/backup --format jet3"});
        AddDir(c);
        AddFolder(c, "the folder to write the copy to")->required();
        // The default comes from Args::copyFormat, not from the option, so a change of default has
        // to be made there and in this help text.
        c->add_option("--format", m_a.copyFormat, "sqlite (a database of ours, the default) or jet3 (a Jet 3.0 file)")
            ->check(CLI::IsMember({"sqlite", "jet3"}));
        m_commands.back().run = [this] { return CmdDownload(m_a.dir, m_a.folder, m_a.copyFormat); };
    }
    {
        auto* c = Add("rebuild", "Rebuild (compact) DIR's share database in place", "DIR", {"/tmp/project"});
        AddDir(c);
        m_commands.back().run = [this] { return CmdRebuild(m_a.dir); };
    }
    {
        auto* c = Add("lint",
                      "Look for what a sound file may still get wrong: repeated identifiers, dangling "
                      "references, relay loops, counters behind the identifiers in use",
                      "DIR [--json]", {"/tmp/project", "/tmp/project --json | jq '.findings | length'"});
        AddDir(c);
        AddOutput(c, false);
        m_commands.back().run = [this] { return CmdLint(m_a.dir, m_a.output()); };
    }
}

void Cli::AddGraphAndDemo() {
    {
        auto* c = Add("graph", "Draw the network as Graphviz DOT; -o x.svg or x.png renders it, -o x.html makes a page",
                      "DIR [-o FILE] [--network N | --cpu ID] [--full] [--layout ENGINE]",
                      {"/tmp/project -o network.html", "/tmp/project -o network.svg",
                       "/tmp/project --network 2 -o network-2.png", "/tmp/project --cpu 17 | dot -Tsvg >cpu-17.svg"});
        AddDir(c);
        // Shares m_a.file with export and import. Passed through Given, so that no -o at all
        // reaches CmdGraph as nullopt, meaning standard output.
        auto* out = c->add_option("-o,--output", m_a.file,
                                  "write to FILE (.dot, .gv, .svg, .png, .html) instead of standard output");
        auto* net =
            c->add_option("--network", m_a.graph.network, "only network N: its units, their CPUs and what they relay")
                ->type_name("N");
        auto* cpu = c->add_option("--cpu", m_a.graph.cpu,
                                  "only CPU ID, its units, the CPUs it relays and the unit it is relayed through")
                        ->type_name("ID");
        net->excludes(cpu);
        c->add_flag("--full", m_a.graph.full, "draw every CPU even of a large project");
        c->add_option("--layout", m_a.graph.layout, "Graphviz layout engine (default: dot, sfdp for large pictures)")
            ->type_name("ENGINE")
            ->check(CLI::IsMember({"dot", "neato", "fdp", "sfdp", "circo", "twopi"}));
        // The limit is taken from the constant, so the help keeps up when kGraphDetailLimit
        // changes.
        c->footer(Wrapped("A project of more than " + std::to_string(kGraphDetailLimit) +
                          " CPUs is drawn as a summary, one node per network with the library's station counts "
                          "and the relays between networks; --network and --cpu draw the detail, --full all of "
                          "it. While a render takes longer than a second, its progress is shown on standard error "
                          "when that is a terminal.") +
                  c->get_footer());
        m_commands.back().run = [this, out] { return CmdGraph(m_a.dir, Given(out, m_a.file), m_a.graph); };
    }
    {
        auto* c = Add("demo", "Build a sample project, print the topology answers and draw the picture", "[DIR]",
                      {"", "/tmp/demo"});
        // Added by hand instead of through AddDir, since here DIR is optional. It thus skips the
        // FolderArgument transform, and hasDir stays false, so a failure of demo is reported
        // without a file name.
        auto* d = c->add_option("DIR", m_a.dir, "where to build it (default: a new temporary folder)");
        m_commands.back().run = [this, d] { return CmdDemo(Given(d, m_a.dir)); };
    }
}

// The subcommand the parser entered, or null when it reached none. A command counts as parsed even
// if a later argument of it was bad, which lets Usage show that command's own usage line.
const Command* Cli::Active() const {
    for (const Command& c : m_commands)
        if (c.app->parsed()) return &c;
    return nullptr;
}

// The common end of command-line errors: the message goes through ReportMessage, as JSON too if
// that was asked for, then the usage hint goes to standard error, so that standard output holds no
// stray text for a program reading it.
int Cli::Usage(const std::string& message) {
    const Command* active = Active();
    ReportMessage(message, kExitUsage, m_jsonAsked);
    std::cerr << (active ? active->usage : std::string("usage: netdb COMMAND ARGS... (netdb --help lists them)"))
              << '\n'
              << "Run with --help for more information.\n";
    return kExitUsage;
}

// The engine reads both settings at each open.
void Cli::ApplyEngineSettings() const {
    // Has to run before the command opens a database. The last argument of setenv lets the option
    // override a value inherited from the environment; without the option that value is left
    // alone. 0 is passed on, as only -1 means not given.
    if (m_a.timeoutMs >= 0) ::setenv("VARNEL_DAO_BUSY_TIMEOUT_MS", std::to_string(m_a.timeoutMs).c_str(), 1);
    if (m_a.jetCodePage > 0) ::setenv("VARNEL_DAO_JET_CODEPAGE", std::to_string(m_a.jetCodePage).c_str(), 1);
}

// The library takes a share database's path in 300 bytes with its NUL, as
// Jet does: a longer one names no file at all.
void Cli::RefuseLongPaths() const {
    // Measures the path of the database file rather than the argument, since the file name adds to
    // the length. An argument not given yields an empty path and passes; a path of exactly
    // kLongestPath characters passes too.
    for (const std::string& given : {m_a.dir, m_a.folder}) {
        const std::string path = given.empty() ? std::string() : DatabasePath(FolderOf(given));
        if (path.size() > kLongestPath)
            throw FileError(path, "the name is too long: " + std::to_string(path.size()) +
                                      " characters, where Jet's limit is " + std::to_string(kLongestPath));
    }
}

// Runs the command; a permission status names neither file nor cause, so
// they are found and added.
int Cli::RunNamingAccessCause(const Command& active) const {
    try {
        return active.run();
    } catch (const StatusError& e) {
        // Other statuses, and errors that already carry a detail, go on unchanged; the bare
        // `throw` keeps the original exception and its type.
        if ((e.status() != kStatusCannotOpen && e.status() != kStatusReadOnly) || !e.detail().empty()) throw;
        const std::string name = active.app->get_name();
        // The folders the command reads, then the one it writes. For upload it reads FOLDER and
        // writes DIR, for download the reverse; check reads FOLDER and writes nothing; the rest
        // read and write DIR. The choice goes by command name, so renaming a command or adding one
        // with a FOLDER means changing these lines.
        const std::vector<std::string> reads =
            name == "check" || name == "upload" ? std::vector{m_a.folder} : std::vector{m_a.dir};
        const std::string writes = name == "download" ? m_a.folder : name == "check" ? std::string() : m_a.dir;
        // The operation and status are carried over, so the error differs from the first one just
        // by the cause added as its detail.
        throw StatusError(e.operation(), e.status(), AccessCause(reads, writes));
    }
}

// The file a failure of the command is about; empty when none.
std::string Cli::FailureSubject(const Command& active) const {
    // m_a.dir is already a folder here, made so by the transform in AddDir, and DatabasePath turns
    // it into the file's name.
    if (active.hasDir) return DatabasePath(m_a.dir);
    if (active.app->get_name() == "check") return DatabasePath(m_a.folder);
    return {};
}

// The parsed command, its failures turned into a message and an exit status.
int Cli::RunActive() {
    const Command* active = Active();
    // A second guard, as the parser itself insists on a subcommand. It is thrown outside the try
    // below, so Run catches it as a ParseError and answers with the general usage.
    if (!active) throw CLI::RequiredError("a command");
    ApplyEngineSettings();
    try {
        // Before the command, so that an overlong path is reported as such instead of reaching the
        // library. It stands inside the try, as its FileError is to be reported like the command's
        // own failures.
        RefuseLongPaths();
        return RunNamingAccessCause(*active);
    } catch (const UsageError&) {
        // Passed on to Run, which adds the usage line. This handler has to stand before the
        // general one, which would otherwise take the error.
        throw;
    } catch (...) {
        // ReportFailure is given no exception, so it is called inside the handler, where the
        // current one can still be rethrown and examined. By now parsing has succeeded and the
        // parsed flags can be used in place of m_jsonAsked.
        return ReportFailure(FailureSubject(*active), m_a.json || m_a.jsonl);
    }
}

int Cli::Run(int argc, char** argv) {
    // Done before anything can fail: `netdb shwo --json` never gets as far as parsing, and its
    // error must still come out as JSON.
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--json" || std::string(argv[i]) == "--jsonl") m_jsonAsked = true;
    try {
        // Looks at the first argument alone, so that a mistyped command is named in the message.
        // One that begins with a dash is left to the parser, since --help and --version are valid
        // there.
        if (argc > 1 && argv[1][0] != '-' && std::none_of(m_commands.begin(), m_commands.end(), [&](const Command& c) {
                return c.app->get_name() == argv[1];
            }))
            throw UsageError(std::string("unknown command \"") + argv[1] + "\"");
        m_app.parse(argc, argv);
        return RunActive();
    } catch (const CLI::ParseError& e) {
        // CLI11 reports a request such as --help by an exception with the exit code for success.
        // exit() prints the text and returns that code; passing it to Usage would turn help into
        // an error. Exceptions of other types, such as a plug-in that fails to load for --version,
        // leave Run and are reported by main.
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return m_app.exit(e);
        return Usage(e.what());
    } catch (const UsageError& e) {
        return Usage(e.what());
    }
}

}  // namespace

// True when everything written to standard output reached it. A command
// whose output was lost (a full disk, a closed pipe) has failed, even when the
// library did its part: its caller must not take the output as given.
bool OutputWritten() {
    std::cout.flush();
    // Both layers are tested: the flush moves what std::cout holds, and fflush writes out what C
    // stdio still buffers. ferror also catches a write that failed earlier, which a later
    // successful flush would not show.
    const bool written = !std::cout.fail() && std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
    if (!written)
        std::cerr << "netdb: cannot write standard output"
                  << (Committed() ? " (the change was committed: do not repeat it)" : "") << '\n';
    return written;
}

int main(int argc, char** argv) {
    // A closed pipe is a write error to report, not a signal that kills the
    // process before it can say whether it committed.
    std::signal(SIGPIPE, SIG_IGN);
    // The Cli is built inside the try as well, so an exception thrown while the commands are
    // registered is reported too instead of ending the process through std::terminate.
    try {
        Cli cli;
        const int code = cli.Run(argc, argv);
        // Asked after the command has finished, whatever its result: lost output replaces the
        // command's own status, even a failure.
        if (OutputWritten()) return code;
        // Two statuses for a script to tell apart: after kExitIo no commit was noted, while
        // kExitOutputLost says that the change is stored. A `newid DIR unit 4` run again in the
        // second case would reserve four more identifiers.
        return Committed() ? kExitOutputLost : kExitIo;
    } catch (...) {
        // Reached by what Run does not handle itself. No command's file is known at this point, so
        // the subject is empty.
        return ReportFailure({});
    }
}
