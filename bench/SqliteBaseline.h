// The baseline: each service's logical work written directly against the
// SQLite C API, as a careful user would write it without the library, on the
// very file the library made. Every function is one call: it opens the file
// (read-only for reads), prepares its statements once, binds, steps, reads
// the columns into the same records, finalizes and closes; a write runs in
// one transaction. Rows come in the library's order (sort key, then rowid).
// A failing SQLite call throws std::runtime_error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <VarnelNetDB/ShareDBRecords.h>

namespace bench::sqlite {

// The Unit rows whose `column` equals `id`, by the count protocol: at most
// `capacity` stored, the number found returned.
std::int32_t UnitsWhere(const std::string& file, const char* column, std::int32_t id, _STDBUNITINFO* units,
                        std::int32_t capacity);

// Inserts the units in one transaction.
void WriteUnits(const std::string& file, const _STDBUNITINFO* units, std::int32_t count);

// Reserves `number` identifiers from the "ID Master" counter `counter`.
std::int32_t NewId(const std::string& file, const char* counter, std::int32_t number);

// The `column` values of every row of `table`, by the count protocol.
std::int32_t AllIds(const std::string& file, const char* table, const char* column, std::int32_t* ids,
                    std::int32_t capacity);

// Deletes the rows of `table` whose `column` equals `id`, in one transaction.
void ClearWhere(const std::string& file, const char* table, const char* column, std::int32_t id);

// The CPUs reached through a unit, by the count protocol.
std::int32_t RelayCpus(const std::string& file, std::int32_t unit, std::int32_t* cpus, std::int32_t capacity);

// The clones of a CPU, judged as the library judges them.
std::vector<std::int32_t> CloneCpus(const std::string& file, std::int32_t cpu);

// A unit's network as the station lists give it: unit and station entries.
struct StationList {
    std::vector<_STDBSTATIONINFO> stations;
    std::vector<_STDBUNITINFO> units;
};
StationList CCLinkStations(const std::string& file, std::int32_t unit);
StationList ZenringStations(const std::string& file, std::int32_t unit);

// Compacts the file in place (VACUUM).
void Compact(const std::string& file);

// Writes a compacted copy of the file into `folder` under the same name:
// VACUUM INTO a temporary file there, synced, then renamed into place.
void CopyTo(const std::string& file, const std::string& folder);

}  // namespace bench::sqlite
