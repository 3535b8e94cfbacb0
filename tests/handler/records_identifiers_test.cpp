// Identifier allocation and identifier lists, including several processes
// drawing from one file.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <VarnelDao/COleVariant.h>
#include <VarnelDao/JetError.h>

#include "RecordsFixture.h"

namespace {

using varnel::kTableStation;

// GetNewID returns the counter's old value and then adds the number to it. A draw of 0 therefore
// moves nothing, and Counter uses that to look at a counter between draws without disturbing what
// the next draw returns.
class RecordsIdentifiersTest : public RecordsTest {
protected:
    std::int32_t Draw(std::uint16_t kind, std::int32_t number) {
        std::int32_t id = -99;
        EXPECT_EQ(api().GetNewID(kind, number, &id), 0u);
        return id;
    }
    // The counter's value, without moving it.
    std::int32_t Counter(std::uint16_t kind) { return Draw(kind, 0); }
};

TEST_F(RecordsIdentifiersTest, CountersStartAtOneAndAdvanceByTheNumber) {
    EXPECT_EQ(Draw(0, 1), 1);
    EXPECT_EQ(Draw(0, 1), 2);
    EXPECT_EQ(Draw(1, 3), 1);  // units 1, 2, 3
    EXPECT_EQ(Counter(1), 4);
    EXPECT_EQ(Counter(0), 3);
    EXPECT_EQ(Counter(2), 1);   // each kind has its own counter
    // The value before the move is returned: 4 comes back, and 4 - 2 = 2 stays in the counter.
    EXPECT_EQ(Draw(1, -2), 4);  // a negative number moves the counter back
    EXPECT_EQ(Counter(1), 2);
}

TEST_F(RecordsIdentifiersTest, KindWithoutCounterChangesNothing) {
    for (std::uint16_t kind : {std::uint16_t{3}, varnel::kNoKind}) {
        std::int32_t id = -99;
        EXPECT_EQ(api().GetNewID(kind, 5, &id), 1u) << kind;
    }
    // All three counters still hold their starting 1, so the refused 5 was not added to a
    // neighbouring kind.
    EXPECT_EQ(Counter(0), 1);
    EXPECT_EQ(Counter(1), 1);
    EXPECT_EQ(Counter(2), 1);
}

TEST_F(RecordsIdentifiersTest, ReservationPastTheIntegerRangeIsRefused) {
    const auto overflow = static_cast<std::uint32_t>(dao::jet::kNumericOverflow);
    // Counter 1 -> INT32_MAX: the largest identifiers are still drawable.
    EXPECT_EQ(Draw(0, INT32_MAX - 1), 1);
    std::int32_t id = 0;
    EXPECT_EQ(api().GetNewID(0, 1, &id), overflow);
    EXPECT_EQ(api().GetNewID(0, INT32_MAX, &id), overflow);
    EXPECT_EQ(Counter(0), INT32_MAX);

    // Downwards: 1 + INT32_MIN is fine once, the next step would pass INT32_MIN.
    EXPECT_EQ(Draw(2, INT32_MIN), 1);
    EXPECT_EQ(Counter(2), INT32_MIN + 1);
    EXPECT_EQ(api().GetNewID(2, -2, &id), overflow);
    EXPECT_EQ(api().GetNewID(2, INT32_MIN, &id), overflow);
    EXPECT_EQ(Counter(2), INT32_MIN + 1);
    EXPECT_EQ(Draw(2, -1), INT32_MIN + 1);
    EXPECT_EQ(Counter(2), INT32_MIN);
}

TEST_F(RecordsIdentifiersTest, RemovedRowsGiveNoIdentifierBackUntilTheCountersAreReset) {
    const std::int32_t first = Draw(1, 3);
    Store<_STDBUNITINFO>(varnel::kTableUnit, {Unit(first, 1), Unit(first + 1, 1), Unit(first + 2, 1)});
    ASSERT_EQ(api().ClearShareDBData(varnel::kTableUnit, nullptr, 0, varnel::kAllRows), 0u);
    // The draw of three left the counter at 4. Clearing the unit rows does not touch it, so 1 to 3
    // are not handed out again.
    EXPECT_EQ(Draw(1, 1), 4);
}

TEST_F(RecordsIdentifiersTest, ListsIdentifiersByTheCountProtocol) {
    std::int32_t count = 42;
    EXPECT_EQ(api().GetAllID(0, nullptr, &count), 0u);
    EXPECT_EQ(count, 0);

    Store<_STDBSTATIONINFO>(kTableStation, {Station(11), Station(12), Station(13)});
    Store<_STDBUNITINFO>(varnel::kTableUnit, {Unit(21, 11)});
    count = 0;
    EXPECT_EQ(api().GetAllID(0, nullptr, &count), 0u);
    EXPECT_EQ(count, 3);

    std::int32_t ids[3] = {-9, -9, -9};
    // On entry the count is the capacity, on return the total number of rows. With 1 going in and
    // 3 coming out, only ids[0] is filled. Because the call overwrites it, the count has to be set
    // again before each further read.
    count = 1;
    EXPECT_EQ(api().GetAllID(0, ids, &count), 0u);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(ids[0], 11);
    EXPECT_EQ(ids[1], -9);

    count = 3;
    EXPECT_EQ(api().GetAllID(0, ids, &count), 0u);
    EXPECT_EQ((std::vector<std::int32_t>(ids, ids + 3)), (std::vector<std::int32_t>{11, 12, 13}));
    count = 3;
    // Kind 1 lists the unit's own identifier, 21, and not the station number 11 held in the same
    // row.
    EXPECT_EQ(api().GetAllID(1, ids, &count), 0u);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(ids[0], 21);
}

TEST_F(RecordsIdentifiersTest, ListRefusesKindsWithoutTableAndReportsNullAsZero) {
    for (std::uint16_t kind : {std::uint16_t{3}, varnel::kNoKind}) {
        std::int32_t count = 42;
        EXPECT_EQ(api().GetAllID(kind, nullptr, &count), 1u) << kind;
        // A refused kind leaves the count alone, unlike an empty table, which sets it to 0.
        EXPECT_EQ(count, 42);
    }

    Store<_STDBSTATIONINFO>(kTableStation, {Station(11), Station(12)});
    Direct("SELECT * FROM [Station] WHERE Station.[CPU ID] = 12", [](CDaoRecordset& rs) {
        rs.Edit();
        rs.SetFieldValue(0, COleVariant::Null());
        rs.Update();
    });
    std::int32_t ids[2] = {-9, -9};
    std::int32_t count = 2;
    EXPECT_EQ(api().GetAllID(0, ids, &count), 0u);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(ids[0], 11);
    // The row with the Null still counts and keeps its place in the list, as 0.
    EXPECT_EQ(ids[1], 0);
}

// In a child: waits for the start (the pipe's end), then draws `draws`
// blocks of `block` identifiers through a handler of its own, one a line
// into `out` ("status N" for a draw that failed). The child's exit code.
int DrawInChild(int start, const std::string& folder, const std::string& out, int draws, std::int32_t block) {
    char byte = 0;
    int rc = read(start, &byte, 1) == 0 ? 0 : 2;  // released together when the parent closes
    GCDataQuessor quessor;
    GCDataQuessorManager manager(folder.c_str());
    manager.SetActiveQuessor(&quessor);
    GCVarnelShareDBHandler child;
    child.SetTarnManagerAddr(&manager);
    if (rc == 0 && (child.Initialize() != 0 || child.OpenShareDataBase(0, 0) != 0)) rc = 3;
    std::FILE* f = std::fopen(out.c_str(), "w");
    for (int i = 0; rc == 0 && f != nullptr && i < draws; ++i) {
        std::int32_t id = 0;
        const std::uint32_t status = child.GetNewID(0, block, &id);
        if (status != 0) {
            std::fprintf(f, "status %u\n", status);
            rc = 4;
            break;
        }
        std::fprintf(f, "%d\n", id);
    }
    if (f == nullptr)
        rc = 5;
    else
        std::fclose(f);
    child.Terminate();
    return rc;
}

// Children each draw identifiers from the same file through their own
// handler, all at once; no identifier may be handed out twice.
TEST_F(RecordsIdentifiersTest, ProcessesSharingTheFileNeverDrawTheSameIdentifier) {
    constexpr int kProcesses = 4;
    constexpr int kDrawsEach = 40;
    constexpr std::int32_t kBlock = 3;  // each draw reserves three identifiers

    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const std::string out = dir.file("ids-" + std::to_string(p));
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(go[1]);
            _exit(DrawInChild(go[0], dir.path(), out, kDrawsEach, kBlock));
        }
        children.push_back(pid);
    }
    close(go[0]);
    close(go[1]);

    for (pid_t pid : children) {
        int wstatus = 0;
        ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
        EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << "child exit " << wstatus;
    }

    // Every identifier handed out is unique, whether or not all draws succeeded.
    std::set<std::int32_t> seen;
    int failed = 0;
    for (int p = 0; p < kProcesses; ++p) {
        std::ifstream in(dir.file("ids-" + std::to_string(p)));
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("status", 0) == 0) {
                ADD_FAILURE() << "a draw failed: " << line;
                ++failed;
                continue;
            }
            const std::int32_t first = std::stoi(line);
            for (std::int32_t k = 0; k < kBlock; ++k) EXPECT_TRUE(seen.insert(first + k).second) << first + k;
        }
    }
    ASSERT_FALSE(seen.empty());
    // The identifiers handed out are exactly 1 .. the counter - 1.
    EXPECT_EQ(*seen.begin(), 1);
    EXPECT_EQ(static_cast<std::int64_t>(seen.size()), static_cast<std::int64_t>(*seen.rbegin()));
    EXPECT_EQ(Counter(0), *seen.rbegin() + 1);
    EXPECT_EQ(failed, 0);
}

}  // namespace
