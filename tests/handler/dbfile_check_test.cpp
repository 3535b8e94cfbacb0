// Soundness check of a folder's copy: the four outcomes, and the tested file
// never changed.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <VarnelDao/CDaoTableDef.h>

#include "handler/dbfile_support.h"

using namespace dbfile_test;

namespace {

class DbFileCheck : public HandlerTest {
protected:
    struct Outcome {
        std::uint32_t status;
        std::int32_t sound;
    };
    static Outcome Check(GCVarnelShareDBHandler_Abstruct& h, const std::string& folder) {
        std::string text = folder;
        Outcome outcome{0xBADu, -7};
        outcome.status = h.CheckDataBase(0, text.data(), &outcome.sound);
        return outcome;
    }
};

TEST_F(DbFileCheck, OutcomeFollowsTheCopyAndTheFileIsNeverChanged) {
    Project sound;
    sound.Create();
    AddUnits(sound.handler, 2, 5, 200);
    const std::string soundBytes = FileBytes(sound.Path());

    TempDir noHost;
    {
        CDaoDatabase database(nullptr);
        database.Create(noHost.file(kDBName).c_str(), varnel::kLocale, dao::kVersion30);
        CDaoTableDef table(&database);
        table.Create("Station");
        table.CreateField("CPU ID", dao::kTypeLong, 4);
        table.Append();
        database.Close();
    }

    struct Case {
        const char* what;
        std::string folder;
        std::string bytes;  // written as the copy unless the copy is made otherwise
        bool write;
        std::uint32_t status;
        std::int32_t flag;
    };
    TempDir absent;
    TempDir empty;
    TempDir garbage;
    const Case cases[] = {
        {"absent", absent.path(), "", false, 1u, 1},
        {"sound", sound.dir.path(), "", false, 0u, 1},
        {"sound, closing separator", sound.dir.path() + "/", "", false, 0u, 1},
        {"empty file", empty.path(), "", true, 0u, 0},
        {"not a database", garbage.path(), std::string(4096, 'x'), true, 0u, 0},
        {"no Host table", noHost.path(), "", false, 0u, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = std::filesystem::path(c.folder) / kDBName;
        if (c.write) WriteFile(path, c.bytes);
        const auto entriesBefore = Entries(c.folder);
        const std::string bytesBefore = FileBytes(path);
        struct stat before {};
        stat(path.c_str(), &before);

        const Outcome outcome = Check(api(), c.folder);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.sound, c.flag);

        struct stat after {};
        stat(path.c_str(), &after);
        EXPECT_EQ(FileBytes(path), bytesBefore);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(Entries(c.folder), entriesBefore) << "no journal or temporary file left";
    }
    EXPECT_EQ(FileBytes(sound.Path()), soundBytes);
}

TEST_F(DbFileCheck, NullFolderNamesNoCopy) {
    std::int32_t flag = -7;
    // Called directly because Check takes a std::string, which cannot carry a null pointer. The
    // expected pair is that of an absent copy.
    EXPECT_EQ(api().CheckDataBase(0, nullptr, &flag), 1u);
    EXPECT_EQ(flag, 1);
}

TEST_F(DbFileCheck, NeedsNeitherWorkspaceNorManagerAndLeavesTheSelectionAlone) {
    Project sound;
    sound.Create();
    GCVarnelShareDBHandler bare;  // not bound, not initialised
    const Outcome outcome = Check(bare, sound.dir.path());
    EXPECT_EQ(outcome.status, 0u);
    EXPECT_EQ(outcome.sound, 1);

    CreateDatabase();
    // Pins the selection before the check; otherwise the 0 read afterwards would not show that it
    // was left alone.
    ASSERT_EQ(Selector(), 0);
    EXPECT_EQ(Check(api(), sound.dir.path()).sound, 1);
    EXPECT_EQ(Selector(), 0);
    EXPECT_EQ(UnitCount(api(), 1), 0) << "the handler still reaches its own database";
}

TEST_F(DbFileCheck, CopyHeldOpenForWritingByAnotherConnectionIsSound) {
    Project sound;
    sound.Create();
    CDaoDatabase writer(nullptr);
    writer.Open(sound.Path().c_str(), false, false, "");
    CDaoRecordset rows(&writer);
    // The recordset stays open across the check, and the edit comes only after it, so a lock left
    // behind by the check would make Update throw.
    rows.Open(dao::kOpenDynaset, "Select * From [Host]", dao::kInconsistent);

    const Outcome outcome = Check(api(), sound.dir.path());
    EXPECT_EQ(outcome.status, 0u);
    EXPECT_EQ(outcome.sound, 1);

    // The writer is not disturbed by the check.
    rows.Edit();
    rows.SetFieldValue(0, COleVariant(std::int32_t{42}));
    EXPECT_NO_THROW(rows.Update());
    rows.Close();
    writer.Close();
    EXPECT_EQ(Contents(sound.Path())["Host"], std::vector<std::string>{"i4:42;"});
}

// Runs `sql` on the file at `path` in a child that then exits without a
// commit or a rollback, as a crashed writer: its journal stays beside it.
void CrashMidTransaction(const std::string& path, int rows) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sqlite3* db = nullptr;
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) _exit(2);
        // A tiny cache makes the transaction spill into the file itself.
        sqlite3_exec(db, "PRAGMA cache_size=1; BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int i = 0; i < rows; ++i) {
            const std::string insert = R"(INSERT INTO "Unit" ("UNIT ID") VALUES ()" + std::to_string(i) + ")";
            if (sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) _exit(3);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A copy left by a writer that crashed mid-transaction (its journal beside
// it) is checked as the next open will find it, once the write is rolled
// back: in a private copy, so neither the file nor its journal is touched,
// and a second check finds the same.
TEST_F(DbFileCheck, CopyWithACrashedWritersJournalIsCheckedAsRolledBackAndLeftAsItIs) {
    Project copy;
    copy.Create();
    const std::string path = copy.Path();
    CrashMidTransaction(path, 3000);
    const std::string journal = path + "-journal";
    ASSERT_TRUE(std::filesystem::exists(journal));
    const std::string fileBytes = FileBytes(path);
    const std::string journalBytes = FileBytes(journal);

    for (int round = 0; round < 2; ++round) {
        const Outcome outcome = Check(api(), copy.dir.path());
        EXPECT_EQ(outcome.status, 0u);
        EXPECT_EQ(outcome.sound, 1) << "round " << round;
        EXPECT_EQ(FileBytes(path), fileBytes);
        ASSERT_TRUE(std::filesystem::exists(journal));
        EXPECT_EQ(FileBytes(journal), journalBytes);
    }
}

// A file whose pages are damaged (a b-tree page zeroed, as a cut file beside
// its old journal leaves it) is not sound, although its test query opens.
TEST_F(DbFileCheck, DamagedPageIsNotSound) {
    Project copy;
    copy.Create();
    const std::string path = copy.Path();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < 2000; ++i) {
            const std::string insert = R"(INSERT INTO "Unit" ("UNIT ID") VALUES ()" + std::to_string(i) + ")";
            ASSERT_EQ(sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    std::string bytes = FileBytes(path);
    const std::size_t pageSize = (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
    ASSERT_GT(bytes.size(), 8 * pageSize);
    bytes.replace(bytes.size() - 2 * pageSize, pageSize, std::string(pageSize, '\0'));
    WriteFile(path, bytes);
    EXPECT_EQ(Check(api(), copy.dir.path()).sound, 0);
}

}  // namespace
