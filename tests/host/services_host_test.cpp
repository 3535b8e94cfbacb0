// The record services and the file operations as a host sees them, through
// the dlopen'ed plug-in and its virtual interface.

#include <cstring>
#include <filesystem>
#include <vector>

#include <VarnelNetDB/ShareDBKinds.h>

#include "HostFixture.h"

namespace {

using varnel::kIDKindCpu;
using varnel::kTableHost;
using varnel::kTableIDMaster;
using varnel::kTableStation;
using varnel::kTableUnit;

// The steps share one database and build on each other: reserved ids become stations, units hang
// on those CPUs, and the clears at the end undo what was written.
TEST_F(HostTest, RecordServicesThroughThePlugin) {
    ASSERT_EQ(db().CreateShareDataBase(0), 0u);

    // Asking for two ids returns the first of the run: 1 here, so the CPUs below are 1 and 2.
    std::int32_t first = 0;
    ASSERT_EQ(db().GetNewID(kIDKindCpu, 2, &first), 0u);
    EXPECT_EQ(first, 1);
    _STDBSTATIONINFO stations[2] = {};
    for (int i = 0; i < 2; ++i) {
        stations[i].lCpuID = first + i;
        // The double quotes inside the first name must not make the write fail; the name itself is
        // not read back here.
        std::strcpy(stations[i].szCpuTypeName, i == 0 ? "VX-600 \"main\"" : "VX-300");
    }
    ASSERT_EQ(db().SetShareDBData(kTableStation, stations, 2), 0u);
    _STDBUNITINFO units[3] = {};
    for (int i = 0; i < 3; ++i) {
        units[i].lUnitID = 10 + i;
        // Units 10 and 11 go to CPU 1 and unit 12 to CPU 2, so the filter on CPU 1 below must
        // count 2, not 3.
        units[i].lCpuID = i == 2 ? 2 : 1;
    }
    ASSERT_EQ(db().SetShareDBData(kTableUnit, units, 3), 0u);

    // Count first, then read into an array of that size.
    std::int32_t count = 0;
    ASSERT_EQ(db().GetShareDBData(kTableUnit, kIDKindCpu, 1, nullptr, &count), 0u);
    ASSERT_EQ(count, 2);
    std::vector<_STDBUNITINFO> read(static_cast<std::size_t>(count));
    ASSERT_EQ(db().GetShareDBData(kTableUnit, kIDKindCpu, 1, read.data(), &count), 0u);
    EXPECT_EQ(read[0].lUnitID, 10);
    EXPECT_EQ(read[1].lUnitID, 11);

    // The count goes in as the room in the array, 4, and comes back as the ids found, 2.
    std::int32_t ids[4] = {};
    count = 4;
    ASSERT_EQ(db().GetAllID(kIDKindCpu, ids, &count), 0u);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(ids[1], 2);

    ASSERT_EQ(db().ChangeHostStation(2), 0u);
    std::int32_t host = 0;
    ASSERT_EQ(db().GetHostStation(&host), 0u);
    EXPECT_EQ(host, 2);

    ASSERT_EQ(db().ClearShareDBData(kTableUnit, nullptr, kIDKindCpu, 1), 0u);
    ASSERT_EQ(db().GetShareDBData(kTableUnit, kIDKindCpu, 1, nullptr, &count), 0u);
    EXPECT_EQ(count, 0);
    // With the host row cleared, reading the host station still succeeds and gives -1.
    ASSERT_EQ(db().ClearShareDBData(kTableHost, nullptr, 0, -1), 0u);
    ASSERT_EQ(db().GetHostStation(&host), 0u);
    EXPECT_EQ(host, -1);
    // Clearing the id table with a wrong password returns 1. The next id is then 3, following ids
    // 1 and 2, so the refused call did not restart the numbering.
    char wrong[] = "not the password";
    EXPECT_EQ(db().ClearShareDBData(kTableIDMaster, wrong, 0, -1), 1u);
    ASSERT_EQ(db().GetNewID(kIDKindCpu, 0, &first), 0u);
    EXPECT_EQ(first, 3);
}

TEST_F(HostTest, FileOperationsThroughThePlugin) {
    ASSERT_EQ(db().CreateShareDataBase(0), 0u);
    _STDBSTATIONINFO station{};
    station.lCpuID = 5;
    ASSERT_EQ(db().SetShareDBData(kTableStation, &station, 1), 0u);

    // Preset to -1, which is neither answer, so the 1 must come from the call. A null folder asks
    // about the share database itself.
    std::int32_t present = -1;
    EXPECT_EQ(db().IsExistShareDataBase(0, nullptr, &present), 0u);
    EXPECT_EQ(present, 1);

    TempDir folder;
    std::string copy = folder.path();
    EXPECT_EQ(db().IsExistShareDataBase(0, copy.data(), &present), 0u);
    EXPECT_EQ(present, 0);
    // Upload copies from the folder into the share database and download the other way, so an
    // upload fails until a download has filled the folder.
    EXPECT_EQ(db().UpLoadDataBase(0, copy.data()), 1u);  // no copy there yet
    ASSERT_EQ(db().DownLoadDataBase(0, copy.data()), 0u);
    std::int32_t sound = -1;
    EXPECT_EQ(db().CheckDataBase(0, copy.data(), &sound), 0u);
    EXPECT_EQ(sound, 1);

    // The share database changes; uploading the copy brings the old rows back.
    station.lCpuID = 6;
    ASSERT_EQ(db().SetShareDBData(kTableStation, &station, 1), 0u);
    // The folder is also accepted with a trailing slash. CPU 5 alone must remain afterwards, since
    // CPU 6 was written after the copy was made.
    std::string withSlash = copy + "/";
    ASSERT_EQ(db().UpLoadDataBase(0, withSlash.data()), 0u);
    std::int32_t ids[4] = {};
    std::int32_t count = 4;
    ASSERT_EQ(db().GetAllID(kIDKindCpu, ids, &count), 0u);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(ids[0], 5);

    ASSERT_EQ(db().RemodelDataBase(0), 0u);
    count = 4;
    ASSERT_EQ(db().GetAllID(kIDKindCpu, ids, &count), 0u);
    EXPECT_EQ(count, 1);
    // Remodelling must keep the row and leave no temporary file beside the database.
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("ShareDBTemp.mdb")));
}

}  // namespace
