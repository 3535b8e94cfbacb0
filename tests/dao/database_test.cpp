// Creating and opening database files: the marks of our files, and the
// errors for everything that is not one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "DaoTestSupport.h"

namespace {

using daotest::JetCode;

// Opens `path` and reads every row of "Unit": the Jet code of the first failure.
std::int32_t OpenAndRead(const std::string& path) {
    // Reading the rows matters as much as opening: damage beyond the first page may only show once
    // a query reaches it. The result is 0 when both steps succeed.
    return JetCode([&] {
        CDaoDatabase db;
        db.Open(path.c_str(), false, true);
        daotest::CpuIds(db);
    });
}

TEST(Database, CreateMarksTheFileAndRecordsItsProperties) {
    TempDir dir;
    const std::string path = dir.file("NetworkInformation.mdb");
    {
        CDaoDatabase db;
        db.Create(path.c_str(), ";LANGID=0x0407;CP=1252;COUNTRY=0", dao::kVersion30);
        EXPECT_TRUE(db.IsOpen());
        EXPECT_FALSE(db.IsReadOnly());
        EXPECT_EQ(db.GetVersion(), 32);
    }
    CDaoDatabase db;
    db.Open(path.c_str(), false, true);
    EXPECT_TRUE(db.IsReadOnly());
    EXPECT_EQ(db.GetConnectLocale(), ";LANGID=0x0407;CP=1252;COUNTRY=0");
    EXPECT_EQ(db.GetVersion(), 32);
    // Closed first, so that the raw connection below looks at the finished file with no engine
    // connection on it.
    db.Close();
    daotest::RawDb raw(path);
    // Both numbers live in the SQLite file header. They are what tells a file of this engine from
    // another SQLite file, and one revision from another.
    EXPECT_EQ(raw.Scalar("PRAGMA application_id"), std::to_string(dao::kApplicationId));
    EXPECT_EQ(raw.Scalar("PRAGMA user_version"), std::to_string(dao::kFormatRevision));
    EXPECT_EQ(raw.Scalar("PRAGMA journal_mode"), "delete");
}

TEST(Database, CreateNeverTouchesAnExistingFile) {
    TempDir dir;
    const std::string path = dir.file("NetworkInformation.mdb");
    daotest::WriteFile(path, "precious");
    CDaoDatabase db;
    // The existing file is not even a database, yet Create reports 3204 for its mere presence and
    // leaves the object closed.
    EXPECT_EQ(JetCode([&] { db.Create(path.c_str(), dao::kLocaleGeneral, dao::kVersion30); }), 3204);
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(daotest::ReadFile(path), "precious");
    EXPECT_EQ(JetCode([&] { db.Create(dir.file("missing/x.mdb").c_str(), dao::kLocaleGeneral, 32); }), 3044);
    // An unknown version is refused before anything is written, so no file is left behind, as the
    // last check shows.
    EXPECT_EQ(JetCode([&] { db.Create(dir.file("y.mdb").c_str(), dao::kLocaleGeneral, 2); }), 3001);
    EXPECT_FALSE(std::filesystem::exists(dir.file("y.mdb")));
}

TEST(Database, OpenRefusesWhatIsNotADatabaseOfOurs) {
    TempDir dir;
    const std::string good = dir.file("good.mdb");
    // With 300 rows the image covers several pages, so the cuts made below really remove content.
    daotest::CreateSample(good, 300);
    const std::string image = daotest::ReadFile(good);

    struct Case {
        const char* what;
        std::function<std::string()> make;  // returns the path to open
        std::vector<std::int32_t> errors;   // any of these
    };
    // Each case builds its file only when the loop calls make, under a name of its own, so that no
    // case disturbs another or the good file.
    const Case cases[] = {
        {"missing file", [&] { return dir.file("none.mdb"); }, {3024}},
        {"missing folder", [&] { return dir.file("none/x.mdb"); }, {3044}},
        {"a folder", [&] { return dir.path() + "/"; }, {3044}},
        {"empty file",
         [&] {
             daotest::WriteFile(dir.file("empty.mdb"), "");
             return dir.file("empty.mdb");
         },
         {3343}},
        {"text file",
         [&] {
             daotest::WriteFile(dir.file("text.mdb"), std::string(5000, 'x'));
             return dir.file("text.mdb");
         },
         {3343}},
        {"foreign SQLite file",
         [&] {
             // A valid SQLite database with a table of the expected name still lacks the marks in
             // its header, hence 3343.
             daotest::RawDb raw(dir.file("foreign.mdb"));
             raw.Exec("CREATE TABLE Unit (a)");
             return dir.file("foreign.mdb");
         },
         {3343}},
        {"newer revision",
         [&] {
             daotest::WriteFile(dir.file("newer.mdb"), image);
             // The temporary connection closes at the end of the statement, so the change is
             // complete before the engine opens the file.
             daotest::RawDb(dir.file("newer.mdb")).Exec("PRAGMA user_version=99");
             return dir.file("newer.mdb");
         },
         {3343}},
        {"properties lost",
         [&] {
             daotest::WriteFile(dir.file("noprops.mdb"), image);
             // The header marks are still right here, so the file counts as the engine's own but
             // damaged: 3049 instead of 3343.
             daotest::RawDb(dir.file("noprops.mdb")).Exec("DROP TABLE _VarnelDaoProperties");
             return dir.file("noprops.mdb");
         },
         {3049}},
        {"truncated inside the header",
         [&] {
             // A SQLite header takes 100 bytes, so 60 bytes cut it short.
             daotest::WriteFile(dir.file("t1.mdb"), image.substr(0, 60));
             return dir.file("t1.mdb");
         },
         {3343, 3049}},
        {"truncated to its first page",
         [&] {
             // The header survives whole, but the pages it refers to are gone. The failure may
             // come from the open or from the first read, so either code passes.
             daotest::WriteFile(dir.file("t2.mdb"), image.substr(0, 4096));
             return dir.file("t2.mdb");
         },
         {3343, 3049}},
        {"truncated to half",
         [&] {
             daotest::WriteFile(dir.file("t3.mdb"), image.substr(0, image.size() / 2));
             return dir.file("t3.mdb");
         },
         {3343, 3049}},
    };
    for (const Case& c : cases) {
        const std::string path = c.make();
        const std::int32_t code = OpenAndRead(path);
        EXPECT_NE(std::find(c.errors.begin(), c.errors.end(), code), c.errors.end()) << c.what << ": " << code;
    }
    // The untouched original still opens and reads, which shows that the refusals above come from
    // the changes made to the copies.
    EXPECT_EQ(OpenAndRead(good), 0);
}

TEST(Database, RefusesExclusiveOpensAndConnectText) {
    TempDir dir;
    const std::string path = dir.file("NetworkInformation.mdb");
    daotest::CreateSample(path);
    CDaoDatabase db;
    // Exclusive access and connect text give different codes, and neither failed open may leave
    // the object open.
    EXPECT_EQ(JetCode([&] { db.Open(path.c_str(), true, false); }), 3219);
    EXPECT_EQ(JetCode([&] { db.Open(path.c_str(), false, false, ";PWD=x"); }), 3001);
    EXPECT_FALSE(db.IsOpen());
}

TEST(Database, AReadOnlyOpenLeavesTheFileUnchanged) {
    TempDir dir;
    const std::string path = dir.file("NetworkInformation.mdb");
    daotest::CreateSample(path, 3);
    const std::string before = daotest::ReadFile(path);
    {
        CDaoDatabase db;
        db.Open(path.c_str(), false, true);
        CDaoRecordset rs(&db);
        rs.Open(dao::kOpenDynaset, "SELECT * FROM [Unit]", 0);
        // A dynaset may be opened on a read-only database; the refusal comes when a row is to be
        // added.
        EXPECT_EQ(JetCode([&] { rs.AddNew(); }), 3027);
        EXPECT_EQ(daotest::CpuIds(db).size(), 3u);
    }
    // Compared after the scope has closed the connection, so a write made at closing would show up
    // too.
    EXPECT_EQ(daotest::ReadFile(path), before);
}

TEST(Database, AnOlderFileGetsTheEngineIndexesAtItsFirstWritableOpen) {
    TempDir dir;
    const std::string path = dir.file("NetworkInformation.mdb");
    daotest::CreateSample(path, 3);
    const std::string indexes = "SELECT name FROM sqlite_schema WHERE type = 'index' AND tbl_name = 'Unit'";
    const std::string revision =
        std::string("SELECT Value FROM ") + dao::kPropertiesTable + " WHERE Name = '" + dao::kPropertyIndexes + "'";
    {
        daotest::RawDb raw(path);
        // Confirms that a new file has the index and its revision entry; without this the removal
        // below could prove nothing.
        ASSERT_EQ(raw.Column(indexes), std::vector<std::string>{"Unit.CPU ID"});
        ASSERT_EQ(raw.Scalar(revision), std::to_string(dao::kIndexRevision));
        // As a file made before the engine kept indexes.
        ASSERT_EQ(raw.Exec("DROP INDEX \"Unit.CPU ID\"; DELETE FROM " + std::string(dao::kPropertiesTable) +
                           " WHERE Name = '" + dao::kPropertyIndexes + "'"),
                  SQLITE_OK);
    }
    // Taken once the raw connection is closed. Both following steps must leave the file equal to
    // these bytes.
    const std::string older = daotest::ReadFile(path);
    EXPECT_EQ(daotest::CpuIdsAt(path), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(daotest::ReadFile(path), older) << "a read-only open adds nothing";
    {
        // Another writer holds the file: the open neither waits nor fails.
        daotest::RawDb writer(path);
        // Takes the write lock but still lets others read. The engine's open therefore cannot add
        // the index, yet the rows remain readable.
        ASSERT_EQ(writer.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
        CDaoDatabase db;
        db.Open(path.c_str());
        EXPECT_EQ(daotest::CpuIds(db), (std::vector<std::int32_t>{1, 2, 3}));
    }
    EXPECT_EQ(daotest::ReadFile(path), older);
    {
        // Opening for writing and closing again is enough to bring the index back; no statement
        // has to run in between.
        CDaoDatabase db;
        db.Open(path.c_str());
    }
    daotest::RawDb raw(path);
    EXPECT_EQ(raw.Column(indexes), std::vector<std::string>{"Unit.CPU ID"});
    EXPECT_EQ(raw.Scalar(revision), std::to_string(dao::kIndexRevision));
    EXPECT_EQ(raw.Scalar("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(daotest::CpuIdsAt(path), (std::vector<std::int32_t>{1, 2, 3}));
}

// Appends one row through a connection of its own, waiting at most 100 ms
// for the file: the Jet code of the failure, or 0.
std::int32_t AppendRow(const std::string& path, std::int32_t cpu) {
    // The setting is removed again below, not put back to an earlier value. Since JetCode turns a
    // failure into a return value, the removal also happens after a failed append.
    setenv(dao::kEnvBusyTimeout, "100", 1);
    const std::int32_t code = JetCode([&] {
        CDaoDatabase db;
        db.Open(path.c_str());
        CDaoRecordset rs(&db);
        rs.Open(dao::kOpenDynaset, "SELECT * FROM [Unit]", dao::kInconsistent);
        rs.AddNew();
        rs.SetFieldValue(daotest::kCpuId, COleVariant(cpu));
        rs.Update();
        rs.Close();
    });
    unsetenv(dao::kEnvBusyTimeout);
    return code;
}

TEST(Database, ASnapshotSeesOneStateOfTheFileUntilItEnds) {
    TempDir dir;
    const std::string path = dir.file("NetworkInformation.mdb");
    daotest::CreateSample(path, 3);
    const std::vector<std::int32_t> three{1, 2, 3};
    CDaoDatabase db;
    // The database has to be open read-only, because a writable one refuses BeginSnapshot, as the
    // end of this test shows.
    db.Open(path.c_str(), false, true);
    db.BeginSnapshot();
    db.BeginSnapshot();  // calls nest
    EXPECT_EQ(daotest::CpuIds(db), three);
    // In the delete journal mode a reader's shared lock keeps others from committing, so the
    // append gives up after its 100 ms with 3260.
    EXPECT_EQ(AppendRow(path, 4), 3260) << "a writer cannot commit meanwhile";
    // Ends the inner call only. Two begins need two ends before the writer is tried again.
    db.EndSnapshot();
    EXPECT_EQ(daotest::CpuIds(db), three);
    db.EndSnapshot();
    // The same id can be used again because the refused append stored nothing. The open connection
    // then sees the new row without being reopened.
    EXPECT_EQ(AppendRow(path, 4), 0);
    EXPECT_EQ(daotest::CpuIds(db), (std::vector<std::int32_t>{1, 2, 3, 4}));

    db.BeginSnapshot();
    EXPECT_EQ(daotest::CpuIds(db).size(), 4u);
    // Closes with a snapshot still running and no matching EndSnapshot; the append that follows
    // shows that the file is free again.
    db.Close();
    EXPECT_EQ(AppendRow(path, 5), 0) << "closing ends it";

    CDaoDatabase writable;
    writable.Open(path.c_str());
    EXPECT_EQ(JetCode([&] { writable.BeginSnapshot(); }), 3027);
    // A database that was never opened gives 3219, not the 3027 of a writable one.
    EXPECT_EQ(JetCode([&] { CDaoDatabase().BeginSnapshot(); }), 3219);
}

}  // namespace
