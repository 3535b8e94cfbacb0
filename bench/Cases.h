// The names of the benchmark cases, and which goal each read or write is
// held to. Shared by the cases and the report.
#pragma once

#include <array>
#include <string_view>

namespace bench::cases {

constexpr const char* kOurs = "ours";
constexpr const char* kSqlite = "sqlite";  // the baseline, a new connection per call
constexpr const char* kKept = "kept";      // the baseline on one connection kept with its statements

constexpr const char* kUnitsOfCpu = "units_of_cpu";           // GetShareDBData, the units of one CPU
constexpr const char* kUnitById = "unit_by_id";               // GetShareDBData, one unit by its identifier
constexpr const char* kSetUnits = "set_units_1000";           // SetShareDBData, 1,000 Unit records
constexpr const char* kNewId = "new_id";                      // GetNewID
constexpr const char* kAllIds = "all_ids";                    // GetAllID, every unit
constexpr const char* kClearCpu = "clear_cpu";                // ClearShareDBData, the units of one CPU
constexpr const char* kRelayCpus = "relay_cpus";              // GetCpuIDInStationFromRlyUnitID
constexpr const char* kCloneCpus = "clone_cpus";              // GetCloneCpuID
constexpr const char* kCCLinkStations = "cclink_stations";    // GetStationOfCCLinkInformation
constexpr const char* kZenringStations = "zenring_stations";  // GetStationOfZenringInformation
constexpr const char* kRemodel = "remodel";                   // RemodelDataBase
constexpr const char* kDownload = "download";                 // DownLoadDataBase

// Reads: within 1.5 times the per-call baseline and 1.5 times the kept one
// (by time here; bench/run holds the instructions per call to the same).
constexpr double kReadLimit = 1.5;
constexpr double kKeptReadLimit = 1.5;
constexpr std::array<std::string_view, 7> kReads = {kUnitsOfCpu, kUnitById,       kAllIds,         kRelayCpus,
                                                    kCloneCpus,  kCCLinkStations, kZenringStations};
// The bulk write and GetNewID: within 1.5 times the per-call baseline.
constexpr double kWriteLimit = 1.5;
constexpr std::array<std::string_view, 2> kWrites = {kSetUnits, kNewId};
// Lookups by identifier: about flat from 64 to 4096 CPUs, at most
// logarithmic (log 4096 / log 64 = 2).
constexpr double kLookupGrowthLimit = 2.0;
constexpr std::array<std::string_view, 3> kLookups = {kUnitsOfCpu, kUnitById, kRelayCpus};
// Topology queries: linear in their candidates or stations, so the time per
// candidate or station grows at most logarithmically.
constexpr std::array<std::string_view, 3> kTopology = {kCloneCpus, kCCLinkStations, kZenringStations};

}  // namespace bench::cases
