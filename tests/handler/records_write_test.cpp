// Writing record arrays: the insert rule, one-record tables, refusals.

#include <cstdint>
#include <cstring>
#include <vector>

#include "RecordsFixture.h"

namespace {

// Calls into the core behind the handler.
std::uint32_t CountAll(GCVarnelShareDBHandler& h, std::uint16_t table, std::int32_t* count) {
    return varnel::GetShareDBDataEx(varnel::SessionOf(h), table, FIELD_END, nullptr, 0, FIELD_END, nullptr, count)
        .ToHost();
}

using varnel::kTableHost;
using varnel::kTableUnit;

class RecordsWriteTest : public RecordsTest {
protected:
    std::int32_t AllRows(std::uint16_t table) {
        std::int32_t count = -7;
        EXPECT_EQ(CountAll(handler, table, &count), 0u);
        return count;
    }
};

TEST_F(RecordsWriteTest, EveryRecordBecomesANewRow) {
    Store<_STDBUNITINFO>(kTableUnit, {Unit(1, 3)});
    // Same "UNIT ID" again: added, never matched against the existing row.
    Store<_STDBUNITINFO>(kTableUnit, {Unit(1, 4), Unit(1, 5)});
    // Selects by unit identifier 1. Without a sort the rows come in stored order, so the station
    // numbers 3, 4, 5 show that the first row was neither replaced nor moved.
    auto rows = Read<_STDBUNITINFO>(kTableUnit, 1, 1);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].lCpuID, 3);
    EXPECT_EQ(rows[1].lCpuID, 4);
    EXPECT_EQ(rows[2].lCpuID, 5);

    // A number of 0 or less writes nothing.
    _STDBUNITINFO more[1] = {Unit(9, 9)};
    EXPECT_EQ(api().SetShareDBData(kTableUnit, more, 0), 0u);
    EXPECT_EQ(api().SetShareDBData(kTableUnit, more, -3), 0u);
    EXPECT_EQ(AllRows(kTableUnit), 3);
}

TEST_F(RecordsWriteTest, OneRecordTableKeepsItsRowAndTheLastRecordWins) {
    // Both records go to the same existing row: 5 is written first, then 9 over it.
    Store<_STDBHOSTINFO>(kTableHost, {{5}, {9}});
    EXPECT_EQ(AllRows(kTableHost), 1);
    std::int32_t host = 0;
    EXPECT_EQ(api().GetHostStation(&host), 0u);
    EXPECT_EQ(host, 9);
}

TEST_F(RecordsWriteTest, EmptyTextIsStoredAsASpace) {
    _STDBFILEINFO file{};
    file.lDriveID = 4;
    std::strcpy(file.szFileName, "A.QPG");
    ASSERT_EQ(api().SetShareDBData(varnel::kTableFile, &file, 1), 0u);
    // The write changes the caller's own record too: the empty title comes back as a space.
    EXPECT_STREQ(file.szFileTitle, " ");
    auto rows = Read<_STDBFILEINFO>(varnel::kTableFile, 2, 4);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_STREQ(rows[0].szFileTitle, " ");
    EXPECT_STREQ(rows[0].szFileName, "A.QPG");
}

TEST_F(RecordsWriteTest, TablesWithoutRecordTypeAreNotWritten) {
    // Had the 100s reached the ID master, the counter read at the end would no longer be at its
    // starting 1.
    std::int32_t payload[8] = {100, 100, 100, 100, 100, 100, 100, 100};
    for (std::uint16_t table : {varnel::kTableOverlap, varnel::kTableIDMaster, std::uint16_t{8}, varnel::kNoKind})
        EXPECT_EQ(api().SetShareDBData(table, payload, 2), 1u) << table;

    EXPECT_EQ(AllRows(varnel::kTableOverlap), 0);
    EXPECT_EQ(AllRows(varnel::kTableIDMaster), 1);
    std::int32_t id = 0;
    EXPECT_EQ(api().GetNewID(0, 0, &id), 0u);
    EXPECT_EQ(id, 1);
}

TEST_F(RecordsWriteTest, OneRecordTableWithoutItsRowIsNotCreated) {
    Direct("SELECT * FROM [Host]", [](CDaoRecordset& rs) {
        while (!rs.IsEOF()) {
            rs.Delete();
            // After Delete the recordset has no valid current row until it is moved.
            rs.MoveNext();
        }
    });
    _STDBHOSTINFO host{7};
    // Only tables with many rows gain new ones. Here the missing row is an engine error, not the
    // refusal status 1, and nothing is inserted.
    const std::uint32_t status = api().SetShareDBData(kTableHost, &host, 1);
    EXPECT_NE(status, 0u);
    EXPECT_NE(status, 1u);
    EXPECT_EQ(AllRows(kTableHost), 0);
}

}  // namespace
