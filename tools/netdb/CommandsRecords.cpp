// Commands over rows: create, tables, show, export, import, host, newid,
// clear, set.
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <sstream>

#include "Commands.h"
#include "Project.h"
#include "TextTable.h"

namespace netdb {
namespace {

constexpr const char* kDatabaseName = "NetworkInformation.mdb";
// Column layout of `tables`, the same for every table.
constexpr std::size_t kColumnNameWidth = 26;
constexpr std::size_t kTypeNameWidth = 7;
constexpr std::size_t kSizeWidth = 3;

const TableDesc& ReadableTable(const std::string& name) {
    const TableDesc* table = FindTable(name);
    if (!table) throw UsageError("unknown table \"" + name + "\" (Station, Unit, Drive, File, Cnct, Host, ID Master)");
    if (table->access == Access::None)
        throw UsageError("\"" + std::string(table->name) +
                         "\" has no record type in the host interface and cannot be read or written");
    return *table;
}

void CheckFilter(const TableDesc& table, const Filter& filter) {
    if (!filter.idKind) return;
    if (table.oneRecord || !HasIdColumn(table, *filter.idKind))
        throw UsageError("\"" + std::string(table.name) + "\" cannot be selected by " + IdName(*filter.idKind));
}

std::string ReadAllText(const std::string& file) {
    if (file == "-") return {std::istreambuf_iterator<char>(std::cin), {}};
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ToolError("cannot read " + file);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteText(const std::string& file, const std::string& text) {
    if (file.empty() || file == "-") {
        std::cout << text;
        return;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) throw ToolError("cannot write " + file);
}

// One line from standard input, without echo when it is a terminal.
std::string ReadPassword() {
    const bool terminal = isatty(STDIN_FILENO) == 1;
    termios saved{};
    if (terminal && tcgetattr(STDIN_FILENO, &saved) == 0) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        std::cerr << "password: " << std::flush;
    }
    std::string password;
    std::getline(std::cin, password);
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::cerr << '\n';
    }
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return password;
}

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

std::string Where(const Filter& filter) {
    return filter.idKind ? std::string(" with ") + IdName(*filter.idKind) + " " + std::to_string(filter.id) : "";
}

// `create` and `import` make the network-information folder when needed.
void EnsureFolder(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) throw ToolError("cannot make " + dir + ": " + ec.message());
}

}  // namespace

std::string DatabasePath(const std::string& folder) {
    if (!folder.empty() && folder.back() == '/') return folder + kDatabaseName;
    return folder + "/" + kDatabaseName;
}

int CmdCreate(const std::string& dir) {
    EnsureFolder(dir);
    Session session(TheLibrary(), dir);
    session.create();
    std::cout << "created " << DatabasePath(dir) << '\n';
    return 0;
}

int CmdTables(const std::string& dir) {
    Session session(TheLibrary(), dir);
    session.open();
    // Counted first, so that a failure prints no partial listing.
    std::vector<std::size_t> counts;
    for (const TableDesc& table : AllTables())
        counts.push_back(table.access == Access::None ? 0 : ReadAll(session, table).count());
    for (std::size_t t = 0; t < AllTables().size(); ++t) {
        const TableDesc& table = AllTables()[t];
        std::cout << table.name;
        if (table.access == Access::None)
            std::cout << "  (no record type: rows not reachable through the interface)\n";
        else
            std::cout << "  " << counts[t] << (counts[t] == 1 ? " row" : " rows") << '\n';
        for (const FieldDesc& f : table.fields) {
            std::string name = f.name, type = TypeName(f.type), size = std::to_string(f.size);
            name.resize(std::max<std::size_t>(name.size(), kColumnNameWidth), ' ');
            type.resize(std::max<std::size_t>(type.size(), kTypeNameWidth), ' ');
            size.insert(0, size.size() < kSizeWidth ? kSizeWidth - size.size() : 0, ' ');
            std::cout << "  " << name << "  " << type << "  " << size << '\n';
        }
    }
    return 0;
}

int CmdShow(const std::string& dir, const std::string& tableName, const Filter& filter, ShowFormat format) {
    const TableDesc& table = ReadableTable(tableName);
    CheckFilter(table, filter);
    Session session(TheLibrary(), dir);
    session.open();
    const Rows rows = filter.idKind ? ReadRows(session, table, *filter.idKind, filter.id) : ReadAll(session, table);
    switch (format) {
        case ShowFormat::Json: {
            Json array = Json::array();
            for (std::size_t i = 0; i < rows.count(); ++i) array.push_back(RecordToJson(table, rows.at(i)));
            std::cout << array.dump(2) << '\n';
            break;
        }
        case ShowFormat::Csv: PrintCsv(std::cout, ToTextTable(rows)); break;
        case ShowFormat::Text: PrintAligned(std::cout, ToTextTable(rows)); break;
    }
    return 0;
}

int CmdExport(const std::string& dir, const std::string& file) {
    Session session(TheLibrary(), dir);
    session.open();
    WriteText(file, ProjectToJson(ReadProject(session)).dump(2) + "\n");
    return 0;
}

int CmdImport(const std::string& dir, const std::string& file) {
    // Everything is parsed and checked before the database is touched.
    const std::string text = ReadAllText(file);
    std::vector<Rows> project;
    try {
        project = ProjectFromJson(Json::parse(text));
    } catch (const Json::parse_error& e) {
        throw ToolError(file + ": not valid JSON: " + e.what() + "; nothing was written");
    } catch (const ImportError& e) {
        throw ToolError(file + ": " + e.what() + "; nothing was written");
    }

    Session session(TheLibrary(), dir);
    std::int32_t exists = 0;
    Session::Check("IsExistShareDataBase", session.h().IsExistShareDataBase(kDBNetworkInformation, nullptr, &exists));
    if (exists) {
        session.open();
    } else {
        EnsureFolder(dir);
        session.create();
        std::cout << "created " << DatabasePath(dir) << '\n';
    }
    WriteProject(session, project);
    std::size_t added = 0;
    for (const Rows& rows : project)
        if (!rows.table->oneRecord) added += rows.count();
    std::cout << "imported " << added << (added == 1 ? " row" : " rows") << " into " << DatabasePath(dir) << '\n';
    return 0;
}

int CmdHost(const std::string& dir, std::optional<std::int32_t> cpu) {
    Session session(TheLibrary(), dir);
    session.open();
    if (cpu) Session::Check("ChangeHostStation", session.h().ChangeHostStation(*cpu));
    std::int32_t host = -1;
    Session::Check("GetHostStation", session.h().GetHostStation(&host));
    std::cout << host << '\n';
    return 0;
}

int CmdNewId(const std::string& dir, const std::string& kind, std::optional<std::int32_t> number) {
    const std::uint16_t idKind = IdKindOf(kind);
    if (number && *number < 1) throw UsageError("N must be 1 or more");
    Session session(TheLibrary(), dir);
    session.open();
    std::int32_t first = 0;
    Session::Check("GetNewID", session.h().GetNewID(idKind, number.value_or(0), &first));
    std::cout << first << '\n';
    return 0;
}

int CmdClear(const std::string& dir, const std::string& tableName, const Filter& filter, bool passwordFromStdin) {
    const TableDesc& table = ReadableTable(tableName);
    CheckFilter(table, filter);
    std::string password;
    if (passwordFromStdin) password = ReadPassword();
    Session session(TheLibrary(), dir);
    session.open();
    const std::uint32_t status =
        session.h().ClearShareDBData(table.kind, passwordFromStdin ? password.data() : nullptr,
                                     filter.idKind.value_or(kIDKindCpu), filter.idKind ? filter.id : -1);
    Wipe(password);
    if (status == 1 && table.guarded)
        throw StatusError("ClearShareDBData", status,
                          passwordFromStdin ? "the password was not accepted"
                                            : "\"" + std::string(table.name) +
                                                  "\" is guarded: give its password on standard input with "
                                                  "--password-stdin");
    Session::Check("ClearShareDBData", status);
    std::cout << "cleared " << table.name << Where(filter) << '\n';
    return 0;
}

int CmdSet(const std::string& dir, const std::string& what, std::int32_t key, std::int32_t value) {
    Session session(TheLibrary(), dir);
    session.open();
    if (what == "limit") {
        Session::Check("SetDataToLimitInUnit", session.h().SetDataToLimitInUnit(key, value));
        std::cout << "Limit = " << value << " on " << (key == -1 ? "every unit" : "unit " + std::to_string(key)) << '\n';
    } else if (what == "total") {
        Session::Check("SetDataToAllStationNumberInUnit", session.h().SetDataToAllStationNumberInUnit(key, value));
        std::cout << "All Station Number = " << value << " on "
                  << (key == -1 ? "every unit" : "unit " + std::to_string(key)) << '\n';
    } else if (what == "relay") {
        Session::Check("SetDataToRlyUnitIDInStation", session.h().SetDataToRlyUnitIDInStation(key, value));
        std::cout << "Relay UNIT ID = " << value << " on "
                  << (key == -1 ? "every station" : "CPU " + std::to_string(key)) << '\n';
    } else {
        throw UsageError("the field must be limit, total or relay, not \"" + what + "\"");
    }
    return 0;
}

}  // namespace netdb
