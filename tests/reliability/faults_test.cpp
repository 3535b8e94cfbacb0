// Every writing operation under a file-size limit (RLIMIT_FSIZE, as on a
// full disk) and in a read-only folder, and the transfers with an I/O error
// at each write, truncate, sync and delete they make: a refused write reports a nonzero
// status and leaves the file exactly as it was, with no journal or
// temporary file beside it; a write reported as done changed the file.
//
// The read-only folder is made read-only for the user the call runs as:
// the suite's own user, or, when the suite runs as root (whom no mode bit
// stops), an unprivileged user the child switches to.
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "TempDir.h"
#include "reliability/FaultVfs.h"
#include "reliability/ReliabilitySupport.h"
#include "schema/Catalogue.h"

using namespace reliability;

namespace {

// The unprivileged user and group ("nobody") a root run switches to.
constexpr uid_t kUnprivilegedUser = 65534;
constexpr gid_t kUnprivilegedGroup = 65534;

constexpr mode_t kOpenFolder = 0755;
constexpr mode_t kReadOnlyFolder = 0555;
constexpr mode_t kWritableFile = 0666;

enum class Destination { Share, Copy };

struct WritingOperation {
    const char* name;
    Destination destination;  // the file the operation writes
    bool makesTheFile;        // runs where no share database is yet
    std::function<std::uint32_t(GCVarnelShareDBHandler_Abstruct&, std::string copyFolder)> call;
};

std::vector<_STDBSTATIONINFO> Stations(std::int32_t count) {
    std::vector<_STDBSTATIONINFO> stations(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        stations[static_cast<std::size_t>(i)].lCpuID = i + 1;
        stations[static_cast<std::size_t>(i)].bValid = 1;
    }
    return stations;
}

const std::vector<WritingOperation>& WritingOperations() {
    using Api = GCVarnelShareDBHandler_Abstruct;
    static const std::vector<WritingOperation> operations = {
        {"SetShareDBData (Unit)", Destination::Share, false,
         [](Api& db, const std::string&) {
             auto units = Units(50, 40, 5000);
             return db.SetShareDBData(varnel::kTableUnit, units.data(), static_cast<std::int32_t>(units.size()));
         }},
        {"SetShareDBData (Host)", Destination::Share, false,
         [](Api& db, const std::string&) {
             _STDBHOSTINFO host{3};
             return db.SetShareDBData(varnel::kTableHost, &host, 1);
         }},
        {"ClearShareDBData (Unit)", Destination::Share, false,
         [](Api& db, const std::string&) {
             return db.ClearShareDBData(varnel::kTableUnit, nullptr, varnel::kIDKindCpu, varnel::kAllRows);
         }},
        {"ClearShareDBData (ID Master)", Destination::Share, false,
         [](Api& db, const std::string&) {
             std::string password = kClearPassword;
             return db.ClearShareDBData(varnel::kTableIDMaster, password.data(), varnel::kIDKindCpu, varnel::kAllRows);
         }},
        {"GetNewID", Destination::Share, false,
         [](Api& db, const std::string&) {
             std::int32_t id = 0;
             return db.GetNewID(varnel::kIDKindUnit, 3, &id);
         }},
        {"ChangeHostStation", Destination::Share, false,
         [](Api& db, const std::string&) { return db.ChangeHostStation(2); }},
        {"SetDataToLimitInUnit", Destination::Share, false,
         [](Api& db, const std::string&) { return db.SetDataToLimitInUnit(varnel::kAllRows, 7); }},
        {"SetDataToAllStationNumberInUnit", Destination::Share, false,
         [](Api& db, const std::string&) { return db.SetDataToAllStationNumberInUnit(varnel::kAllRows, 9); }},
        {"SetDataToRlyUnitIDInStation", Destination::Share, false,
         [](Api& db, const std::string&) { return db.SetDataToRlyUnitIDInStation(varnel::kAllRows, 5); }},
        {"CreateShareDataBase", Destination::Share, true,
         [](Api& db, const std::string&) { return db.CreateShareDataBase(varnel::kDBNetworkInformation); }},
        {"UpLoadDataBase", Destination::Share, false,
         [](Api& db, std::string folder) { return db.UpLoadDataBase(varnel::kDBNetworkInformation, folder.data()); }},
        {"DownLoadDataBase", Destination::Copy, false,
         [](Api& db, std::string folder) { return db.DownLoadDataBase(varnel::kDBNetworkInformation, folder.data()); }},
        {"RemodelDataBase", Destination::Share, false,
         [](Api& db, const std::string&) { return db.RemodelDataBase(varnel::kDBNetworkInformation); }},
    };
    return operations;
}

// What one call under a fault did.
struct Trial {
    std::optional<std::uint32_t> status;  // empty: the child did not finish
    bool unchanged = false;               // both files byte for byte as before
    std::size_t strays = 0;               // names left beside the databases
    bool rolledBackByNextRead = false;    // a hot journal was left for the next open
};

// A share database with rows in every table a writing operation touches,
// and a copy of a project in another folder; both files are put back before
// every call.
class FaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const TempDir* dir : {&m_share, &m_copy}) ::chmod(dir->path().c_str(), kOpenFolder);
        {
            Project project(m_share.path());
            ASSERT_EQ(project.api().CreateShareDataBase(varnel::kDBNetworkInformation), 0u);
            auto stations = Stations(3);
            ASSERT_EQ(project.api().SetShareDBData(varnel::kTableStation, stations.data(), 3), 0u);
            for (std::int32_t cpu = 1; cpu <= 3; ++cpu) {
                auto units = Units(cpu, 20, cpu * 100);
                ASSERT_EQ(project.api().SetShareDBData(varnel::kTableUnit, units.data(), 20), 0u);
            }
            ASSERT_EQ(project.api().ChangeHostStation(1), 0u);
            std::int32_t id = 0;
            ASSERT_EQ(project.api().GetNewID(varnel::kIDKindCpu, 4, &id), 0u);
            // Free pages for the rebuild to compact away.
            ASSERT_EQ(project.api().ClearShareDBData(varnel::kTableUnit, nullptr, varnel::kIDKindCpu, 3), 0u);
        }
        {
            Project copy(m_copy.path());
            ASSERT_EQ(copy.api().CreateShareDataBase(varnel::kDBNetworkInformation), 0u);
            auto units = Units(9, 30, 900);
            ASSERT_EQ(copy.api().SetShareDBData(varnel::kTableUnit, units.data(), 30), 0u);
        }
        for (const std::string& path : {SharePath(), CopyPath()}) ::chmod(path.c_str(), kWritableFile);
        KeepFiles();
    }

    // Takes both files as they are now as the ones put back before every call.
    void KeepFiles() {
        m_shareBytes = *FileBytes(SharePath());
        m_copyBytes = *FileBytes(CopyPath());
    }

    void TearDown() override {
        for (const TempDir* dir : {&m_share, &m_copy}) ::chmod(dir->path().c_str(), kOpenFolder);
    }

    std::string SharePath() const { return m_share.file(kDBName); }
    std::string CopyPath() const { return m_copy.file(kDBName); }
    std::size_t ShareSize() const { return m_shareBytes.size(); }

    // Runs `operation` in a child after `setup` (which sets the fault up in
    // the child), on the files as SetUp made them.
    Trial Run(const WritingOperation& operation, const std::function<void()>& setup) {
        Restore(operation);
        Trial trial;
        const std::string copyFolder = m_copy.path();
        trial.status = StatusInChild(setup, [&] {
            Project project(m_share.path());
            return operation.call(project.api(), copyFolder);
        });
        for (const TempDir* dir : {&m_share, &m_copy}) ::chmod(dir->path().c_str(), kOpenFolder);
        // A process whose writes fail past the limit cannot always write
        // the old pages back either: it leaves a hot journal, which the next
        // open (here the library's read-only service, in a process without
        // the fault) rolls back.
        for (const TempDir* dir : {&m_share, &m_copy}) {
            if (!HotJournalLeft(dir->file(kDBName))) continue;
            trial.rolledBackByNextRead = true;
            Project next(dir->path());
            std::int32_t host = 0;
            next.api().GetHostStation(&host);
        }
        const std::optional<std::string> share = FileBytes(SharePath());
        const bool shareAsBefore = operation.makesTheFile ? !share.has_value() : share == m_shareBytes;
        trial.unchanged = shareAsBefore && FileBytes(CopyPath()) == m_copyBytes;
        trial.strays = StrayFiles(m_share.path()).size() + StrayFiles(m_copy.path()).size();
        return trial;
    }

    // Checks one trial: a refusal changed nothing; a success changed the
    // file written. Returns whether the call was refused.
    static bool Judge(const WritingOperation& operation, const Trial& trial, const std::string& fault) {
        SCOPED_TRACE(std::string(operation.name) + " with " + fault);
        EXPECT_TRUE(trial.status.has_value()) << "the call did not return";
        EXPECT_EQ(trial.strays, 0u) << "journal or temporary file left";
        if (!trial.status) return false;
        if (*trial.status != 0) {
            EXPECT_TRUE(trial.unchanged) << "refused with " << *trial.status << " but the file changed";
            return true;
        }
        EXPECT_FALSE(trial.unchanged) << "reported as done but nothing was written";
        return false;
    }

    TempDir m_share;
    TempDir m_copy;

private:
    void Restore(const WritingOperation& operation) {
        for (const TempDir* dir : {&m_share, &m_copy}) {
            for (const std::string& name : StrayFiles(dir->path())) std::filesystem::remove(dir->file(name));
        }
        PutFile(CopyPath(), m_copyBytes, kWritableFile);
        if (operation.makesTheFile) {
            std::filesystem::remove(SharePath());
        } else {
            PutFile(SharePath(), m_shareBytes, kWritableFile);
        }
    }

    std::string m_shareBytes;
    std::string m_copyBytes;
};

void LimitFileSize(rlim_t bytes) {
    // Past the limit a write fails with EFBIG instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit");
}

void BecomeUnprivileged() {
    if (::geteuid() != 0) return;
    if (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedGroup) != 0 || ::setuid(kUnprivilegedUser) != 0) {
        throw std::runtime_error("cannot leave root");
    }
}

TEST_F(FaultTest, FileSizeLimitDuringEveryWritingOperation) {
    const rlim_t size = ShareSize();
    const std::vector<rlim_t> limits = {0,        1,        512,  4096,        8192,     32768,
                                        size / 2, size - 1, size, size + 4096, size * 4, rlim_t{1} << 30};
    int refusedTotal = 0;
    for (const WritingOperation& operation : WritingOperations()) {
        int refused = 0;
        int unchangedAfterRefusal = 0;
        int done = 0;
        int rolledBack = 0;
        std::size_t strays = 0;
        for (const rlim_t limit : limits) {
            const Trial trial = Run(operation, [limit] { LimitFileSize(limit); });
            const bool wasRefused = Judge(operation, trial, "file-size limit " + std::to_string(limit));
            refused += wasRefused ? 1 : 0;
            unchangedAfterRefusal += wasRefused && trial.unchanged ? 1 : 0;
            done += trial.status == 0u ? 1 : 0;
            strays += trial.strays;
            rolledBack += trial.rolledBackByNextRead ? 1 : 0;
            // No byte may be written at all, and without a limit the call works.
            if (limit == 0) {
                EXPECT_TRUE(wasRefused) << operation.name << " reported success with no byte writable";
            }
            if (limit == limits.back()) {
                EXPECT_EQ(trial.status, 0u) << operation.name << " fails without a fault";
            }
        }
        refusedTotal += refused;
        Figures(std::string(operation.name) + " under RLIMIT_FSIZE")
            .Add("limits", static_cast<std::int64_t>(limits.size()))
            .Add("refused", refused)
            .Add("unchanged after refusal", unchangedAfterRefusal)
            .Add("rolled back by the next read", rolledBack)
            .Add("done", done)
            .Add("stray files", static_cast<std::int64_t>(strays))
            .Print();
    }
    EXPECT_GT(refusedTotal, 0);
}

TEST_F(FaultTest, ReadOnlyFolderDuringEveryWritingOperation) {
    if (::geteuid() == 0 && !StatusInChild(BecomeUnprivileged, [] { return 0u; })) {
        GTEST_SKIP() << "running as root, and cannot switch to an unprivileged user";
    }
    int refused = 0;
    int unchanged = 0;
    std::size_t strays = 0;
    for (const WritingOperation& operation : WritingOperations()) {
        const Trial trial = Run(operation, [this] {
            for (const TempDir* dir : {&m_share, &m_copy}) ::chmod(dir->path().c_str(), kReadOnlyFolder);
            BecomeUnprivileged();
        });
        const bool wasRefused = Judge(operation, trial, "read-only folders");
        EXPECT_TRUE(wasRefused) << operation.name << " cannot write in a read-only folder";
        refused += wasRefused ? 1 : 0;
        unchanged += wasRefused && trial.unchanged ? 1 : 0;
        strays += trial.strays;
    }
    Figures(::geteuid() == 0 ? "read-only folders (as an unprivileged user)" : "read-only folders")
        .Add("writing operations", static_cast<std::int64_t>(WritingOperations().size()))
        .Add("refused", refused)
        .Add("unchanged", unchanged)
        .Add("stray files", static_cast<std::int64_t>(strays))
        .Print();
}

}  // namespace

// Each step of a transfer made to fail in turn, before it acts and (for a
// sync or a delete, which the file layer can report as failed once done)
// after. The share database holds many more rows than the copy, so that the
// upload's commit also shrinks it.
class TransferFaultTest : public FaultTest {
protected:
    void TearDown() override {
        ::unsetenv(kJournalModeVariable);
        FaultTest::TearDown();
    }

    // Grows the share database and puts both files in journal mode `mode`
    // (the mode every open of this test and its children takes).
    void Prepare(const char* mode) {
        ::setenv(kJournalModeVariable, mode, 1);
        {
            Project project(m_share.path());
            auto units = Units(1, 400, 10000);
            ASSERT_EQ(project.api().SetShareDBData(varnel::kTableUnit, units.data(), 400), 0u);
            Project copy(m_copy.path());
            std::int32_t host = 0;
            copy.api().GetHostStation(&host);
        }
        KeepFiles();
        ASSERT_LT(FileBytes(CopyPath())->size(), ShareSize());
        m_shareUnits = UnitRows(SharePath());
        m_copyUnits = UnitRows(CopyPath());
    }

    // The file `operation` writes.
    std::string Written(const WritingOperation& operation) const {
        return operation.destination == Destination::Share ? SharePath() : CopyPath();
    }

    // The "Unit" rows of the file `operation` writes, before the call, and
    // of the file it reads: what the one written holds once replaced.
    std::string DestinationRows(const WritingOperation& operation) const {
        return operation.destination == Destination::Share ? m_shareUnits : m_copyUnits;
    }
    std::string SourceRows(const WritingOperation& operation) const {
        return operation.destination == Destination::Share ? m_copyUnits : m_shareUnits;
    }

    static std::string UnitRows(const std::string& path) { return QueryRows(path, "SELECT count(*) FROM \"Unit\""); }

    // Checks one trial; returns whether the call was refused.
    using Verdict = std::function<bool(const WritingOperation&, const Trial&, const std::string& fault)>;

    // Runs each transfer with each fault at calls of its step (a sample of
    // the early ones, which all fail alike, and each of the last), and
    // checks every trial with `verdict`. The commit's steps come last, and
    // every one of the last calls of a step is made to fail.
    void FaultEveryStep(const Verdict& verdict) {
        static constexpr Fault kFaults[] = {
            {FaultStep::Write, FaultWhen::Before, "write"},
            {FaultStep::Truncate, FaultWhen::Before, "truncate"},
            {FaultStep::Sync, FaultWhen::Before, "sync"},
            {FaultStep::Sync, FaultWhen::After, "sync, failing once done"},
            {FaultStep::Delete, FaultWhen::Before, "delete"},
            {FaultStep::Delete, FaultWhen::After, "delete, failing once done"},
        };
        SharedArray<FaultCounts> counts(1);
        for (const WritingOperation& operation : WritingOperations()) {
            const std::string name = operation.name;
            if (name != "UpLoadDataBase" && name != "DownLoadDataBase") continue;
            const Trial plain = Run(operation, Inject(counts, FaultPlan{}));
            ASSERT_EQ(plain.status, 0u) << name << " fails without a fault";
            int total[static_cast<int>(FaultStep::kCount)] = {};
            for (int step = 0; step < static_cast<int>(FaultStep::kCount); ++step) total[step] = counts[0].calls[step];
            if (name == "UpLoadDataBase") {
                EXPECT_GT(total[static_cast<int>(FaultStep::Truncate)], 0) << "the upload's commit truncates nothing";
            }
            // In rollback mode the commit that shrinks the file deletes the
            // journal durably before it cuts the file.
            if (std::string(std::getenv(kJournalModeVariable)) != "WAL") {
                EXPECT_EQ(counts[0].cutsBesideUnsyncedDeletion, 0) << name << ": a cut beside an unsynced deletion";
            }
            for (const Fault& fault : kFaults) {
                FaultEachCall(operation, fault, total[static_cast<int>(fault.step)], verdict, counts);
            }
        }
    }

private:
    struct Fault {
        FaultStep step;
        FaultWhen when;
        const char* name;
    };

    // The set-up of a trial: the counts cleared, the fault VFS installed.
    static std::function<void()> Inject(SharedArray<FaultCounts>& counts, const FaultPlan& plan) {
        for (auto& calls : counts[0].calls) calls = 0;
        counts[0].injected = false;
        counts[0].cutsBesideUnsyncedDeletion = 0;
        return [plan, &counts] { InstallFaultVfs(plan, &counts[0]); };
    }

    // One operation with `fault` at a sample of the step's `calls` and at
    // each of the last.
    void FaultEachCall(const WritingOperation& operation, const Fault& fault, int calls, const Verdict& verdict,
                       SharedArray<FaultCounts>& counts) {
        constexpr int kSampledCalls = 6;
        constexpr int kLastCallsEach = 6;
        const std::string name = operation.name;
        int refused = 0;
        int done = 0;
        const int stride = std::max(1, calls / kSampledCalls);
        for (int n = 1; n <= calls; n += n > calls - kLastCallsEach ? 1 : stride) {
            const Trial trial = Run(operation, Inject(counts, FaultPlan{fault.step, fault.when, n}));
            const std::string trace = std::string(fault.name) + " " + std::to_string(n);
            EXPECT_TRUE(counts[0].injected) << name << ": " << trace << " not made";
            refused += verdict(operation, trial, trace) ? 1 : 0;
            done += trial.status == 0u ? 1 : 0;
            if (trial.status == 0u) {
                EXPECT_EQ(IntegrityCheck(Written(operation)), "ok") << name << ", " << trace;
            }
        }
        Figures(name + " (" + std::getenv(kJournalModeVariable) + "): I/O error at each " + fault.name)
            .Add("calls", calls)
            .Add("faults injected", refused + done)
            .Add("refused, file unchanged", refused)
            .Add("done", done)
            .Print();
    }

    static constexpr const char* kJournalModeVariable = "VARNEL_DAO_JOURNAL_MODE";
    std::string m_shareUnits;
    std::string m_copyUnits;
};

// In rollback mode the commit is the journal's deletion; its folder sync
// and the truncate of the surplus pages come after it. A failure of either
// must not be reported: the file holds the new content.
TEST_F(TransferFaultTest, IoErrorAtEveryStepInRollbackMode) {
    Prepare("DELETE");
    FaultEveryStep([](const WritingOperation& operation, const Trial& trial, const std::string& fault) {
        return Judge(operation, trial, fault);
    });
}

// In WAL mode the content of a call may stay in the WAL when a checkpoint
// fails, so the file is judged by what it reads as; whatever is left beside
// it, the next open takes in.
TEST_F(TransferFaultTest, IoErrorAtEveryStepInWalMode) {
    Prepare("WAL");
    FaultEveryStep([this](const WritingOperation& operation, const Trial& trial, const std::string& fault) {
        SCOPED_TRACE(std::string(operation.name) + " with " + fault);
        EXPECT_TRUE(trial.status.has_value()) << "the call did not return";
        const std::string rows = UnitRows(Written(operation));
        const bool refused = trial.status.value_or(0) != 0;
        EXPECT_EQ(rows, refused ? DestinationRows(operation) : SourceRows(operation))
            << "status " << trial.status.value_or(0);
        // The source reads as before; reading both takes in what is left.
        const std::string source = operation.destination == Destination::Share ? CopyPath() : SharePath();
        EXPECT_EQ(UnitRows(source), SourceRows(operation)) << "the source changed";
        EXPECT_EQ(StrayFiles(m_share.path()).size() + StrayFiles(m_copy.path()).size(), 0u) << "left after a read";
        return refused;
    });
}

// A rebuild that shrinks the file deletes its journal durably (the folder
// synced) before the commit cuts the file: no power cut can leave the cut
// file beside the journal of its old content.
TEST_F(TransferFaultTest, RebuildCutsTheFileOnlyOnceItsJournalIsDurablyGone) {
    Prepare("DELETE");
    {
        Project project(m_share.path());
        ASSERT_EQ(project.api().ClearShareDBData(varnel::kTableUnit, nullptr, varnel::kIDKindCpu, 1), 0u);
    }
    KeepFiles();
    const auto& operations = WritingOperations();
    const auto rebuild = std::find_if(operations.begin(), operations.end(), [](const WritingOperation& operation) {
        return std::string(operation.name) == "RemodelDataBase";
    });
    ASSERT_NE(rebuild, operations.end());
    SharedArray<FaultCounts> counts(1);
    const Trial trial = Run(*rebuild, [&counts] { InstallFaultVfs(FaultPlan{}, &counts[0]); });
    EXPECT_EQ(trial.status, 0u);
    EXPECT_GT(counts[0].calls[static_cast<int>(FaultStep::Truncate)], 0) << "the rebuild cut nothing";
    EXPECT_EQ(counts[0].cutsBesideUnsyncedDeletion, 0);
    EXPECT_LT(FileBytes(SharePath())->size(), ShareSize()) << "the rebuild did not compact";
    EXPECT_EQ(IntegrityCheck(SharePath()), "ok");
}
