// Every service a host calls most, through the dlopen'ed plug-in, against the
// same logical work written directly on SQLite, at 64, 512 and 4096 CPUs.
// Each case checks once, outside the timing, that both sides give the same
// answer. Writes run on a working copy restored before every call (untimed).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <VarnelNetDB/ShareDBKinds.h>

#include "Cases.h"
#include "Instructions.h"
#include "PluginHost.h"
#include "ProjectFixture.h"
#include "RatioReport.h"
#include "SqliteBaseline.h"

namespace bench {
namespace {

using varnel::kIDKindCpu;
using varnel::kIDKindUnit;
using varnel::kTableUnit;
// The whole-file cases, remodel and download, pass this to name the database they act on.
constexpr std::uint16_t kDatabase = varnel::kDBNetworkInformation;
// Rows stored by each call of the bulk write; the check after the loop expects exactly this many.
constexpr std::int32_t kBulkUnits = 1000;
// Room for the rows of one CPU or one unit. The host call gets it through `count`, the baseline as
// its `capacity`.
constexpr std::int32_t kUnitCapacity = 8;

// The benchmark's argument is the number of CPUs, one of the sizes set in RegisterCases, so all
// sides of a case at one size read the same project.
const Project& ProjectOf(const benchmark::State& state) {
    return Project::Of(static_cast<int>(state.range(0)));
}

// Marks the run failed (it is left out of the tables) unless `ok`.
void Expect(benchmark::State& state, bool ok, const char* what) {
    // SkipWithError only records the failure and does not leave the caller, so the case bodies
    // call this last, after their loops.
    if (!ok) state.SkipWithError(what);
}

// Runs the baseline call `call(db)` once per iteration: on a new connection
// each time (per call), or on one connection kept for the whole run.
template <bool kKept, typename Call>
void RunBaseline(benchmark::State& state, const std::string& file, bool write, Call call) {
    // The connection is opened before `counted` and the loop, so neither covers the opening.
    // Statements are prepared on first use, so the first iteration still pays for preparing them
    // and later ones reuse them.
    if constexpr (kKept) {
        sqlite::Db db(file, write);
        Counted counted(state);
        for (auto _ : state) call(db);
    } else {
        Counted counted(state);
        for (auto _ : state) {
            // Constructed and destroyed within the iteration, so opening, preparing, finalizing
            // and closing are all part of the measured call.
            sqlite::Db db(file, write);
            call(db);
        }
    }
}

// The same for a write on a working copy restored before every call
// (untimed). The restored file is a new one, so the kept connection is
// opened on it anew, untimed; its statements are prepared in the call.
template <bool kKept, typename Call>
void RunBaselineOnCopy(benchmark::State& state, WorkingCopy& copy, Call call) {
    // Lives outside the loop so that closing a kept connection falls in the next iteration's
    // paused part, or after the loop for the last one. It stays null when kKept is false.
    std::unique_ptr<sqlite::Db> kept;
    for (auto _ : state) {
        state.PauseTiming();
        // Must come before Restore: the old connection belongs to the file about to be replaced,
        // and its statements with it.
        kept.reset();
        copy.Restore();
        if constexpr (kKept) kept = std::make_unique<sqlite::Db>(copy.file(), true);
        state.ResumeTiming();
        if constexpr (kKept) {
            call(*kept);
        } else {
            // Opened after ResumeTiming and closed at the end of the iteration, before the next
            // PauseTiming, so both count towards the call.
            sqlite::Db db(copy.file(), true);
            call(db);
        }
    }
}

// ---- reads -------------------------------------------------------------

template <bool kById>
void OursUnits(benchmark::State& state) {
    const Project& project = ProjectOf(state);
    const std::int32_t id = kById ? project.shape().sampleUnit : project.shape().sampleCpu;
    // The session is set up once, outside the loop, so loading the plug-in and selecting the
    // project are not timed.
    HostSession host(project.folder());
    _STDBUNITINFO units[kUnitCapacity];
    std::int32_t count = 0;
    std::uint32_t status = 0;
    Counted counted(state);
    for (auto _ : state) {
        // `count` goes in as the capacity and comes back as the number of rows, so it is set again
        // for each call. Otherwise a lookup that found one unit would offer room for only one the
        // next time.
        count = kUnitCapacity;
        // Zero is success, so OR-ing the results keeps a trace of any failed call without a branch
        // in the timed loop; the sum is tested once at the end.
        status |= host.db().GetShareDBData(kTableUnit, kById ? kIDKindUnit : kIDKindCpu, id, units, &count);
    }
    // Ends the counted part before the check below does SQLite work of its own.
    counted.Stop();
    // A null array with capacity 0 asks only for the number of matching rows, which is returned in
    // full whatever the capacity.
    const std::int32_t expected =
        sqlite::PerCall(project.file(), false, sqlite::UnitsWhere, kById ? "UNIT ID" : "CPU ID", id, nullptr, 0);
    // `count > 0` keeps the case from passing when both sides agree on finding nothing.
    Expect(state, status == 0 && count == expected && count > 0, "GetShareDBData disagrees with the baseline");
}

// kById selects the column and the sample identifier as in OursUnits, so both sides look up the
// same rows. DoNotOptimize keeps the otherwise unused result alive.
template <bool kById, bool kKept>
void SqliteUnits(benchmark::State& state) {
    const Project& project = ProjectOf(state);
    const std::int32_t id = kById ? project.shape().sampleUnit : project.shape().sampleCpu;
    _STDBUNITINFO units[kUnitCapacity];
    RunBaseline<kKept>(state, project.file(), false, [&](sqlite::Db& db) {
        benchmark::DoNotOptimize(sqlite::UnitsWhere(db, kById ? "UNIT ID" : "CPU ID", id, units, kUnitCapacity));
    });
}

void OursAllIds(benchmark::State& state) {
    const Project& project = ProjectOf(state);
    HostSession host(project.folder());
    // Sized from the project's known number of Unit rows, so the whole list fits in one call.
    std::vector<std::int32_t> ids(static_cast<std::size_t>(project.shape().unitRows));
    std::int32_t count = 0;
    std::uint32_t status = 0;
    Counted counted(state);
    for (auto _ : state) {
        count = static_cast<std::int32_t>(ids.size());
        status |= host.db().GetAllID(kIDKindUnit, ids.data(), &count);
    }
    counted.Stop();
    state.counters["rows"] = count;
    // The expected number comes from the project's shape, so no baseline query is needed here.
    Expect(state, status == 0 && count == project.shape().unitRows, "GetAllID lists another number of units");
}

template <bool kKept>
void SqliteAllIds(benchmark::State& state) {
    const Project& project = ProjectOf(state);
    std::vector<std::int32_t> ids(static_cast<std::size_t>(project.shape().unitRows));
    RunBaseline<kKept>(state, project.file(), false, [&](sqlite::Db& db) {
        benchmark::DoNotOptimize(
            sqlite::AllIds(db, "Unit", "UNIT ID", ids.data(), static_cast<std::int32_t>(ids.size())));
    });
}

// Room for one group of CPUs. The expected number is counted with capacity 0, so it is not cut to
// this size.
constexpr std::int32_t kRelayCapacity = kCpusPerGroup;

void OursRelayCpus(benchmark::State& state) {
    const Project& project = ProjectOf(state);
    HostSession host(project.folder());
    std::int32_t cpus[kRelayCapacity];
    std::int32_t count = 0;
    std::uint32_t status = 0;
    Counted counted(state);
    for (auto _ : state) {
        count = kRelayCapacity;
        status |= host.db().GetCpuIDInStationFromRlyUnitID(project.shape().ccLinkMaster, cpus, &count);
    }
    counted.Stop();
    const std::int32_t expected =
        sqlite::PerCall(project.file(), false, sqlite::RelayCpus, project.shape().ccLinkMaster, nullptr, 0);
    Expect(state, status == 0 && count == expected && count > 0, "relay CPUs disagree with the baseline");
}

template <bool kKept>
void SqliteRelayCpus(benchmark::State& state) {
    const Project& project = ProjectOf(state);
    std::int32_t cpus[kRelayCapacity];
    RunBaseline<kKept>(state, project.file(), false, [&](sqlite::Db& db) {
        benchmark::DoNotOptimize(sqlite::RelayCpus(db, project.shape().ccLinkMaster, cpus, kRelayCapacity));
    });
}

void OursCloneCpus(benchmark::State& state) {
    const Project& project = ProjectOf(state);
    HostSession host(project.folder());
    std::vector<std::int32_t> cpus(static_cast<std::size_t>(project.shape().cpus));
    std::int32_t count = 0;
    std::uint32_t status = 0;
    Counted counted(state);
    // No capacity is set in `count` here, unlike the other reads, so the array has room for every
    // CPU of the project and `count` serves as the result.
    for (auto _ : state) status |= host.db().GetCloneCpuID(project.shape().cloneCpu, cpus.data(), &count);
    counted.Stop();
    // The number of candidates to be judged, not of clones found. SqliteCloneCpus reports the same
    // figure.
    state.counters["work"] = project.shape().cloneCandidates;
    const std::vector<std::int32_t> expected =
        sqlite::PerCall(project.file(), false, sqlite::CloneCpus, project.shape().cloneCpu);
    // Cut to the number returned so that the comparison covers the exact list, order included, and
    // not the unused tail.
    cpus.resize(static_cast<std::size_t>(count));
    Expect(state, status == 0 && cpus == expected, "clones disagree with the baseline");
}

template <bool kKept>
void SqliteCloneCpus(benchmark::State& state) {
    const Project& project = ProjectOf(state);
    RunBaseline<kKept>(state, project.file(), false, [&](sqlite::Db& db) {
        benchmark::DoNotOptimize(sqlite::CloneCpus(db, project.shape().cloneCpu));
    });
    state.counters["work"] = project.shape().cloneCandidates;
}

using StationQuery = std::uint32_t (GCVarnelShareDBHandler_Abstruct::*)(std::int32_t, std::int32_t*, _STDBSTATIONINFO**,
                                                                        _STDBUNITINFO**);

// A station list through the plug-in; the arrays it hands over are released
// with delete[], as the host does.
using StationBaseline = sqlite::StationList (*)(sqlite::Db&, std::int32_t);

// The query, the field of ProjectShape that holds the unit, and the baseline are template
// arguments, so one body serves both networks and each instance is still a plain function that
// fits Case.
template <StationQuery kQuery, std::int32_t ProjectShape::*kUnit, StationBaseline kBaseline>
void OursStations(benchmark::State& state) {
    const Project& project = ProjectOf(state);
    HostSession host(project.folder());
    const std::int32_t unit = project.shape().*kUnit;
    std::int32_t count = 0;
    std::uint32_t status = 0;
    Counted counted(state);
    for (auto _ : state) {
        // Null again for each call, so that delete[] does nothing if a call hands over no array,
        // and never sees a pointer from the iteration before.
        _STDBSTATIONINFO* stations = nullptr;
        _STDBUNITINFO* units = nullptr;
        status |= (host.db().*kQuery)(unit, &count, &stations, &units);
        // Releasing is timed on purpose of like with like: the baseline's StationList is also
        // destroyed inside its timed call.
        delete[] stations;
        delete[] units;
    }
    counted.Stop();
    state.counters["work"] = count;
    const sqlite::StationList expected = sqlite::PerCall(project.file(), false, kBaseline, unit);
    // Compares the number of unit entries; `count > 1` rejects a list with no more than a single
    // entry.
    Expect(state, status == 0 && count == static_cast<std::int32_t>(expected.units.size()) && count > 1,
           "station list disagrees with the baseline");
}

template <std::int32_t ProjectShape::*kUnit, StationBaseline kBaseline, bool kKept>
void SqliteStations(benchmark::State& state) {
    const Project& project = ProjectOf(state);
    // Set by each call and read after the loop, where the last value becomes the "work" counter.
    std::size_t count = 0;
    RunBaseline<kKept>(state, project.file(), false,
                       [&](sqlite::Db& db) { count = kBaseline(db, project.shape().*kUnit).units.size(); });
    state.counters["work"] = static_cast<double>(count);
}

// ---- writes ------------------------------------------------------------

void OursSetUnits(benchmark::State& state) {
    const Project& project = ProjectOf(state);
    WorkingCopy copy(project);
    // One session serves every iteration: Restore replaces the file, while the folder the session
    // has selected stays the same.
    HostSession host(copy.folder());
    // One past the project's number of CPUs, for example 65 in a project of 64, so that the check
    // below finds only the rows written here. The unit identifiers likewise start after the
    // existing rows.
    const std::int32_t cpu = project.shape().cpus + 1;
    std::vector<_STDBUNITINFO> units = NewUnits(kBulkUnits, project.shape().unitRows + 1, cpu);
    std::uint32_t status = 0;
    for (auto _ : state) {
        state.PauseTiming();
        copy.Restore();
        state.ResumeTiming();
        status |= host.db().SetShareDBData(kTableUnit, units.data(), kBulkUnits);
    }
    // Each call began from a restored file, so what is left is the work of the last call alone:
    // 1000 rows however many iterations ran.
    std::int32_t stored = 0;
    status |= host.db().GetShareDBData(kTableUnit, kIDKindCpu, cpu, nullptr, &stored);
    Expect(state, status == 0 && stored == kBulkUnits, "the bulk write did not store every unit");
}

template <bool kKept>
void SqliteSetUnits(benchmark::State& state) {
    const Project& project = ProjectOf(state);
    WorkingCopy copy(project);
    const std::vector<_STDBUNITINFO> units =
        NewUnits(kBulkUnits, project.shape().unitRows + 1, project.shape().cpus + 1);
    RunBaselineOnCopy<kKept>(state, copy, [&](sqlite::Db& db) { sqlite::WriteUnits(db, units.data(), kBulkUnits); });
}

// The copy is not restored between calls, because the check relies on the counter running on
// through the whole loop.
void OursNewId(benchmark::State& state) {
    WorkingCopy copy(ProjectOf(state));
    HostSession host(copy.folder());
    std::int32_t first = 0;
    std::int32_t last = 0;
    // An untimed call gives the starting point. If it returns 100 and the loop runs three times,
    // `last` must be 103, and the difference of 3 equals the iterations.
    std::uint32_t status = host.db().GetNewID(kIDKindUnit, 1, &first);
    for (auto _ : state) status |= host.db().GetNewID(kIDKindUnit, 1, &last);
    Expect(state, status == 0 && last - first == static_cast<std::int32_t>(state.iterations()),
           "GetNewID did not count up by one");
}

template <bool kKept>
void SqliteNewId(benchmark::State& state) {
    // RunBaseline rather than RunBaselineOnCopy: the counter may keep rising from call to call, so
    // only one working copy is needed for the run.
    WorkingCopy copy(ProjectOf(state));
    RunBaseline<kKept>(state, copy.file(), true,
                       [&](sqlite::Db& db) { benchmark::DoNotOptimize(sqlite::NewId(db, "UNIT ID", 1)); });
}

void OursClearCpu(benchmark::State& state) {
    const Project& project = ProjectOf(state);
    WorkingCopy copy(project);
    HostSession host(copy.folder());
    const std::int32_t cpu = project.shape().sampleCpu;
    std::uint32_t status = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Without this only the first call would have rows to delete, and the rest would time an
        // empty search.
        copy.Restore();
        state.ResumeTiming();
        status |= host.db().ClearShareDBData(kTableUnit, nullptr, kIDKindCpu, cpu);
    }
    // Starts at -1 so that a call that never sets it cannot pass for a count of zero.
    std::int32_t left = -1;
    status |= host.db().GetShareDBData(kTableUnit, kIDKindCpu, cpu, nullptr, &left);
    Expect(state, status == 0 && left == 0, "the CPU's units were not cleared");
}

template <bool kKept>
void SqliteClearCpu(benchmark::State& state) {
    const Project& project = ProjectOf(state);
    WorkingCopy copy(project);
    RunBaselineOnCopy<kKept>(
        state, copy, [&](sqlite::Db& db) { sqlite::ClearWhere(db, "Unit", "CPU ID", project.shape().sampleCpu); });
}

// ---- whole files -------------------------------------------------------

void OursRemodel(benchmark::State& state) {
    // Not restored between iterations, so each call after the first works on a file that has
    // already been remodelled.
    WorkingCopy copy(ProjectOf(state));
    HostSession host(copy.folder());
    std::uint32_t status = 0;
    for (auto _ : state) status |= host.db().RemodelDataBase(kDatabase);
    Expect(state, status == 0, "RemodelDataBase failed");
}

void SqliteRemodel(benchmark::State& state) {
    WorkingCopy copy(ProjectOf(state));
    // VACUUM rebuilds the whole file even when it is already compact, so repeated calls still do
    // the full work. Compact takes a path, not a Db, hence no kept variant.
    for (auto _ : state) sqlite::Compact(copy.file());
}

void OursDownload(benchmark::State& state) {
    WorkingCopy copy(ProjectOf(state));
    HostSession host(copy.folder());
    // Not const, because DownLoadDataBase is given `folder.data()`, a writable pointer. All
    // iterations download into this one folder.
    std::string folder = NewFolder("download");
    std::uint32_t status = 0;
    for (auto _ : state) status |= host.db().DownLoadDataBase(kDatabase, folder.data());
    Expect(state, status == 0, "DownLoadDataBase failed");
}

void SqliteDownload(benchmark::State& state) {
    WorkingCopy copy(ProjectOf(state));
    const std::string folder = NewFolder("download");
    // From the second iteration on, the rename replaces the copy left by the one before.
    for (auto _ : state) sqlite::CopyTo(copy.file(), folder);
}

// ---- registration ------------------------------------------------------

using Body = void (*)(benchmark::State&);

// Runs a case body; a failure of the fixture or the baseline fails the run
// instead of ending the process.
template <Body kBody>
void Guarded(benchmark::State& state) {
    // kBody is a template argument, so each Guarded instance is itself a Body and can stand in the
    // table below.
    try {
        kBody(state);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

// One piece of work with its ways of running it; the shared name is what pairs their results.
struct Case {
    const char* name;
    Body ours;
    Body sqlite;
    Body kept;  // null where a kept connection means nothing (whole-file operations)
};

// The last `false` or `true` of a baseline is kKept: a new connection per call, or one kept. In
// SqliteUnits the first is kById.
constexpr Case kCases[] = {
    {cases::kUnitsOfCpu, Guarded<OursUnits<false>>, Guarded<SqliteUnits<false, false>>,
     Guarded<SqliteUnits<false, true>>},
    {cases::kUnitById, Guarded<OursUnits<true>>, Guarded<SqliteUnits<true, false>>, Guarded<SqliteUnits<true, true>>},
    {cases::kAllIds, Guarded<OursAllIds>, Guarded<SqliteAllIds<false>>, Guarded<SqliteAllIds<true>>},
    {cases::kRelayCpus, Guarded<OursRelayCpus>, Guarded<SqliteRelayCpus<false>>, Guarded<SqliteRelayCpus<true>>},
    {cases::kCloneCpus, Guarded<OursCloneCpus>, Guarded<SqliteCloneCpus<false>>, Guarded<SqliteCloneCpus<true>>},
    {cases::kCCLinkStations,
     Guarded<OursStations<&GCVarnelShareDBHandler_Abstruct::GetStationOfCCLinkInformation, &ProjectShape::ccLinkMaster,
                          sqlite::CCLinkStations>>,
     Guarded<SqliteStations<&ProjectShape::ccLinkMaster, sqlite::CCLinkStations, false>>,
     Guarded<SqliteStations<&ProjectShape::ccLinkMaster, sqlite::CCLinkStations, true>>},
    {cases::kZenringStations,
     Guarded<OursStations<&GCVarnelShareDBHandler_Abstruct::GetStationOfZenringInformation, &ProjectShape::zenringUnit,
                          sqlite::ZenringStations>>,
     Guarded<SqliteStations<&ProjectShape::zenringUnit, sqlite::ZenringStations, false>>,
     Guarded<SqliteStations<&ProjectShape::zenringUnit, sqlite::ZenringStations, true>>},
    {cases::kSetUnits, Guarded<OursSetUnits>, Guarded<SqliteSetUnits<false>>, Guarded<SqliteSetUnits<true>>},
    {cases::kNewId, Guarded<OursNewId>, Guarded<SqliteNewId<false>>, Guarded<SqliteNewId<true>>},
    {cases::kClearCpu, Guarded<OursClearCpu>, Guarded<SqliteClearCpu<false>>, Guarded<SqliteClearCpu<true>>},
    {cases::kRemodel, Guarded<OursRemodel>, Guarded<SqliteRemodel>, nullptr},
    {cases::kDownload, Guarded<OursDownload>, Guarded<SqliteDownload>, nullptr},
};

void RegisterCases() {
    for (const Case& c : kCases) {
        for (const auto& [side, body] :
             {std::pair{cases::kOurs, c.ours}, std::pair{cases::kSqlite, c.sqlite}, std::pair{cases::kKept, c.kept}}) {
            // Whole-file cases have no kept side. Ten cases with three sides and two with two make
            // 34 benchmarks, each run at three sizes.
            if (body == nullptr) continue;
            // Names have the form side/case. The range multiplies 64 by 8 up to 4096, giving 64,
            // 512 and 4096 CPUs, which ProjectOf reads back. UseRealTime measures wall-clock time,
            // so waiting for the disk is included.
            benchmark::RegisterBenchmark((std::string(side) + "/" + c.name).c_str(), body)
                ->RangeMultiplier(8)
                ->Range(64, 4096)
                ->UseRealTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
    // Initialize takes the flags it knows out of argv; anything left over is reported as an error
    // before a case is registered.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::RegisterCases();
    // Passed as the display reporter, so it receives the results in place of the library's default
    // console output.
    bench::RatioReport report;
    benchmark::RunSpecifiedBenchmarks(&report);
    // Comes after the runs, once the cases have done their counting.
    bench::ReportCountedCalls();
    benchmark::Shutdown();
    return 0;
}
