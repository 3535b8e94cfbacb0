// Upload and rebuild while others have the share database open: connections
// keep working on the real file, and another process's committed rows are
// either in the result or replaced by the uploaded content, never half there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "handler/dbfile_support.h"

using namespace dbfile_test;

namespace {

enum class Operation { Upload, Rebuild };

const char* Name(Operation op) {
    return op == Operation::Upload ? "upload" : "rebuild";
}

class DbFileConcurrency : public HandlerTest {
protected:
    // Share database: 3 units of CPU 1. Folder copy: 5 units of CPU 2.
    void SetUp() override {
        HandlerTest::SetUp();
        CreateDatabase();
        AddUnits(api(), 1, 3, 100);
        copy.Create();
        AddUnits(copy.handler, 2, 5, 200);
    }

    std::uint32_t Run(Operation op) {
        std::string folder = copy.dir.path();
        return op == Operation::Upload ? api().UpLoadDataBase(0, folder.data()) : api().RemodelDataBase(0);
    }

    Project copy;
};

TEST_F(DbFileConcurrency, ConnectionHeldOpenAcrossTheOperationWorksOnTheNewContent) {
    for (Operation op : {Operation::Upload, Operation::Rebuild}) {
        SCOPED_TRACE(Name(op));
        CDaoDatabase other(nullptr);
        other.Open(DatabasePath().c_str(), false, false, "");

        ASSERT_EQ(Run(op), 0u);

        const std::int32_t expectedCpu = op == Operation::Upload ? 2 : 1;
        const std::int32_t expectedUnits = op == Operation::Upload ? 5 : 3;
        std::int32_t seen = 0;
        {
            CDaoRecordset rows(&other);
            rows.Open(dao::kOpenSnapshot, "Select * From [Unit]", dao::kReadOnly);
            for (; !rows.IsEOF(); rows.MoveNext()) {
                EXPECT_EQ(rows.GetFieldValue(1).lVal, expectedCpu);
                ++seen;
            }
        }
        EXPECT_EQ(seen, expectedUnits) << "the open connection sees the file that the handler reads";

        // A row written through it afterwards lands in the share database.
        {
            CDaoRecordset rows(&other);
            rows.Open(dao::kOpenDynaset, "Select * From [Unit]", dao::kInconsistent);
            rows.AddNew();
            for (int i = 0; i < rows.GetFieldCount(); ++i) {
                rows.SetFieldValue(i, COleVariant(std::int32_t{i == 0 ? 9000 : i == 1 ? 77 : 0}));
            }
            rows.Update();
            rows.Close();
        }
        other.Close();
        EXPECT_EQ(UnitCount(api(), 77), 1);

        // The next round starts from the same share database.
        ASSERT_EQ(api().ClearShareDBData(varnel::kTableUnit, nullptr, varnel::kIDKindUnit, varnel::kAllRows), 0u);
        AddUnits(api(), 1, 3, 100);
    }
}

// What the writer process reports for each batch of rows it wrote.
struct BatchReport {
    std::int32_t batch;
    std::uint32_t status;
    std::int32_t afterStop;  // 1 for the batch written after the operations had all returned
};

constexpr std::int32_t kBatchSize = 5;
constexpr std::int32_t kBatchCpuBase = 1000;
constexpr std::int32_t kMaxBatches = 2000;  // keeps the reports within the pipe's buffer
constexpr std::size_t kInterleavedBatches = 20;
constexpr int kMaxRounds = 500;
constexpr int kWriterWaitMs = 500;  // between two operations, at most

// The writer: another process of the host with a handler of its own on the
// same folder, adding batches of units (each batch one SetShareDBData call)
// until told to stop, then one batch more.
[[noreturn]] void Writer(const std::string& folder, int stopFd, int reportFd) {
    GCDataQuessor quessor;
    GCDataQuessorManager manager(folder.c_str());
    manager.SetActiveQuessor(&quessor);
    GCVarnelShareDBHandler writer;
    writer.SetTarnManagerAddr(&manager);
    writer.Initialize();
    writer.OpenShareDataBase(0, 0);
    bool stop = false;
    for (std::int32_t batch = 0; batch < kMaxBatches; ++batch) {
        char byte = 0;
        if (!stop && read(stopFd, &byte, 1) == 1) stop = true;
        auto units = Units(kBatchCpuBase + batch, kBatchSize, 100000 + batch * kBatchSize);
        const BatchReport report{batch, writer.SetShareDBData(varnel::kTableUnit, units.data(), kBatchSize),
                                 stop ? 1 : 0};
        if (write(reportFd, &report, sizeof report) != static_cast<ssize_t>(sizeof report)) break;
        if (stop) break;
    }
    writer.CloseShareDataBase();
    writer.Terminate();
    _exit(0);
}

TEST_F(DbFileConcurrency, AnotherProcessWritingRowsMeanwhile) {
    for (Operation op : {Operation::Upload, Operation::Rebuild}) {
        SCOPED_TRACE(Name(op));
        int stopPipe[2];
        int reportPipe[2];
        ASSERT_EQ(pipe(stopPipe), 0);
        ASSERT_EQ(pipe(reportPipe), 0);
        ASSERT_EQ(fcntl(stopPipe[0], F_SETFL, O_NONBLOCK), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(stopPipe[1]);
            close(reportPipe[0]);
            Writer(dir.path(), stopPipe[0], reportPipe[1]);
        }
        close(stopPipe[0]);
        close(reportPipe[1]);

        std::vector<BatchReport> reports(1);
        BatchReport report{};
        // The writer is under way before the first operation starts, and the
        // operations go on until it has committed batches in between them.
        ASSERT_EQ(read(reportPipe[0], reports.data(), sizeof report), static_cast<ssize_t>(sizeof report));
        ASSERT_EQ(fcntl(reportPipe[0], F_SETFL, O_NONBLOCK), 0);
        for (int round = 0; round < kMaxRounds && reports.size() < kInterleavedBatches; ++round) {
            EXPECT_EQ(Run(op), 0u) << "round " << round;
            // Back-to-back operations could keep a writer that is sleeping in
            // its busy wait out for many rounds on a loaded machine: give it
            // up to a moment to commit a batch between two operations.
            pollfd ready{reportPipe[0], POLLIN, 0};
            poll(&ready, 1, kWriterWaitMs);
            while (read(reportPipe[0], &report, sizeof report) == static_cast<ssize_t>(sizeof report)) {
                reports.push_back(report);
            }
        }
        EXPECT_GE(reports.size(), kInterleavedBatches);
        ASSERT_EQ(fcntl(reportPipe[0], F_SETFL, 0), 0);
        ASSERT_EQ(write(stopPipe[1], "s", 1), 1);
        while (read(reportPipe[0], &report, sizeof report) == static_cast<ssize_t>(sizeof report)) {
            reports.push_back(report);
        }
        close(stopPipe[1]);
        close(reportPipe[0]);
        int waitStatus = 0;
        ASSERT_EQ(waitpid(pid, &waitStatus, 0), pid);
        ASSERT_TRUE(WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0);

        auto perCpu = UnitsPerCpu(DatabasePath());
        std::int32_t committed = 0;
        for (const auto& r : reports) {
            const std::int32_t rows = perCpu[kBatchCpuBase + r.batch];
            EXPECT_TRUE(rows == 0 || rows == kBatchSize) << "batch " << r.batch << " half there: " << rows;
            if (r.status != 0) {
                EXPECT_EQ(rows, 0) << "batch " << r.batch << " failed with " << r.status << " but is there";
                continue;
            }
            ++committed;
            // A rebuild keeps every committed row; an upload keeps those
            // committed after it, so surely the one written after the last.
            if (op == Operation::Rebuild || r.afterStop != 0) {
                EXPECT_EQ(rows, kBatchSize) << "committed batch " << r.batch << " lost";
            }
        }
        EXPECT_GT(committed, 0);
        EXPECT_EQ(reports.back().afterStop, 1);
        EXPECT_EQ(perCpu[2], op == Operation::Upload ? 5 : 0);
        EXPECT_EQ(perCpu[1], op == Operation::Upload ? 0 : 3);
        EXPECT_EQ(Entries(dir.path()), std::set<std::string>{kDBName});

        // The next round starts from the same share database.
        ASSERT_EQ(api().ClearShareDBData(varnel::kTableUnit, nullptr, varnel::kIDKindUnit, varnel::kAllRows), 0u);
        AddUnits(api(), 1, 3, 100);
    }
}

}  // namespace
