// Hosts as they run in practice: several processes, each with several
// threads and a handler per thread, all on one share database, with a mixed
// load (reads, 20-row writes, identifiers, clears, bulk updates, topology
// questions, rebuilds, downloads). Every call's status is kept in a ledger;
// afterwards the file passes SQLite's integrity check, every write reported
// stored is there whole and every refused one left nothing, every bulk update
// reported done holds, no identifier was handed out twice, and nothing failed
// but the documented locking error. In both journal modes.
//
// Threads of one process share its POSIX locks on the file: a descriptor of
// the database closed by any of them drops every lock of all the others'
// connections, which only this shape of load can show.
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <VarnelDao/JetError.h>

#include "TempDir.h"
#include "reliability/ReliabilitySupport.h"
#include "schema/Catalogue.h"

using namespace reliability;

namespace {

constexpr std::uint32_t kLocked = static_cast<std::uint32_t>(dao::jet::kTableLocked);
// A worker stores and clears units in whole sets of this size. A unit count that is no multiple of
// it therefore means a reader saw part of a call.
constexpr std::int32_t kRows = 20;

enum class Op : std::uint8_t { Read, AllIds, Write, NewId, Clear, Limit, Topology, Rebuild, Download };
// Indexed by the value of Op, so the names must stay in the order of the enumerators.
constexpr const char* kOpNames[] = {"read",  "all ids",  "write",   "new id",  "clear",
                                    "limit", "topology", "rebuild", "download"};

// One reported call.
struct Entry {
    Op op;
    std::uint32_t status;
    std::int32_t cpu;    // write, clear, limit, read: the CPU whose rows it concerns
    // All ids: the number of units in the whole file. Calls with nothing to report store 0.
    std::int32_t value;  // new id: the identifier; limit: the value; read: rows seen
};

// Worker w owns the entries from w * kLedgerSize on: worker 5 starts at 100000. A worker stops
// when its part is full, so it cannot run into the next one's.
constexpr std::size_t kLedgerSize = 20000;  // entries per worker

// The constructor makes the database, Run starts the processes whose threads each execute Worker,
// and Verify then compares the ledgers with the file. Workers share no lock of their own: each
// writes its own part of m_ledger and its own element of m_counts, and the parent reads both after
// Run has returned.
class ThreadedLoad {
public:
    ThreadedLoad(int processes, int threads, std::chrono::milliseconds duration)
        : m_processes(processes),
          m_threads(threads),
          m_duration(duration),
          m_ledger(static_cast<std::size_t>(processes * threads) * kLedgerSize),
          m_counts(static_cast<std::size_t>(processes * threads)) {
        // This project goes out of scope with the constructor, before Run starts any process, so
        // the workers open handlers of their own on a database that already exists.
        Project project(m_dir.path());
        EXPECT_EQ(project.api().CreateShareDataBase(varnel::kDBNetworkInformation), 0u);
    }

    bool Run() {
        std::vector<std::function<int()>> jobs;
        jobs.reserve(m_processes);
        for (int p = 0; p < m_processes; ++p) {
            jobs.emplace_back([this, p] {
                std::vector<std::thread> threads;
                threads.reserve(m_threads);
                // Numbers the workers without gaps across processes: with 4 threads each, process
                // 2 runs workers 8 to 11. The number selects the ledger part, the copy folder, the
                // random seed and the range of CPU IDs.
                for (int t = 0; t < m_threads; ++t) threads.emplace_back([this, p, t] { Worker(p * m_threads + t); });
                for (auto& thread : threads) thread.join();
                return 0;
            });
        }
        const std::vector<int> codes = RunTogether(jobs, true);
        return std::all_of(codes.begin(), codes.end(), [](int code) { return code == 0; });
    }

    // Per written CPU: stored, cleared, and the last limit reported set.
    struct Written {
        bool stored = false;
        bool cleared = false;
        // Stays 0 until a bulk update succeeds, so Look expects a limit of 0 in rows that were
        // stored and not updated since.
        std::int32_t limit = 0;
    };
    // What the ledgers of every worker say was called and reported.
    struct Tally {
        std::int64_t calls = 0;
        std::map<std::uint32_t, std::int64_t> byStatus;
        std::map<std::string, std::int64_t> failuresByOp;
        std::int64_t torn = 0;
        std::set<std::int32_t> ids;
        std::int64_t idsDrawn = 0;
        std::map<std::int32_t, Written> written;

        // Entries of one worker must come in call order, since the last successful limit wins. The
        // order between workers does not matter, as no two of them write the same CPU.
        void Count(const Entry& e) {
            ++calls;
            ++byStatus[e.status];
            if (e.status != 0 && e.status != kLocked) ++failuresByOp[kOpNames[static_cast<int>(e.op)]];
            // A refused write gets no entry in `written`. Rows it left behind show up in Verify's
            // comparison of the total unit count instead.
            if (e.status != 0) return;
            switch (e.op) {
                case Op::Write:
                    written[e.cpu].stored = true;
                    break;
                case Op::Clear:
                    written[e.cpu].cleared = true;
                    break;
                case Op::Limit:
                    written[e.cpu].limit = e.value;
                    break;
                case Op::NewId:
                    ++idsDrawn;
                    ids.insert(e.value);
                    break;
                case Op::Read:
                    // A CPU's rows are all there or all gone: 0 or 20 is whole, 7 is torn.
                    torn += e.value == 0 || e.value == kRows ? 0 : 1;
                    break;
                case Op::AllIds:
                    // The total covers the units of every worker, so 60 is whole and 47 means that
                    // part of somebody's write or clear was visible.
                    torn += e.value % kRows == 0 ? 0 : 1;
                    break;
                default:
                    break;
            }
        }
    };
    // What the file holds of the writes the ledgers name.
    struct Found {
        std::int64_t missing = 0;
        std::int64_t leftOver = 0;
        std::int64_t wrongLimit = 0;
        std::int64_t present = 0;
        std::int64_t unreadable = 0;
    };

    Tally TallyLedgers() {
        Tally tally;
        for (std::size_t w = 0; w < m_counts.size(); ++w) {
            for (std::int32_t i = 0; i < m_counts[w]; ++i)
                tally.Count(m_ledger[w * kLedgerSize + static_cast<std::size_t>(i)]);
        }
        return tally;
    }

    // Counts are per CPU, except that a CPU with the right number of rows adds one to `missing`
    // for each row with an unexpected ID.
    static Found Look(Project& project, const std::map<std::int32_t, Written>& written) {
        Found found;
        for (const auto& [cpu, state] : written) {
            // One slot more than a write fills, so that a surplus row has room to appear and makes
            // the count differ from kRows.
            std::vector<_STDBUNITINFO> units(kRows + 1);
            std::int32_t count = kRows + 1;
            if (project.api().GetShareDBData(varnel::kTableUnit, varnel::kIDKindCpu, cpu, units.data(), &count) != 0) {
                ++found.unreadable;
                continue;
            }
            if (!state.stored || state.cleared) {
                found.leftOver += count == 0 ? 0 : 1;
                continue;
            }
            ++found.present;
            if (count != kRows) {
                ++found.missing;
                continue;
            }
            for (std::int32_t i = 0; i < kRows; ++i) {
                const _STDBUNITINFO& unit = units[static_cast<std::size_t>(i)];
                // Relies on the rows coming back in ascending unit ID: for CPU 100000, row 3 must
                // be unit 2000003.
                if (unit.lUnitID != FirstUnit(cpu) + i) ++found.missing;
                // The workers pass FirstUnit(cpu) to the bulk update, so the first row is the one
                // that carries the limit.
                if (i == 0 && unit.lLimit != state.limit) ++found.wrongLimit;
            }
        }
        return found;
    }

    void Verify(const std::string& subject) {
        const std::string integrity = IntegrityCheck(m_dir.file(kDBName));
        EXPECT_EQ(integrity, "ok");
        const Tally tally = TallyLedgers();
        // The names bind by position, so they must follow the order in which Tally declares its
        // members. The same holds for Found below, where all members have one type and a swap
        // would still compile.
        const auto& [calls, byStatus, failuresByOp, torn, ids, idsDrawn, written] = tally;
        Project project(m_dir.path());
        const Found found = Look(project, written);
        const auto& [missing, leftOver, wrongLimit, present, unreadable] = found;
        // No rows but those of the writes reported stored.
        std::int32_t allUnits = -1;
        EXPECT_EQ(project.api().GetAllID(varnel::kIDKindUnit, nullptr, &allUnits), 0u);

        std::int64_t failures = 0;
        for (const auto& [status, count] : byStatus) failures += status != 0 && status != kLocked ? count : 0;
        EXPECT_EQ(failures, 0) << "calls may fail only with the locking error";
        EXPECT_EQ(unreadable, 0) << "the file can be read afterwards";
        EXPECT_EQ(missing, 0) << "a write reported stored is there whole";
        EXPECT_EQ(leftOver, 0) << "a refused or cleared write left rows";
        EXPECT_EQ(wrongLimit, 0) << "a bulk update reported done holds";
        EXPECT_EQ(torn, 0) << "a reader saw part of a call";
        // The set drops repeats: 500 identifiers drawn with one handed out twice leave 499 here.
        EXPECT_EQ(static_cast<std::int64_t>(ids.size()), idsDrawn) << "an identifier was handed out twice";
        // With 120 writes stored and not cleared, the file must hold exactly 2400 units. This also
        // catches rows under CPUs that no ledger reports as stored.
        EXPECT_EQ(allUnits, present * kRows);

        Figures figures(subject);
        figures.Add("processes", m_processes).Add("threads each", m_threads).Add("calls", calls);
        for (const auto& [status, count] : byStatus) figures.Add("status " + std::to_string(status), count);
        for (const auto& [op, count] : failuresByOp) figures.Add("failed " + op, count);
        figures.Add("writes stored", present)
            .Add("stored but missing", missing)
            .Add("refused but left", leftOver)
            .Add("wrong limit", wrongLimit)
            .Add("torn reads", torn)
            .Add("ids drawn", idsDrawn)
            .Add("ids distinct", static_cast<std::int64_t>(ids.size()))
            .Add("integrity ok", integrity == "ok" ? 1 : 0)
            .Print();
    }

private:
    // Gives each CPU a block of unit IDs of its own: CPU 100000 has 2000000 to 2000019, and CPU
    // 100001 starts at 2000020.
    static std::int32_t FirstUnit(std::int32_t cpu) { return cpu * kRows; }

    // A Zenring total and a clone search, on CPUs `someCpu` picks.
    template <typename Pick>
    static std::uint32_t Topology(GCVarnelShareDBHandler_Abstruct& db, const Pick& someCpu) {
        std::int32_t total = 0;
        std::int32_t clones = 0;
        // The clone search runs only if the total succeeded, so the status returned is that of the
        // first call that failed.
        std::uint32_t status = db.GetZenringTotalStationCount(FirstUnit(someCpu()), &total);
        if (status == 0) status = db.GetCloneCpuID(someCpu(), nullptr, &clones);
        return status;
    }

    // A copy into `folder`; one reported written must be sound (3049 stands
    // for one that is not).
    static std::uint32_t CheckedDownload(GCVarnelShareDBHandler_Abstruct& db, std::string& folder) {
        std::uint32_t status = db.DownLoadDataBase(varnel::kDBNetworkInformation, folder.data());
        std::int32_t sound = 0;
        // The substituted status is neither 0 nor the locking error, so Verify counts an unsound
        // copy as a failure.
        if (status == 0 && db.CheckDataBase(varnel::kDBNetworkInformation, folder.data(), &sound) == 0 && sound == 0)
            status = static_cast<std::uint32_t>(dao::jet::kCorrupt);
        return status;
    }

    void Worker(int w) {
        // A folder for each worker keeps simultaneous downloads from writing to the same copy.
        std::string copyFolder = m_dir.file("copy-" + std::to_string(w));
        std::filesystem::create_directory(copyFolder);
        Project project(m_dir.path());
        auto& db = project.api();
        // The fixed seed gives a worker the same sequence of random numbers in every run, and a
        // different one from its neighbours: 1 for worker 0, 7920 for worker 1. How the workers
        // interleave still varies.
        std::mt19937 random(static_cast<unsigned>(w) * 7919u + 1u);
        std::vector<std::int32_t> mine;  // CPUs this worker wrote (and did not clear)
        std::int32_t next = 0;
        // A reference into the shared array, so the parent sees how many entries are valid once
        // the worker's process has ended.
        std::int32_t& count = m_counts[static_cast<std::size_t>(w)];
        const auto deadline = std::chrono::steady_clock::now() + m_duration;
        const auto note = [&](Op op, std::uint32_t status, std::int32_t cpu, std::int32_t value) {
            m_ledger[static_cast<std::size_t>(w) * kLedgerSize + static_cast<std::size_t>(count)] =
                Entry{op, status, cpu, value};
            ++count;
        };
        // CPU 0 stands in while the worker has no rows stored. No worker writes it, so a read of
        // it should find 0 rows.
        const auto someCpu = [&] { return mine.empty() ? 0 : mine[random() % mine.size()]; };

        while (std::chrono::steady_clock::now() < deadline && static_cast<std::size_t>(count) < kLedgerSize) {
            // The thresholds are cumulative percentages: 25 reads, 10 all ids, 25 writes, 12 new
            // ids, 5 clears, 10 limits, 7 topology, 3 rebuilds, 3 downloads. While `mine` is
            // empty, picks 72 to 86 fall through to topology.
            const unsigned pick = random() % 100;
            if (pick < 25) {
                const std::int32_t cpu = someCpu();
                std::int32_t rows = -1;
                const std::uint32_t status =
                    db.GetShareDBData(varnel::kTableUnit, varnel::kIDKindCpu, cpu, nullptr, &rows);
                note(Op::Read, status, cpu, rows);
            } else if (pick < 35) {
                std::int32_t all = -1;
                const std::uint32_t status = db.GetAllID(varnel::kIDKindUnit, nullptr, &all);
                note(Op::AllIds, status, 0, all);
            } else if (pick < 60) {
                // Worker 3's third write uses CPU 400002. `next` advances even when the write is
                // refused, so no ID is tried twice, and the ledger size keeps it below 20000, well
                // short of the next worker's range.
                const std::int32_t cpu = (w + 1) * 100000 + next++;
                auto units = Units(cpu, kRows, FirstUnit(cpu));
                const std::uint32_t status = db.SetShareDBData(varnel::kTableUnit, units.data(), kRows);
                note(Op::Write, status, cpu, 0);
                if (status == 0) mine.push_back(cpu);
            } else if (pick < 72) {
                std::int32_t id = 0;
                const std::uint32_t status = db.GetNewID(varnel::kIDKindCpu, 1, &id);
                note(Op::NewId, status, 0, id);
            } else if (pick < 77 && !mine.empty()) {
                const std::size_t at = random() % mine.size();
                const std::int32_t cpu = mine[at];
                const std::uint32_t status = db.ClearShareDBData(varnel::kTableUnit, nullptr, varnel::kIDKindCpu, cpu);
                note(Op::Clear, status, cpu, 0);
                // A refused clear must leave the rows in place, so the CPU stays in use. After a
                // successful one this worker does not touch it again.
                if (status == 0) mine.erase(mine.begin() + static_cast<std::ptrdiff_t>(at));
            } else if (pick < 87 && !mine.empty()) {
                const std::int32_t cpu = someCpu();
                // From 1 to 1000 and never 0, so an update that was reported done but lost cannot
                // pass for the initial limit.
                const auto value = static_cast<std::int32_t>(random() % 1000) + 1;
                note(Op::Limit, db.SetDataToLimitInUnit(FirstUnit(cpu), value), cpu, value);
            } else if (pick < 94) {
                note(Op::Topology, Topology(db, someCpu), 0, 0);
            } else if (pick < 97) {
                note(Op::Rebuild, db.RemodelDataBase(varnel::kDBNetworkInformation), 0, 0);
            } else {
                note(Op::Download, CheckedDownload(db, copyFolder), 0, 0);
            }
        }
    }

    TempDir m_dir;
    int m_processes;
    int m_threads;
    std::chrono::milliseconds m_duration;
    SharedArray<Entry> m_ledger;
    SharedArray<std::int32_t> m_counts;
};

// Sets the journal mode of every open in this test and its children.
class JournalMode {
public:
    explicit JournalMode(const char* mode) { ::setenv("VARNEL_DAO_JOURNAL_MODE", mode, 1); }
    // Removes the variable rather than restoring an earlier value. Copying is deleted because a
    // copy's end would unset the mode while the original still needs it.
    ~JournalMode() { ::unsetenv("VARNEL_DAO_JOURNAL_MODE"); }
    JournalMode(const JournalMode&) = delete;
    JournalMode& operator=(const JournalMode&) = delete;
};

class ThreadedProcesses : public ::testing::TestWithParam<const char*> {};

TEST_P(ThreadedProcesses, MixedLoadKeepsTheFileWholeAndEveryReportedCall) {
    // Must come before `load`, whose constructor already opens the database, and it outlives
    // `load` because locals are destroyed in reverse order.
    const JournalMode mode(GetParam());
    const int processes = SettingOr("VARNEL_RELIABILITY_LOAD_PROCESSES", 4);
    const int threads = SettingOr("VARNEL_RELIABILITY_LOAD_THREADS", 4);
    const std::chrono::milliseconds duration(SettingOr("VARNEL_RELIABILITY_LOAD_MS", 3000));
    ThreadedLoad load(processes, threads, duration);
    // Verify is skipped if any process ended with a nonzero code, since its ledgers might then be
    // incomplete.
    ASSERT_TRUE(load.Run());
    load.Verify(std::string("threaded processes, journal ") + GetParam());
}

// The lambda makes the journal mode the test's name suffix. GoogleTest accepts only letters,
// digits and underscores there, which a new mode string must respect.
INSTANTIATE_TEST_SUITE_P(JournalModes, ThreadedProcesses, ::testing::Values("DELETE", "WAL"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
