// Many programs on one share database at once: identifiers drawn together
// are never handed out twice, and while writers add rows and readers read,
// nothing fails but the documented locking error (3260, after the busy
// timeout), a reader never sees part of a call, and every row a writer was
// told is stored is there. The same holds for threads of one process, each
// with a handler of its own.
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <VarnelDao/JetError.h>

#include "TempDir.h"
#include "reliability/ReliabilitySupport.h"
#include "schema/Catalogue.h"

using namespace reliability;

namespace {

// Service calls return an unsigned status, so the constant is cast once here and the comparisons
// below stay between equal types.
constexpr std::uint32_t kLocked = static_cast<std::uint32_t>(dao::jet::kTableLocked);

// ASSERT_EQ needs a function returning void, and its failure leaves only this helper, not the
// calling test. The local Project is gone before the jobs start.
void CreateShareDatabase(const std::string& folder) {
    Project project(folder);
    ASSERT_EQ(project.api().CreateShareDataBase(varnel::kDBNetworkInformation), 0u);
}

TEST(Concurrency, EightProcessesDrawDistinctIdentifiers) {
    constexpr int kProcesses = 8;
    constexpr int kDraws = 500;
    TempDir dir;
    CreateShareDatabase(dir.path());

    // Results come back through shared arrays because a child process's ordinary memory is
    // invisible to the test. Process p writes only slots p * 500 to p * 500 + 499 (p = 3, i = 7
    // gives 1507), so the writes need no lock.
    SharedArray<std::int32_t> ids(static_cast<std::size_t>(kProcesses) * kDraws);
    SharedArray<std::int32_t> lockedRetries(kProcesses);
    std::vector<std::function<int()>> jobs;
    jobs.reserve(kProcesses);
    for (int p = 0; p < kProcesses; ++p) {
        jobs.emplace_back([&, p] {
            // Opened inside the job, because a SQLite connection must not be carried across a
            // fork.
            Project project(dir.path());
            for (int i = 0; i < kDraws; ++i) {
                std::int32_t id = 0;
                std::uint32_t status = 0;
                // A draw refused with the locking error reserved nothing: try again.
                while ((status = project.api().GetNewID(varnel::kIDKindCpu, 1, &id)) == kLocked) ++lockedRetries[p];
                // Any other status ends this process's draws. The nonzero code makes the count of
                // zero codes below fall short of kProcesses.
                if (status != 0) return 10;
                ids[static_cast<std::size_t>(p) * kDraws + i] = id;
            }
            return 0;
        });
    }
    const std::vector<int> codes = RunTogether(jobs, true);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0), kProcesses);

    std::set<std::int32_t> distinct;
    for (std::size_t i = 0; i < ids.size(); ++i) distinct.insert(ids[i]);
    // 4000 distinct values with a smallest of 1 and a largest of 4000 can only be 1 to 4000
    // without a gap, so these three checks also rule out lost identifiers.
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kProcesses * kDraws));
    EXPECT_EQ(*distinct.begin(), 1);
    EXPECT_EQ(*distinct.rbegin(), kProcesses * kDraws);

    Project project(dir.path());
    std::int32_t counter = 0;
    // Drawing zero identifiers is expected to report the next free one, here 4001, after the 4000
    // drawn above.
    ASSERT_EQ(project.api().GetNewID(varnel::kIDKindCpu, 0, &counter), 0u);
    EXPECT_EQ(counter, kProcesses * kDraws + 1);

    // Retries depend on timing, so they are printed but not checked.
    std::int64_t retries = 0;
    for (std::size_t p = 0; p < lockedRetries.size(); ++p) retries += lockedRetries[p];
    Figures("GetNewID, 8 processes x 500")
        .Add("drawn", static_cast<std::int64_t>(ids.size()))
        .Add("distinct", static_cast<std::int64_t>(distinct.size()))
        .Add("counter", counter)
        .Add("locked retries", retries)
        .Print();
}

// Writers and readers sharing one file.
class MixedLoad {
public:
    static constexpr int kWriters = 4;
    static constexpr int kReaders = 4;
    // Must not exceed 1000, or the numbers made by Cpu() would overlap between writers.
    static constexpr int kBatches = 40;
    static constexpr int kBatchUnits = 25;

    // What one reader saw.
    struct ReaderTally {
        // Counts service calls, not passes of the reader's loop: one pass adds three, refused ones
        // included.
        std::int64_t reads;
        std::int64_t locked;
        std::int64_t errors;
        std::int64_t torn;  // a call's rows seen in part
    };

    // Members are initialised in the order they are declared, so m_dir already exists when the
    // body creates the database in it.
    MixedLoad() : m_statuses(static_cast<std::size_t>(kWriters) * kBatches), m_tallies(kReaders), m_writersDone(1) {
        CreateShareDatabase(m_dir.path());
    }

    // Runs the writers and readers together; false when any of them failed
    // to run to its end.
    bool Run(bool inProcesses) {
        std::vector<std::function<int()>> jobs;
        jobs.reserve(kWriters);
        for (int w = 0; w < kWriters; ++w) jobs.emplace_back([this, w] { return Writer(w); });
        for (int r = 0; r < kReaders; ++r) jobs.emplace_back([this, r] { return Reader(r); });
        const std::vector<int> codes = RunTogether(jobs, inProcesses);
        return std::all_of(codes.begin(), codes.end(), [](int code) { return code == 0; });
    }

    // Checks the outcome and prints the figures under `subject`.
    void Verify(const std::string& subject) {
        Project project(m_dir.path());
        std::int64_t stored = 0;
        std::int64_t locked = 0;
        std::int64_t otherErrors = 0;
        std::int64_t missing = 0;
        std::int64_t unexpected = 0;
        std::int64_t expectedUnits = 0;
        for (int w = 0; w < kWriters; ++w) {
            for (int b = 0; b < kBatches; ++b) {
                const std::uint32_t status = m_statuses[static_cast<std::size_t>(w) * kBatches + b];
                // Each call stored its rows under a Cpu number of its own, so this count shows
                // what became of that one call.
                const std::int32_t count = UnitCount(project.api(), Cpu(w, b));
                if (status == 0) {
                    ++stored;
                    expectedUnits += kBatchUnits;
                    missing += count == kBatchUnits ? 0 : 1;
                } else {
                    status == kLocked ? ++locked : ++otherErrors;
                    unexpected += count == 0 ? 0 : 1;  // a refused call stores nothing
                }
            }
        }
        std::int32_t allUnits = -1;
        // The total over the whole table also catches rows outside the Cpu numbers checked above.
        // With 158 of the 160 calls stored it must be 158 * 25 = 3950.
        EXPECT_EQ(project.api().GetAllID(varnel::kIDKindUnit, nullptr, &allUnits), 0u);
        EXPECT_EQ(allUnits, expectedUnits);
        EXPECT_EQ(otherErrors, 0) << "writers may fail only with the locking error";
        EXPECT_EQ(missing, 0) << "a call reported as stored is there whole";
        EXPECT_EQ(unexpected, 0) << "a refused call left rows";

        ReaderTally total{};
        for (std::size_t r = 0; r < m_tallies.size(); ++r) {
            total.reads += m_tallies[r].reads;
            total.locked += m_tallies[r].locked;
            total.errors += m_tallies[r].errors;
            total.torn += m_tallies[r].torn;
        }
        EXPECT_EQ(total.errors, 0) << "readers may fail only with the locking error";
        EXPECT_EQ(total.torn, 0) << "a reader saw part of a call";
        EXPECT_GT(total.reads, 0);
        Figures(subject)
            .Add("write calls", static_cast<std::int64_t>(kWriters) * kBatches)
            .Add("stored", stored)
            .Add("locked", locked)
            .Add("other errors", otherErrors)
            .Add("stored but missing", missing)
            .Add("reads", total.reads)
            .Add("reads locked", total.locked)
            .Add("reads failed", total.errors)
            .Add("torn reads", total.torn)
            .Print();
    }

private:
    // Gives each call a number of its own: writer 2, batch 5 gives 3005.
    static std::int32_t Cpu(int writer, int batch) { return 1000 * (writer + 1) + batch; }

    int Writer(int w) {
        Project project(m_dir.path());
        for (int b = 0; b < kBatches; ++b) {
            // The first unit number is the Cpu number times the batch size, so calls never share
            // one: Cpu 1000 gets 25000 to 25024, and Cpu 1001 starts at 25025.
            auto units = Units(Cpu(w, b), kBatchUnits, Cpu(w, b) * kBatchUnits);
            // A refused call is recorded and not repeated, so that Verify() can check that it left
            // no rows.
            m_statuses[static_cast<std::size_t>(w) * kBatches + b] =
                project.api().SetShareDBData(varnel::kTableUnit, units.data(), kBatchUnits);
        }
        // Readers loop until this reaches kWriters, so a writer must get here even when some of
        // its calls failed.
        m_writersDone[0].fetch_add(1);
        return 0;
    }

    int Reader(int r) {
        Project project(m_dir.path());
        // Each reader writes only its own tally, so plain integers are enough.
        ReaderTally& tally = m_tallies[static_cast<std::size_t>(r)];
        std::mt19937 random(static_cast<unsigned>(r) + 1);
        // Wholeness is judged only when the call succeeded, as a count from a failed call says
        // nothing about rows.
        const auto note = [&](std::uint32_t status, bool whole) {
            ++tally.reads;
            if (status == kLocked)
                ++tally.locked;
            else if (status != 0)
                ++tally.errors;
            else if (!whole)
                ++tally.torn;
        };
        // The test comes last, so each reader makes at least one pass even if the writers have
        // already finished.
        do {
            const std::int32_t cpu = Cpu(static_cast<int>(random() % kWriters), static_cast<int>(random() % kBatches));
            std::int32_t count = -1;
            std::uint32_t status =
                project.api().GetShareDBData(varnel::kTableUnit, varnel::kIDKindCpu, cpu, nullptr, &count);
            // The batch is either not stored yet (0) or complete (25); anything between is part of
            // a call.
            note(status, count == 0 || count == kBatchUnits);
            std::int32_t all = -1;
            status = project.api().GetAllID(varnel::kIDKindUnit, nullptr, &all);
            // Every stored call adds 25 rows, so a total such as 37 would mean that a call was
            // seen half done.
            note(status, all % kBatchUnits == 0);
            std::int32_t host = 0;
            // A single value cannot be seen in part, so only the status matters here.
            note(project.api().GetHostStation(&host), true);
        } while (m_writersDone[0].load() < kWriters);
        return 0;
    }

    TempDir m_dir;
    SharedArray<std::uint32_t> m_statuses;
    SharedArray<ReaderTally> m_tallies;
    SharedArray<std::atomic<int>> m_writersDone;
};

TEST(Concurrency, FourWriterAndFourReaderProcesses) {
    MixedLoad load;
    // Stops the test before Verify() when a job did not finish.
    ASSERT_TRUE(load.Run(true));
    load.Verify("4 writer + 4 reader processes");
}

TEST(Concurrency, FourWriterAndFourReaderThreadsEachWithItsOwnHandler) {
    // Each thread's connections are its own; SQLite must be built for use
    // from several threads (the engine opens its connections without
    // SQLite's per-connection mutex).
    ASSERT_NE(sqlite3_threadsafe(), 0);
    MixedLoad load;
    // The same load and checks as above, with false choosing threads; each job still opens its own
    // Project.
    ASSERT_TRUE(load.Run(false));
    load.Verify("4 writer + 4 reader threads");
}

}  // namespace
