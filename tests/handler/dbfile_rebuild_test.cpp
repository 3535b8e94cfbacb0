// Rebuild of the share database in place: every row kept, the general sort
// order taken, and nothing lost or left behind whatever fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <VarnelDao/JetError.h>

#include "handler/dbfile_support.h"

using namespace dbfile_test;

namespace {

// Builds a share database through the handler, runs RemodelDataBase on it and compares the disk
// before and after. Where the rows must survive, Contents reads them as sorted text over a
// separate connection, so the engine's sort order cannot affect the comparison. Where the file
// must stay untouched, or is damaged and cannot be read as tables, FileBytes compares it byte for
// byte. Entries then lists the folder, so a temporary file that outlives the call shows up. The
// state before has to be captured ahead of the call, because the rebuild replaces the file at the
// same path.
class DbFileRebuild : public HandlerTest {
protected:
    // A share database with rows in several tables and some freed space.
    void MakeDatabaseWithRows() {
        CreateDatabase();
        // The 200 units of CPU 1 (identifiers 1 to 200) are cleared again, which frees their
        // space, while the 5 of CPU 2 (1000 to 1004) stay. Host station and unit counter are moved
        // off their defaults, so losing either of those rows would show as well.
        AddUnits(api(), 1, 200, 1);
        AddUnits(api(), 2, 5, 1000);
        ASSERT_EQ(api().ClearShareDBData(varnel::kTableUnit, nullptr, varnel::kIDKindCpu, 1), 0u);
        ASSERT_EQ(api().ChangeHostStation(2), 0u);
        std::int32_t first = 0;
        ASSERT_EQ(api().GetNewID(varnel::kIDKindUnit, 10, &first), 0u);
    }
    std::string TempPath() const { return dir.file(varnel::kRebuildTempName); }
};

TEST_F(DbFileRebuild, KeepsEveryRowAndCompacts) {
    MakeDatabaseWithRows();
    const auto before = Contents(DatabasePath());
    const auto sizeBefore = std::filesystem::file_size(DatabasePath());

    ASSERT_EQ(api().RemodelDataBase(0), 0u);
    EXPECT_EQ(Contents(DatabasePath()), before);
    EXPECT_LT(std::filesystem::file_size(DatabasePath()), sizeBefore) << "the freed space is given back";
    EXPECT_EQ(Entries(dir.path()), std::set<std::string>{kDBName}) << "no temporary copy left";
    EXPECT_EQ(UnitCount(api(), 2), 5);
}

TEST_F(DbFileRebuild, TakesTheGeneralSortOrder) {
    dbfile_test::CreateWithLocale(handler, DatabasePath(), kOtherLocale);
    ASSERT_EQ(api().OpenShareDataBase(0, 0), 0u);
    AddUnits(api(), 3, 4, 1);
    const auto before = Contents(DatabasePath());
    ASSERT_EQ(Locale(DatabasePath()), kOtherLocale);

    ASSERT_EQ(api().RemodelDataBase(0), 0u);
    EXPECT_EQ(Locale(DatabasePath()), varnel::kLocale);
    EXPECT_EQ(Contents(DatabasePath()), before);
}

TEST_F(DbFileRebuild, WithoutShareDatabaseNothingIsMade) {
    EXPECT_EQ(api().RemodelDataBase(0), 1u);
    EXPECT_EQ(api().RemodelDataBase(9), 1u) << "a kind the catalogue lacks names no file";
    EXPECT_TRUE(Entries(dir.path()).empty());
}

TEST_F(DbFileRebuild, LeftOverTemporaryCopyIsNeitherTouchedNorTouchesTheShareDatabase) {
    MakeDatabaseWithRows();
    // An earlier, interrupted rebuild's copy, holding another project's rows.
    Project older;
    older.Create();
    AddUnits(older.handler, 7, 3, 1);
    std::filesystem::copy_file(older.Path(), TempPath());
    const std::string tempBytes = FileBytes(TempPath());
    const std::string shareBytes = FileBytes(DatabasePath());

    // The temporary name is taken, so the rebuild stops with the engine's error instead of
    // overwriting the file or using its rows.
    EXPECT_EQ(api().RemodelDataBase(0), static_cast<std::uint32_t>(dao::jet::kDatabaseExists));
    EXPECT_EQ(FileBytes(DatabasePath()), shareBytes);
    EXPECT_EQ(FileBytes(TempPath()), tempBytes);
    EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{kDBName, varnel::kRebuildTempName}));
}

TEST_F(DbFileRebuild, UnsoundShareDatabaseIsLeftAsItWas) {
    MakeDatabaseWithRows();
    const std::string sound = FileBytes(DatabasePath());
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not a database", std::string(5000, 'x')},
        {"truncated", sound.substr(0, sound.size() / 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(DatabasePath(), c.bytes);
        const std::uint32_t status = api().RemodelDataBase(0);
        EXPECT_NE(status, 0u);
        // Status 1 is the answer when there is no share database, so a damaged one has to give a
        // different number.
        EXPECT_NE(status, 1u);
        EXPECT_EQ(FileBytes(DatabasePath()), c.bytes);
        EXPECT_EQ(Entries(dir.path()), std::set<std::string>{kDBName});
    }
}

TEST_F(DbFileRebuild, CompactionFailingHalfWayKeepsTheRows) {
    CreateDatabase();
    // These 3000 units stay and the 5 of CPU 2 are cleared, so the compacted file still needs more
    // than the half size allowed below.
    AddUnits(api(), 1, 3000, 1);
    AddUnits(api(), 2, 5, 5000);
    ASSERT_EQ(api().ClearShareDBData(varnel::kTableUnit, nullptr, varnel::kIDKindCpu, 2), 0u);
    const auto before = Contents(DatabasePath());
    const auto size = std::filesystem::file_size(DatabasePath());

    const auto status = RunWithFileSizeLimit(size / 2, [&] { return api().RemodelDataBase(0); });
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, 0u);
    EXPECT_EQ(Contents(DatabasePath()), before);
    EXPECT_EQ(Entries(dir.path()), std::set<std::string>{kDBName});
    // And the next rebuild, without the limit, succeeds.
    EXPECT_EQ(api().RemodelDataBase(0), 0u);
    EXPECT_EQ(Contents(DatabasePath()), before);
}

}  // namespace
