#include "SqliteBaseline.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <sqlite3.h>

#include "ProjectFixture.h"
#include "platform/dao/Settings.h"
#include "topology/UnitComparison.h"

namespace bench::sqlite {

using varnel::topology::SameOwnUnitFields;
using varnel::topology::SameRelayCpuFields;
using varnel::topology::UnitListsMatch;

namespace {

// How long SQLite keeps retrying when another connection holds a lock before the call fails as
// busy.
constexpr int kBusyTimeoutMs = 5000;

[[noreturn]] void Fail(sqlite3* db, const char* what) {
    throw std::runtime_error(std::string(what) + ": " + (db != nullptr ? sqlite3_errmsg(db) : "out of memory"));
}

}  // namespace

// Owns one prepared statement and finalizes it when destroyed. The cycle is With, then Step until
// it returns false, reading columns only after a Step that returned true. SQLite errors in
// preparing, binding and stepping become exceptions through Fail.
class Stmt {
public:
    Stmt(sqlite3* db, const std::string& sql) : m_db(db) {
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &m_stmt, nullptr) != SQLITE_OK) Fail(m_db, sql.c_str());
    }
    ~Stmt() { sqlite3_finalize(m_stmt); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    // Makes the statement ready for a new run with these parameters.
    template <typename... Values>
    Stmt& With(Values... values) {
        // SQLite refuses to bind while a statement is in the middle of a run. The reset keeps old
        // bindings, so callers pass every parameter each time.
        sqlite3_reset(m_stmt);
        // Parameters count from 1, and the comma fold below runs left to right, so the first value
        // goes to ?1.
        int index = 1;
        (Bind(index++, values), ...);
        return *this;
    }
    // True means a row is ready to read, false that the run is complete. An INSERT, UPDATE or
    // DELETE does all its work in a single Step and returns false.
    bool Step() {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) Fail(m_db, "step");
        return false;
    }
    // The result is ignored because sqlite3_reset only repeats the error of the last step, which
    // Step has already thrown.
    void Reset() noexcept { sqlite3_reset(m_stmt); }
    // SQLite converts the value, and a NULL reads as 0.
    std::int32_t Int(int column) const { return sqlite3_column_int(m_stmt, column); }
    std::int64_t Int64(int column) const { return sqlite3_column_int64(m_stmt, column); }
    template <std::size_t N>
    void Text(int column, char (&target)[N]) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        // A NULL column counts as empty text, and longer text is cut to leave room for the
        // terminator.
        const std::size_t length = std::min<std::size_t>(text != nullptr ? std::strlen(text) : 0, N - 1);
        if (length > 0) std::memcpy(target, text, length);
        target[length] = '\0';
    }

private:
    void Bind(int index, std::int64_t value) {
        if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK) Fail(m_db, "bind");
    }
    void Bind(int index, const char* text) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's buffer need not outlive
        // the call.
        if (sqlite3_bind_text(m_stmt, index, text, -1, SQLITE_TRANSIENT) != SQLITE_OK) Fail(m_db, "bind");
    }

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

Db::Db(const std::string& file, bool write) : m_file(file) {
    const int flags = (write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        const std::string message = m_db != nullptr ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close_v2(m_db);
        throw std::runtime_error("open: " + message);
    }
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // The journal mode (of writers) and the synchronous setting the library
    // would give a connection now, so that a durable commit costs both
    // sides the same.
    const dao::Settings settings = dao::Settings::FromEnvironment();
    if (write) {
        sqlite3_stmt* mode = nullptr;
        if (sqlite3_prepare_v2(m_db, settings.JournalModeSqlFor(false), -1, &mode, nullptr) != SQLITE_OK)
            Fail(m_db, "journal mode");
        while (sqlite3_step(mode) == SQLITE_ROW) {
        }
        sqlite3_finalize(mode);
    }
    Exec(settings.synchronousSql);
}

Db::~Db() {
    m_statements.clear();  // finalized before the close
    sqlite3_close_v2(m_db);
}

void Db::Exec(const char* sql) {
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(m_db, sql);
}

// Equal SQL text returns the same Stmt, so two uses of one text within a call would disturb each
// other's position. The returned reference stays valid as the cache grows, because the statements
// are held by pointer.
Stmt& Db::Prepare(const std::string& sql) {
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) it = m_statements.emplace(sql, std::make_unique<Stmt>(m_db, sql)).first;
    return *it->second;
}

void Db::ResetAll() noexcept {
    for (auto& [sql, st] : m_statements) st->Reset();
}

namespace {

// Resets the connection's statements when a call ends, however it ends.
class CallScope {
public:
    explicit CallScope(Db& db) : m_db(db) {}
    // A SELECT left in the middle of its rows would keep its read transaction open on a kept
    // connection and could hold up writers.
    ~CallScope() { m_db.ResetAll(); }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    Db& m_db;
};

// The order is shared by ReadUnit, which copies the columns over the record, and by the values
// bound in WriteUnits; a change here has to be made in both.
const char* const kUnitColumns =
    "\"UNIT ID\", \"CPU ID\", \"Link Type\", \"Station Type\", \"Head IO Number\", \"Network Number\", "
    "\"Group Number\", \"Station Number\", \"Unit Number\", \"Multi CPU Number\", \"Topology\", \"Limit\", "
    "\"All Station Number\", \"Route Relay NW Number\", \"Route Relay ST Number\"";
constexpr int kUnitColumnCount = 15;
// ReadStation reads these columns by position, 0 to 10.
const char* const kStationColumns =
    "\"CPU ID\", \"Valid\", \"Cpu Series\", \"Cpu Type Name\", \"Relay UNIT ID\", \"Cnct Station Number\", "
    "\"Multi CPU Number\", \"1st CPU ID\", \"2nd CPU ID\", \"3rd CPU ID\", \"4th CPU ID\"";

// A non-empty order must end in a comma and a space, because rowid is appended to it. The rowid
// settles ties, so equal keys come back in a fixed order.
std::string UnitsSql(const std::string& where, const char* order = "") {
    return std::string("SELECT ") + kUnitColumns + " FROM \"Unit\" WHERE " + where + " ORDER BY " + order + "rowid";
}
std::string StationsSql(const std::string& where, const char* order = "") {
    return std::string("SELECT ") + kStationColumns + " FROM \"Station\" WHERE " + where + " ORDER BY " + order +
           "rowid";
}

_STDBUNITINFO ReadUnit(const Stmt& st) {
    // The record's members are the columns in table order.
    std::int32_t values[kUnitColumnCount];
    for (int i = 0; i < kUnitColumnCount; ++i) values[i] = st.Int(i);
    _STDBUNITINFO unit{};
    // Catches a record of another size, but not members in another order.
    static_assert(sizeof values == sizeof unit);
    std::memcpy(&unit, values, sizeof unit);
    return unit;
}

_STDBSTATIONINFO ReadStation(const Stmt& st) {
    _STDBSTATIONINFO s{};
    s.lCpuID = st.Int(0);
    s.bValid = st.Int(1) != 0 ? 1 : 0;
    s.nCpuSeries = static_cast<std::int16_t>(st.Int(2));
    st.Text(3, s.szCpuTypeName);
    s.lRelayUnitID = st.Int(4);
    s.lCnctStationNumber = st.Int(5);
    s.lMultiCpuNumber = st.Int(6);
    s.l1stCpuID = st.Int(7);
    s.l2ndCpuID = st.Int(8);
    s.l3rdCpuID = st.Int(9);
    s.l4thCpuID = st.Int(10);
    return s;
}

// Reads to the end and returns copies, so the statement can be bound again while the caller still
// walks the rows.
template <typename Record, typename Read>
std::vector<Record> ReadAll(Stmt& st, Read read) {
    std::vector<Record> rows;
    while (st.Step()) rows.push_back(read(st));
    return rows;
}

std::vector<_STDBUNITINFO> Units(Stmt& st) {
    return ReadAll<_STDBUNITINFO>(st, ReadUnit);
}
std::vector<_STDBSTATIONINFO> Stations(Stmt& st) {
    return ReadAll<_STDBSTATIONINFO>(st, ReadStation);
}

void SyncFile(const std::string& path) {
    // A read-only descriptor is enough: fsync flushes the file's data whichever descriptor wrote
    // it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("fsync " + path);
    }
    ::close(fd);
}

}  // namespace

std::int32_t UnitsWhere(Db& db, const char* column, std::int32_t id, _STDBUNITINFO* units, std::int32_t capacity) {
    CallScope call(db);
    // Identifiers cannot be bound as parameters, so the column name goes into the text and only
    // the value is bound.
    Stmt& st = db.Prepare(UnitsSql(std::string("\"") + column + "\" = ?1"));
    st.With(std::int64_t{id});
    std::int32_t rows = 0;
    for (; st.Step(); ++rows) {
        // Rows past the capacity are counted but not stored: four matches with room for two fill
        // two records and return 4. A null buffer just counts.
        if (units != nullptr && rows < capacity) units[rows] = ReadUnit(st);
    }
    return rows;
}

void WriteUnits(Db& db, const _STDBUNITINFO* units, std::int32_t count) {
    CallScope call(db);
    // One transaction spares a commit for each record. IMMEDIATE takes the write lock at the
    // start, so waiting for another writer happens here and not halfway through.
    db.Exec("BEGIN IMMEDIATE");
    {
        Stmt& st = db.Prepare(std::string("INSERT INTO \"Unit\" (") + kUnitColumns +
                              ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)");
        for (std::int32_t i = 0; i < count; ++i) {
            const _STDBUNITINFO& u = units[i];
            st.With(std::int64_t{u.lUnitID}, std::int64_t{u.lCpuID}, std::int64_t{u.lLinkType},
                    std::int64_t{u.lStationType}, std::int64_t{u.lHeadIONumber}, std::int64_t{u.lNetworkNumber},
                    std::int64_t{u.lGroupNumber}, std::int64_t{u.lStationNumber}, std::int64_t{u.lUnitNumber},
                    std::int64_t{u.lMultiCpuNumber}, std::int64_t{u.lTopology}, std::int64_t{u.lLimit},
                    std::int64_t{u.lAllStationNumber}, std::int64_t{u.lRouteRelayNWNumber},
                    std::int64_t{u.lRouteRelaySTNumber});
            st.Step();
        }
    }
    db.Exec("COMMIT");
}

std::int32_t NewId(Db& db, const char* counter, std::int32_t number) {
    CallScope call(db);
    db.Exec("BEGIN IMMEDIATE");
    std::int32_t id = 0;
    {
        Stmt& read =
            db.Prepare(std::string("SELECT rowid, \"") + counter + R"(" FROM "ID Master" ORDER BY rowid LIMIT 1)");
        if (!read.Step()) throw std::runtime_error("no ID Master row");
        const std::int64_t row = read.Int64(0);
        id = read.Int(1);
        Stmt& write = db.Prepare(std::string(R"(UPDATE "ID Master" SET ")") + counter + "\" = ?1 WHERE rowid = ?2");
        write.With(std::int64_t{id} + number, row);
        write.Step();
    }
    db.Exec("COMMIT");
    return id;
}

std::int32_t AllIds(Db& db, const char* table, const char* column, std::int32_t* ids, std::int32_t capacity) {
    CallScope call(db);
    Stmt& st = db.Prepare(std::string("SELECT \"") + column + "\" FROM \"" + table + "\" ORDER BY rowid");
    std::int32_t rows = 0;
    for (; st.Step(); ++rows) {
        // Same contract as UnitsWhere: the full count is returned, whatever the capacity.
        if (ids != nullptr && rows < capacity) ids[rows] = st.Int(0);
    }
    return rows;
}

void ClearWhere(Db& db, const char* table, const char* column, std::int32_t id) {
    CallScope call(db);
    db.Exec("BEGIN IMMEDIATE");
    {
        Stmt& st = db.Prepare(std::string("DELETE FROM \"") + table + "\" WHERE \"" + column + "\" = ?1");
        // Matching no row is not an error; the transaction then commits unchanged.
        st.With(std::int64_t{id});
        st.Step();
    }
    db.Exec("COMMIT");
}

std::int32_t RelayCpus(Db& db, std::int32_t unit, std::int32_t* cpus, std::int32_t capacity) {
    CallScope call(db);
    Stmt& st = db.Prepare(R"(SELECT "CPU ID" FROM "Station" WHERE "Relay UNIT ID" = ?1 ORDER BY rowid)");
    st.With(std::int64_t{unit});
    std::int32_t rows = 0;
    for (; st.Step(); ++rows) {
        if (cpus != nullptr && rows < capacity) cpus[rows] = st.Int(0);
    }
    for (std::int32_t i = rows; cpus != nullptr && i < capacity; ++i) cpus[i] = 0;
    return rows;
}

// Lists the CPUs of the same type whose units match, in table order and including the CPU itself.
// CPUs with a unit on a network are compared by their own units, the others by the units of the
// CPU they are reached through. An unknown CPU gives an empty list.
std::vector<std::int32_t> CloneCpus(Db& db, std::int32_t cpu) {
    CallScope call(db);
    Stmt& stationById = db.Prepare(StationsSql("\"CPU ID\" = ?1"));
    Stmt& stationsOfType = db.Prepare(StationsSql("\"Cpu Type Name\" = ?1"));
    Stmt& unitById = db.Prepare(UnitsSql("\"UNIT ID\" = ?1"));
    Stmt& unitsOfCpu = db.Prepare(UnitsSql("\"CPU ID\" = ?1", "\"Head IO Number\", "));

    std::vector<std::int32_t> clones;
    const std::vector<_STDBSTATIONINFO> self = Stations(stationById.With(std::int64_t{cpu}));
    if (self.empty()) return clones;
    const std::vector<_STDBSTATIONINFO> candidates = Stations(stationsOfType.With(self[0].szCpuTypeName));
    // Comes before the unit check, so the only CPU of its type is its own clone even without
    // units.
    if (candidates.size() == 1) return {cpu};
    const std::vector<_STDBUNITINFO> own = Units(unitsOfCpu.With(std::int64_t{cpu}));
    if (own.empty()) return clones;

    // A single unit with a network number other than -1 is enough to choose the comparison by own
    // units.
    const bool networked =
        std::any_of(own.begin(), own.end(), [](const _STDBUNITINFO& u) { return u.lNetworkNumber != -1; });
    if (networked) {
        for (const _STDBSTATIONINFO& c : candidates) {
            if (c.lCpuID == cpu ||
                UnitListsMatch(own, Units(unitsOfCpu.With(std::int64_t{c.lCpuID})), SameOwnUnitFields))
                clones.push_back(c.lCpuID);
        }
        return clones;
    }
    // Two steps lead to the relay's units: the relay unit gives its owner's CPU, and that CPU
    // gives the list. If either finds nothing, there is nothing to compare and the result is
    // empty.
    const std::vector<_STDBUNITINFO> relay = Units(unitById.With(std::int64_t{self[0].lRelayUnitID}));
    if (relay.empty()) return clones;
    const std::vector<_STDBUNITINFO> relayUnits = Units(unitsOfCpu.With(std::int64_t{relay[0].lCpuID}));
    if (relayUnits.empty()) return clones;
    for (const _STDBSTATIONINFO& c : candidates) {
        // The CPU is accepted without comparing it to itself, which also saves two queries.
        if (c.lCpuID == cpu) {
            clones.push_back(cpu);
            continue;
        }
        const std::vector<_STDBUNITINFO> theirRelay = Units(unitById.With(std::int64_t{c.lRelayUnitID}));
        if (theirRelay.empty()) continue;
        if (UnitListsMatch(relayUnits, Units(unitsOfCpu.With(std::int64_t{theirRelay[0].lCpuID})), SameRelayCpuFields))
            clones.push_back(c.lCpuID);
    }
    return clones;
}

StationList CCLinkStations(Db& db, std::int32_t unit) {
    CallScope call(db);
    Stmt& unitById = db.Prepare(UnitsSql("\"UNIT ID\" = ?1"));
    Stmt& stationById = db.Prepare(StationsSql("\"CPU ID\" = ?1"));
    Stmt& behind = db.Prepare(StationsSql("\"Relay UNIT ID\" = ?1", "\"Cnct Station Number\", "));
    Stmt& ownUnit = db.Prepare(UnitsSql(R"("CPU ID" = ?1 AND "Link Type" = 1 AND "Station Number" = ?2)"));
    Stmt& connections = db.Prepare(R"(SELECT count(*) FROM "Cnct" WHERE "CPU ID" = ?1)");

    StationList list;
    const std::vector<_STDBUNITINFO> self = Units(unitById.With(std::int64_t{unit}));
    if (self.empty()) return list;
    const std::vector<_STDBSTATIONINFO> station = Stations(stationById.With(std::int64_t{self[0].lCpuID}));
    if (station.empty()) return list;
    list.units.push_back(self[0]);
    list.stations.push_back(station[0]);
    for (const _STDBSTATIONINFO& s : Stations(behind.With(std::int64_t{unit}))) {
        ownUnit.With(std::int64_t{s.lCpuID}, std::int64_t{s.lCnctStationNumber});
        if (!ownUnit.Step()) continue;
        const _STDBUNITINFO own = ReadUnit(ownUnit);
        connections.With(std::int64_t{own.lCpuID});
        if (!connections.Step() || connections.Int(0) == 0) continue;
        list.units.push_back(own);
        list.stations.push_back(s);
    }
    return list;
}

StationList ZenringStations(Db& db, std::int32_t unit) {
    CallScope call(db);
    Stmt& unitById = db.Prepare(UnitsSql("\"UNIT ID\" = ?1"));
    Stmt& network = db.Prepare(UnitsSql("\"Network Number\" = ?1", "\"CPU ID\", "));
    Stmt& connections = db.Prepare(R"(SELECT count(*) FROM "Cnct" WHERE "CPU ID" = ?1)");
    Stmt& stationById = db.Prepare(StationsSql("\"CPU ID\" = ?1"));

    StationList list;
    const std::vector<_STDBUNITINFO> self = Units(unitById.With(std::int64_t{unit}));
    if (self.empty()) return list;
    const std::vector<_STDBUNITINFO> units = Units(network.With(std::int64_t{self[0].lNetworkNumber}));
    // A network without a recorded total lists nothing.
    if (std::none_of(units.begin(), units.end(),
                     [](const _STDBUNITINFO& u) { return u.lAllStationNumber != -1 && u.lAllStationNumber != 0; }))
        return list;
    std::bitset<65> taken;
    std::vector<_STDBUNITINFO> kept;
    for (const _STDBUNITINFO& u : units) {
        if (u.lLinkType != 0 || u.lStationType == 8 || u.lStationNumber < 0 || u.lStationNumber > 64 ||
            taken.test(static_cast<std::size_t>(u.lStationNumber)))
            continue;
        connections.With(std::int64_t{u.lCpuID});
        if (!connections.Step() || connections.Int(0) == 0) continue;
        kept.push_back(u);
        taken.set(static_cast<std::size_t>(u.lStationNumber));
    }
    std::sort(kept.begin(), kept.end(),
              [](const _STDBUNITINFO& a, const _STDBUNITINFO& b) { return a.lStationNumber < b.lStationNumber; });
    for (const _STDBUNITINFO& u : kept) {
        stationById.With(std::int64_t{u.lCpuID});
        list.units.push_back(u);
        list.stations.push_back(stationById.Step() ? ReadStation(stationById) : _STDBSTATIONINFO{});
    }
    return list;
}

void Compact(const std::string& file) {
    Db db(file, true);
    // SQLite does not allow VACUUM inside a transaction, so there is no BEGIN here.
    db.Exec("VACUUM");
}

void CopyTo(const std::string& file, const std::string& folder) {
    const std::string target = folder + "/" + kShareDatabaseName;
    const std::string temp = target + ".tmp";
    // VACUUM INTO fails if its target already exists with content, so a leftover from an
    // interrupted copy is removed first. Usually there is none, and the result is ignored.
    std::remove(temp.c_str());
    {
        Db db(file, false);
        Stmt& vacuum = db.Prepare("VACUUM INTO ?1");
        vacuum.With(temp.c_str());
        vacuum.Step();
    }
    // The data reaches the disk before the rename, so the final name does not end up on a partly
    // written file after a crash. The temporary file sits in the same folder because rename cannot
    // cross file systems.
    SyncFile(temp);
    if (std::rename(temp.c_str(), target.c_str()) != 0) throw std::runtime_error("rename " + temp);
}

}  // namespace bench::sqlite
