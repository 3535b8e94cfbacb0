// The baseline: each service's logical work written directly against the
// SQLite C API, as a careful user would write it without the library, on the
// very file the library made. Every function is one call on a connection:
// it prepares each of its statements once on that connection (reusing those
// prepared by earlier calls), binds, steps, reads the columns into the same
// records and resets them; a write runs in one transaction. Rows come in the
// library's order (sort key, then rowid). Two ways to run them:
// - per call, as the library's design does: a new connection for every call
//   (open, prepare, ..., finalize, close);
// - kept: one connection and its prepared statements for all the calls, the
//   least any host could spend on the same rows.
// Both set the journal mode (writers) and `synchronous` as the library's
// settings give them. A failing SQLite call throws std::runtime_error.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <VarnelNetDB/ShareDBRecords.h>

struct sqlite3;

namespace bench::sqlite {

class Stmt;

// A connection to the file (read-only unless `write`) and the statements
// prepared on it, each once.
class Db {
public:
    Db(const std::string& file, bool write);
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    sqlite3* get() const { return m_db; }
    const std::string& file() const { return m_file; }
    void Exec(const char* sql);
    // The statement of that text, prepared on its first use.
    Stmt& Prepare(const std::string& sql);
    // Resets every statement, so that none holds the file between calls.
    void ResetAll() noexcept;

private:
    std::string m_file;
    sqlite3* m_db = nullptr;
    std::map<std::string, std::unique_ptr<Stmt>> m_statements;
};

// The Unit rows whose `column` equals `id`, by the count protocol: at most
// `capacity` stored, the number found returned.
std::int32_t UnitsWhere(Db& db, const char* column, std::int32_t id, _STDBUNITINFO* units, std::int32_t capacity);

// Inserts the units in one transaction.
void WriteUnits(Db& db, const _STDBUNITINFO* units, std::int32_t count);

// Reserves `number` identifiers from the "ID Master" counter `counter`.
std::int32_t NewId(Db& db, const char* counter, std::int32_t number);

// The `column` values of every row of `table`, by the count protocol.
std::int32_t AllIds(Db& db, const char* table, const char* column, std::int32_t* ids, std::int32_t capacity);

// Deletes the rows of `table` whose `column` equals `id`, in one transaction.
void ClearWhere(Db& db, const char* table, const char* column, std::int32_t id);

// The CPUs reached through a unit, by the count protocol.
std::int32_t RelayCpus(Db& db, std::int32_t unit, std::int32_t* cpus, std::int32_t capacity);

// The clones of a CPU, judged as the library judges them.
std::vector<std::int32_t> CloneCpus(Db& db, std::int32_t cpu);

// A unit's network as the station lists give it: unit and station entries.
struct StationList {
    std::vector<_STDBSTATIONINFO> stations;
    std::vector<_STDBUNITINFO> units;
};
StationList CCLinkStations(Db& db, std::int32_t unit);
StationList ZenringStations(Db& db, std::int32_t unit);

// Runs `body(db, args...)` on a new connection to `file`, closed after it:
// a baseline call per call.
template <typename Body, typename... Args>
auto PerCall(const std::string& file, bool write, Body body, Args... args) {
    Db db(file, write);
    return body(db, args...);
}

// Compacts the file in place (VACUUM).
void Compact(const std::string& file);

// Writes a compacted copy of the file into `folder` under the same name:
// VACUUM INTO a temporary file there, synced, then renamed into place.
void CopyTo(const std::string& file, const std::string& folder);

}  // namespace bench::sqlite
