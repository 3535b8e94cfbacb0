// Presence of the share database and of a folder's copy, and how the other
// file operations consult it.
#include <gtest/gtest.h>

#include <string>

#include "handler/dbfile_support.h"

using namespace dbfile_test;

namespace {

class DbFilePresence : public HandlerTest {
protected:
    // The flag for (kind, folder); the result must be 0 whatever is found.
    std::int32_t Present(std::uint16_t kind, const char* folder) {
        std::string text = folder != nullptr ? folder : "";
        std::int32_t flag = -7;
        EXPECT_EQ(api().IsExistShareDataBase(kind, folder != nullptr ? text.data() : nullptr, &flag), 0u);
        return flag;
    }
};

TEST_F(DbFilePresence, FlagTellsWhetherTheFileIsThereAndResultIsAlwaysZero) {
    Project copy;
    TempDir emptyFolder;
    EXPECT_EQ(Present(0, nullptr), 0) << "no share database yet";
    CreateDatabase();
    copy.Create();
    EXPECT_EQ(Present(0, nullptr), 1);

    const std::string folder = copy.dir.path();
    struct Case {
        std::string folder;
        std::int32_t expected;
    } cases[] = {
        {folder, 1},
        {folder + "/", 1},
        {emptyFolder.path(), 0},
        {emptyFolder.path() + "/", 0},
        {folder + "/missing-subfolder", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Present(0, c.folder.c_str()), c.expected) << c.folder;
}

TEST_F(DbFilePresence, KindTheCatalogueLacksNamesNoFile) {
    CreateDatabase();
    // The bare folder exists, but it is no database file.
    EXPECT_EQ(Present(9, nullptr), 0);
    EXPECT_EQ(Present(9, dir.path().c_str()), 0);
}

TEST_F(DbFilePresence, FolderTestNeedsNoManager) {
    Project copy;
    copy.Create();
    GCVarnelShareDBHandler unbound;
    std::string folder = copy.dir.path();
    std::int32_t flag = -7;
    EXPECT_EQ(unbound.IsExistShareDataBase(0, folder.data(), &flag), 0u);
    EXPECT_EQ(flag, 1);
    // Without a manager there is no share database path: absent, not a crash.
    EXPECT_EQ(unbound.IsExistShareDataBase(0, nullptr, &flag), 0u);
    EXPECT_EQ(flag, 0);
}

// A handler whose presence test always says "absent": the operations that
// test for a file first must take its word.
class AbsentSaysHandler : public GCVarnelShareDBHandler {
public:
    std::uint32_t IsExistShareDataBase(std::uint16_t, char*, std::int32_t* pbExist) override {
        ++calls;
        *pbExist = 0;
        return 0;
    }
    int calls = 0;
};

TEST_F(DbFilePresence, OtherOperationsAskThroughTheVirtualInterface) {
    CreateDatabase();
    Project copy;
    copy.Create();
    AbsentSaysHandler spy;
    spy.SetTarnManagerAddr(manager.get());
    ASSERT_EQ(spy.Initialize(), 0u);
    const std::string shareBytes = FileBytes(DatabasePath());
    std::string folder = copy.dir.path();

    EXPECT_EQ(spy.UpLoadDataBase(0, folder.data()), 1u);
    std::int32_t sound = -7;
    EXPECT_EQ(spy.CheckDataBase(0, folder.data(), &sound), 1u);
    EXPECT_EQ(sound, 1);
    EXPECT_EQ(spy.RemodelDataBase(0), 1u);
    EXPECT_EQ(spy.calls, 3);
    EXPECT_EQ(FileBytes(DatabasePath()), shareBytes);
    spy.Terminate();
}

}  // namespace
