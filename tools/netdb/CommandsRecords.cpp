// Commands over rows: create, tables, show, export, import, host, newid,
// clear, set.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <sstream>
#include <system_error>
#include <vector>

#include <VarnelDao/CDaoException.h>

#include "AccessCause.h"
#include "Commands.h"
#include "Engine.h"
#include "FileLayer.h"
#include "FileOps.h"
#include "JsonKeys.h"
#include "Messages.h"
#include "Project.h"
#include "TextTable.h"

namespace netdb {
namespace {

// DatabasePath appends this name and FolderOf recognises it, so a path built by the one is turned
// back into its folder by the other.
constexpr const char* kDatabaseName = "NetworkInformation.mdb";
// Column layout of `tables`, the same for every table.
constexpr std::size_t kColumnNameWidth = 26;
constexpr std::size_t kTypeNameWidth = 7;
constexpr std::size_t kSizeWidth = 3;

// Gate for show and clear: an unknown name and a table with Access::None both end as UsageError,
// so callers may rely on a table that has a record type.
const TableDesc& ReadableTable(const std::string& name) {
    const TableDesc* table = FindTable(name);
    if (!table) throw UsageError("unknown table \"" + name + "\" (Station, Unit, Drive, File, Cnct, Host, ID Master)");
    if (table->access == Access::None)
        throw UsageError("\"" + std::string(table->name) +
                         "\" has no record type in the host interface: show and clear cannot reach it "
                         "(export and import do)");
    return *table;
}

void CheckFilter(const TableDesc& table, const Filter& filter) {
    if (!filter.idKind) return;
    // A one-record table has nothing to select from, and another table must have the column asked
    // for. Both are refused before a session is opened.
    if (table.oneRecord || !HasIdColumn(table, *filter.idKind))
        throw UsageError("\"" + std::string(table.name) + "\" cannot be selected by " + IdName(*filter.idKind));
}

std::string ReadAllText(const std::string& file) {
    // "-" reads standard input to its end; a real file is opened in binary so that its bytes
    // arrive unchanged.
    if (file == "-") return {std::istreambuf_iterator<char>(std::cin), {}};
    std::ifstream in(file, std::ios::binary);
    if (!in) throw FileError(file, std::string("cannot read: ") + std::strerror(errno), kExitIo);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteText(const std::string& file, const std::string& text) {
    if (file.empty() || file == "-") {
        std::cout << text;
        return;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw FileError(file, std::string("cannot write: ") + std::strerror(errno), kExitIo);
    out << text;
    // Closing flushes the buffer, so a write that fails late, as on a full disk, shows in the
    // stream's state for the test below. Without it the destructor would swallow the error.
    out.close();
    if (!out) throw FileError(file, "cannot write", kExitIo);
}

// One line from standard input, without echo when it is a terminal.
std::string ReadPassword() {
    const bool terminal = isatty(STDIN_FILENO) == 1;
    termios saved{};
    if (terminal && tcgetattr(STDIN_FILENO, &saved) == 0) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSAFLUSH drops input typed before the prompt, so it cannot become part of the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        // The prompt goes to standard error, which keeps it out of redirected output.
        std::cerr << "password: " << std::flush;
    }
    std::string password;
    std::getline(std::cin, password);
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // The user's Enter was not echoed, so the line is ended here.
        std::cerr << '\n';
    }
    // getline strips only '\n'; a line piped in with a CRLF ending would otherwise carry '\r' into
    // the password.
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return password;
}

// clear() alone resets the length and may leave the characters in memory, so they are overwritten
// first. The volatile pointer keeps the compiler from dropping stores that nothing reads later.
// The size must still be the full one during the loop, hence clear() last.
void Wipe(std::string& secret) {
    volatile char* p = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i) p[i] = 0;
    secret.clear();
}

std::uint16_t IdKindOf(const std::string& kind) {
    if (kind == "cpu") return kIDKindCpu;
    if (kind == "unit") return kIDKindUnit;
    if (kind == "drive") return kIDKindDrive;
    throw UsageError("identifier kind must be cpu, unit or drive, not \"" + kind + "\"");
}

// Starts with a space so that it can follow a table name directly, and is empty without a filter.
std::string Where(const Filter& filter) {
    return filter.idKind ? std::string(" with ") + IdName(*filter.idKind) + " " + std::to_string(filter.id) : "";
}

// `create` and `import` make the network-information folder when needed,
// each new folder synced into its parent: a power cut after the command
// returned must not take the folder, and the share database in it, away.
void EnsureFolder(const std::string& dir) {
    namespace fs = std::filesystem;
    std::vector<fs::path> missing;
    std::error_code ec;
    // Has to run before create_directories, after which nothing would be missing. With only /a
    // present, /a/b/c collects /a/b/c and then /a/b, and stops at /a.
    for (fs::path p = fs::absolute(dir, ec); !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
        missing.push_back(p);
        // The root is its own parent; without this stop the walk could repeat it for ever.
        if (p == p.parent_path()) break;
    }
    fs::create_directories(dir, ec);
    if (ec) throw FileError(dir, "cannot make the folder: " + ec.message(), kExitIo);
    // A new folder's entry lives in its parent, so the parent is what gets synced: for /a/b/c and
    // /a/b above, that is /a/b and then /a. Folders that were there already add nothing to the
    // list.
    for (const fs::path& made : missing) {
        const int fd = ::open(made.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool synced = fd >= 0 && ::fsync(fd) == 0;
        // Kept before close(), which may overwrite errno.
        const int error = errno;
        if (fd >= 0) ::close(fd);
        if (!synced)
            throw FileError(dir, "cannot sync the new folder into its parent: " + std::string(std::strerror(error)),
                            kExitIo);
    }
}

// The import file parsed and checked whole, before any database is touched.
std::vector<TableRows> ParseImport(const std::string& file) {
    const std::string text = ReadAllText(file);
    try {
        const Json document = Json::parse(text);
        // Works on the raw text, because a key given twice in one object can no longer be seen in
        // the parsed document. It comes after the parse, so malformed JSON is reported as such
        // first.
        RequireUniqueKeys(text);
        return TablesFromJson(document);
    } catch (const Json::parse_error& e) {
        throw FileError(file, std::string("not valid JSON: ") + e.what() + "; nothing was written", kExitBadInput);
    } catch (const ImportError& e) {
        // Both kinds of bad content end with kExitBadInput. A file that cannot be read fails
        // outside this try and keeps its own kExitIo.
        throw FileError(file, std::string(e.what()) + "; nothing was written", kExitBadInput);
    }
}

// Removes a folder of this run's own making unless told to keep it.
class ScratchFolder {
public:
    // The folder is made inside the target folder, which puts it on the same file system, so the
    // finished database can be moved by a rename instead of a copy.
    explicit ScratchFolder(const std::string& inside) {
        std::string pattern = (std::filesystem::path(inside) / ".netdb-import-XXXXXX").string();
        // mkdtemp writes the chosen name over the six X's, which is why it gets the string's own
        // buffer; afterwards `pattern` holds the real path.
        if (!::mkdtemp(pattern.data()))
            throw FileError(inside, std::string("cannot make a temporary folder: ") + std::strerror(errno), kExitIo);
        m_path = pattern;
    }
    ~ScratchFolder() {
        // The error_code overload reports failure instead of throwing, as the destructor may run
        // while another exception is on its way.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// A folder without a share database gets the file whole or not at all: it
// is made with its rows in a folder of its own beside the final name,
// synced, and only then moved into place (a move that refuses to replace a
// database made meanwhile). A cut before the move leaves no share database.
std::vector<TableChange> ImportIntoNew(const std::string& dir, const std::vector<TableRows>& tables, ImportMode mode) {
    EnsureFolder(dir);
    const ScratchFolder scratch(dir);
    {
        // The inner scope ends this session before WriteAllTables works on the file it made.
        Session session(TheLibrary(), scratch.path());
        session.create();
    }
    const std::string made = DatabasePath(scratch.path());
    std::vector<TableChange> changes = WriteAllTables(made, tables, mode, false);
    try {
        // The sync must precede the move: the final name should appear only once the contents are
        // on disk.
        dao::files::SyncFile(made);
        dao::files::MoveNoReplace(made, DatabasePath(dir));
    } catch (const CDaoException& e) {
        // The engine's code serves twice, for the words of the message and, through
        // ExitCodeOfStatus, for the exit status.
        const auto status = static_cast<std::uint32_t>(e.m_pErrorInfo->m_lErrorCode);
        throw FileError(DatabasePath(dir), "cannot import: " + StatusCause(status), ExitCodeOfStatus(status));
    }
    // On return, as on any exception above, `scratch` removes its folder with whatever the move
    // did not take out of it.
    return changes;
}

// What a dry run found, table by table.
void PrintChanges(const std::vector<TableChange>& changes, bool fresh) {
    TextTable table;
    table.headers = {"Table", "Add", "In place of stored", "Remove stored", "Leave out"};
    // One flag per header, in the same order; the cells pushed below must keep that order too:
    // added, replaced, removed, kept.
    table.numeric = {false, true, true, true, true};
    for (const TableChange& c : changes)
        table.rows.push_back({c.table->name, std::to_string(c.added), std::to_string(c.replaced),
                              std::to_string(c.removed), std::to_string(c.kept)});
    if (fresh) std::cout << "would create the share database\n";
    PrintAligned(std::cout, table);
    std::cout << "nothing was written (--dry-run)\n";
}

}  // namespace

// "/p" and "/p/" both give "/p/NetworkInformation.mdb", so messages show no doubled slash. The
// path is only put together, not looked up.
std::string DatabasePath(const std::string& folder) {
    if (!folder.empty() && folder.back() == '/') return folder + kDatabaseName;
    return folder + "/" + kDatabaseName;
}

std::string FolderOf(const std::string& dirOrFile) {
    namespace fs = std::filesystem;
    const fs::path path(dirOrFile);
    std::error_code ec;
    // Decided by name, so the file need not exist: "/p/NetworkInformation.mdb" gives "/p", and the
    // bare name gives ".". A directory that happens to bear the name stays a folder.
    if (path.filename() == kDatabaseName && !fs::is_directory(path, ec)) {
        const fs::path parent = path.parent_path();
        return parent.empty() ? std::string(".") : parent.string();
    }
    if (fs::exists(path, ec) && !fs::is_directory(path, ec))
        throw UsageError(dirOrFile + " is a file, not a folder: give the folder that holds " + kDatabaseName +
                         ", or the path of that file");
    // A path that does not exist passes unchanged, which lets `create` and `import` make it.
    return dirOrFile;
}

std::string NonRegularKind(const std::string& path) {
    return dao::files::NonRegularKind(path, true);
}

// Returns the path only when something is there and it is a regular file; every other case leaves
// through ThrowNoDatabase.
std::string ExistingDatabase(const std::string& dir) {
    std::string file = DatabasePath(dir);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec) || !NonRegularKind(file).empty()) ThrowNoDatabase(dir);
    return file;
}

void ThrowNoDatabase(const std::string& dir) {
    // A folder that may not be searched hides the file: say so.
    if (const std::string cause = AccessCause({dir}, {}); !cause.empty()) throw ToolError(cause);
    // Tried only when access is not the cause; when something other than a regular file holds the
    // name, advising `netdb create` would mislead.
    if (const std::string kind = NonRegularKind(DatabasePath(dir)); !kind.empty()) {
        throw ToolError(DatabasePath(dir) + ": is " + kind + ", not a share database file");
    }
    throw ToolError(DatabasePath(dir) + ": no share database there (netdb create " + dir + " makes one)");
}

// The folder has to exist before the session makes the database in it. The change is noted once
// create() has returned.
int CmdCreate(const std::string& dir) {
    EnsureFolder(dir);
    Session session(TheLibrary(), dir);
    session.create();
    NoteCommitted();
    std::cout << "created " << DatabasePath(dir) << '\n';
    return 0;
}

int CmdTables(const std::string& dir, const Output& output) {
    // Counted first, through the engine (every table, "Overlap" too), so
    // that a failure prints no partial listing.
    const std::vector<std::size_t> counts = CountAllRows(ExistingDatabase(dir));
    // counts[t] is paired with tables[t] throughout, so CountAllRows must keep the order of
    // AllTables.
    const auto tables = AllTables();
    if (output.format == Format::Json) {
        Json array = Json::array();
        for (std::size_t t = 0; t < tables.size(); ++t) {
            Json columns = Json::array();
            for (const FieldDesc& f : tables[t].fields)
                columns.push_back({{"name", f.name}, {"type", TypeName(f.type)}, {"size", f.size}});
            array.push_back({{"name", tables[t].name}, {"rows", counts[t]}, {"columns", std::move(columns)}});
        }
        std::cout << array.dump(2) << '\n';
        return 0;
    }
    // The grouped listing further down serves plain text with its header and no chosen columns.
    // Anything else gets a flat table with one line per column, where the table's name and row
    // count repeat on each line.
    if (output.format != Format::Text || !output.header || !output.columns.empty()) {
        TextTable table;
        table.headers = {"Table", "Rows", "Column", "Type", "Size"};
        table.numeric = {false, true, false, false, true};
        for (std::size_t t = 0; t < tables.size(); ++t)
            for (const FieldDesc& f : tables[t].fields)
                table.rows.push_back(
                    {tables[t].name, std::to_string(counts[t]), f.name, TypeName(f.type), std::to_string(f.size)});
        Print(std::cout, table, output);
        return 0;
    }
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const TableDesc& table = tables[t];
        std::cout << table.name << "  " << counts[t] << (counts[t] == 1 ? " row" : " rows");
        if (table.access == Access::None) std::cout << "  (no record type: export and import reach it)";
        std::cout << '\n';
        for (const FieldDesc& f : table.fields) {
            std::string name = f.name;
            std::string type = TypeName(f.type);
            std::string size = std::to_string(f.size);
            // max() makes the width a minimum: a short name is padded to 26, a longer one is kept
            // whole instead of being cut by resize.
            name.resize(std::max<std::size_t>(name.size(), kColumnNameWidth), ' ');
            type.resize(std::max<std::size_t>(type.size(), kTypeNameWidth), ' ');
            // Right-aligned: size 4 gets two spaces in front. The comparison matters because the
            // subtraction is unsigned and would wrap for a number of more than three digits.
            size.insert(0, size.size() < kSizeWidth ? kSizeWidth - size.size() : 0, ' ');
            std::cout << "  " << name << "  " << type << "  " << size << '\n';
        }
    }
    return 0;
}

// The table and filter are checked first, so a mistyped argument is reported without loading the
// library or opening the database.
int CmdShow(const std::string& dir, const std::string& tableName, const Filter& filter, const Output& output) {
    const TableDesc& table = ReadableTable(tableName);
    CheckFilter(table, filter);
    Session session(TheLibrary(), dir);
    session.open();
    const Rows rows = filter.idKind ? ReadRows(session, table, *filter.idKind, filter.id) : ReadAll(session, table);
    Print(std::cout, ToTextTable(rows), output);
    return 0;
}

int CmdExport(const std::string& dir, const std::string& file) {
    // The whole text is built before WriteText truncates the target, so a failed read leaves an
    // earlier export as it was.
    WriteText(file, ReadAllTables(ExistingDatabase(dir)).dump(2) + "\n");
    return 0;
}

int CmdImport(const std::string& dir, const std::string& file, ImportMode mode, bool dry) {
    const std::vector<TableRows> tables = ParseImport(file);
    const std::string target = DatabasePath(dir);
    std::error_code ec;
    // Chooses the path below: an absent database is built apart and moved into place, an existing
    // one is written where it stands.
    const bool fresh = !std::filesystem::exists(target, ec);
    std::vector<TableChange> changes;
    try {
        // A dry run on a missing database only works out the counts from the parsed rows; it makes
        // neither the folder nor a scratch database.
        if (fresh)
            changes = dry ? ChangesIntoEmpty(tables) : ImportIntoNew(dir, tables, mode);
        else
            changes = WriteAllTables(target, tables, mode, dry);
    } catch (const ImportError& e) {
        // Rows may also be refused at this later stage, and the fault is still laid to the import
        // file. Other errors pass through with their own status.
        throw FileError(file, std::string(e.what()) + "; nothing was written", kExitBadInput);
    }
    // Leaves before NoteCommitted, since a dry run has committed nothing.
    if (dry) {
        PrintChanges(changes, fresh);
        return 0;
    }
    NoteCommitted();
    if (fresh) std::cout << "created " << target << '\n';
    std::size_t added = 0;
    std::size_t replaced = 0;
    std::size_t kept = 0;
    for (const TableChange& c : changes) {
        added += c.added;
        replaced += c.replaced;
        kept += c.kept;
    }
    // Replace changes the wording to "replaced with 3 rows in" where the other modes say "imported
    // 3 rows into", and drops the count of stored rows displaced.
    const bool whole = mode == ImportMode::Replace;
    std::cout << (whole ? "replaced with " : "imported ") << added << (added == 1 ? " row" : " rows")
              << (whole ? " in " : " into ") << target;
    if (!whole && replaced) std::cout << ", " << replaced << " in place of stored rows";
    if (kept) std::cout << ", " << kept << " left out (their identifiers are stored)";
    std::cout << '\n';
    return 0;
}

int CmdHost(const std::string& dir, std::optional<std::int32_t> cpu, const Output& output) {
    Session session(TheLibrary(), dir);
    session.open();
    if (cpu) {
        Session::Check("ChangeHostStation", session.h().ChangeHostStation(*cpu));
        // Noted before the read below: if GetHostStation fails, the new host is stored all the
        // same.
        NoteCommitted();
    }
    std::int32_t host = -1;
    // Read back from the database even after a change, so the printed value is what is stored, not
    // an echo of the argument.
    Session::Check("GetHostStation", session.h().GetHostStation(&host));
    PrintValue(std::cout, "CPU ID", host, output);
    return 0;
}

int CmdNewId(const std::string& dir, const std::string& kind, std::optional<std::int32_t> number,
             const Output& output) {
    const std::uint16_t idKind = IdKindOf(kind);
    // 0 is what the call below receives when no number was given, so a user's own 0 must not get
    // through; negative numbers are refused with it.
    if (number && *number < 1) throw UsageError("N must be 1 or more");
    Session session(TheLibrary(), dir);
    session.open();
    std::int32_t first = 0;
    Session::Check("GetNewID", session.h().GetNewID(idKind, number.value_or(0), &first));
    // Only a request with a number counts as a change; without one, lost output stays an ordinary
    // failure.
    if (number) NoteCommitted();
    PrintValue(std::cout, IdName(idKind), first, output);
    return 0;
}

int CmdClear(const std::string& dir, const std::string& tableName, const Filter& filter, bool passwordFromStdin) {
    const TableDesc& table = ReadableTable(tableName);
    CheckFilter(table, filter);
    std::string password;
    // Read before the session starts, so the database is not held open while someone types.
    if (passwordFromStdin) password = ReadPassword();
    Session session(TheLibrary(), dir);
    session.open();
    // Without --password-stdin the password is a null pointer, not an empty string. Without a
    // filter the call still takes an identifier kind, so kIDKindCpu is sent with the id -1.
    const std::uint32_t status =
        session.h().ClearShareDBData(table.kind, passwordFromStdin ? password.data() : nullptr,
                                     filter.idKind.value_or(kIDKindCpu), filter.idKind ? filter.id : -1);
    // Done as soon as the call returns and ahead of the status tests, since either may throw and
    // leave the function.
    Wipe(password);
    // For a guarded table status 1 is put down to the password, given or lacking. For the others
    // it goes on to Session::Check.
    if (status == 1 && table.guarded)
        throw StatusError("ClearShareDBData", status,
                          passwordFromStdin ? "the password was not accepted"
                                            : "\"" + std::string(table.name) +
                                                  "\" is guarded: give its password on standard input with "
                                                  "--password-stdin");
    Session::Check("ClearShareDBData", status);
    NoteCommitted();
    std::cout << "cleared " << table.name << Where(filter) << '\n';
    return 0;
}

// `what` chooses the setter, and a key of -1 addresses every unit or station. Each branch notes
// the commit after its own check, so a refused value is not reported as a change.
int CmdSet(const std::string& dir, const std::string& what, std::int32_t key, std::int32_t value) {
    Session session(TheLibrary(), dir);
    session.open();
    if (what == "limit") {
        Session::Check("SetDataToLimitInUnit", session.h().SetDataToLimitInUnit(key, value));
        NoteCommitted();
        std::cout << "Limit = " << value << " on " << (key == -1 ? "every unit" : "unit " + std::to_string(key))
                  << '\n';
    } else if (what == "total") {
        Session::Check("SetDataToAllStationNumberInUnit", session.h().SetDataToAllStationNumberInUnit(key, value));
        NoteCommitted();
        std::cout << "All Station Number = " << value << " on "
                  << (key == -1 ? "every unit" : "unit " + std::to_string(key)) << '\n';
    } else if (what == "relay") {
        // Here the key is a CPU ID, unlike the two branches above, where it is a unit's.
        Session::Check("SetDataToRlyUnitIDInStation", session.h().SetDataToRlyUnitIDInStation(key, value));
        NoteCommitted();
        std::cout << "Relay UNIT ID = " << value << " on "
                  << (key == -1 ? "every station" : "CPU " + std::to_string(key)) << '\n';
    } else {
        throw UsageError("the field must be limit, total or relay, not \"" + what + "\"");
    }
    return 0;
}

}  // namespace netdb
