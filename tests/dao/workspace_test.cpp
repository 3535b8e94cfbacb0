// Whole-file operations: compaction into a new file, replacement of a live
// file, and compaction in place.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>

#include <VarnelDao/CDaoWorkspace.h>

#include "DaoTestSupport.h"

namespace {

using daotest::CpuIdsAt;
using daotest::JetCode;

// The source is made with this locale while the tests mostly ask for kLocaleGeneral, so the locale
// read back from a file tells whether it was set by the operation or carried over.
constexpr const char* kGerman = ";LANGID=0x0407;CP=1252;COUNTRY=0";

// Lists hidden names too, since directory_iterator skips only the dot and dot-dot entries. A
// leftover copy whose name starts with a dot therefore makes the comparisons fail.
std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

// Sets the busy timeout for the scope of the object.
class BusyTimeout {
public:
    // The variable belongs to the whole process, and the destructor removes it instead of
    // restoring an earlier value, so these objects must not be nested.
    explicit BusyTimeout(const char* ms) { setenv(dao::kEnvBusyTimeout, ms, 1); }
    ~BusyTimeout() { unsetenv(dao::kEnvBusyTimeout); }
};

class Workspace : public ::testing::Test {
protected:
    void SetUp() override {
        daotest::CreateSample(m_source, 20, kGerman);
        // Leave holes, so that compaction has work to do and row order matters.
        CDaoDatabase db;
        db.Open(m_source.c_str());
        CDaoRecordset rs(&db);
        rs.Open(dao::kOpenDynaset, "SELECT * FROM [Unit] WHERE [CPU ID] <= 10", dao::kInconsistent);
        // A deleted record stays current until the recordset moves, so MoveNext after each Delete
        // is what reaches the next row. Ids 1 to 10 go, 11 to 20 remain.
        for (; !rs.IsEOF(); rs.MoveNext()) rs.Delete();
    }
    // The ids SetUp leaves, in ascending order. Comparing vectors rather than sets also checks the
    // row order.
    static std::vector<std::int32_t> Expected() {
        std::vector<std::int32_t> ids;
        for (int i = 11; i <= 20; ++i) ids.push_back(i);
        return ids;
    }
    // Must be declared before the two paths: members are initialised in declaration order, and
    // both initialisers call m_dir.file().
    TempDir m_dir;
    std::string m_source = m_dir.file("source.mdb");
    std::string m_target = m_dir.file("NetworkInformation.mdb");
};

TEST_F(Workspace, CompactionKeepsRowsColumnsAndVersionAndSetsTheLocale) {
    {
        // The inner scope destroys this database object before its file is used as a compaction
        // source below.
        CDaoDatabase older;
        older.Create(m_dir.file("v20.mdb").c_str(), dao::kLocaleGeneral, dao::kVersion20);
    }
    CDaoWorkspace::CompactDatabase(m_source.c_str(), m_target.c_str(), dao::kLocaleGeneral, 0);
    CDaoWorkspace::CompactDatabase(m_dir.file("v20.mdb").c_str(), m_dir.file("v20copy.mdb").c_str(),
                                   dao::kLocaleGeneral, 0);
    EXPECT_EQ(CpuIdsAt(m_target), Expected());
    CDaoDatabase db;
    db.Open(m_target.c_str(), false, true);
    EXPECT_EQ(db.GetConnectLocale(), dao::kLocaleGeneral);
    EXPECT_EQ(db.GetVersion(), 32);
    CDaoRecordset rs(&db);
    rs.Open(dao::kOpenSnapshot, "SELECT * FROM [Unit]", dao::kReadOnly);
    // Rows 1 to 10 were deleted, so the first row of the copy must be id 11: name "U11", count 11
    // * 10 = 110.
    EXPECT_EQ(rs.GetFieldValue(daotest::kName).strVal, "U11");
    EXPECT_EQ(rs.GetFieldValue(daotest::kCount).iVal, 110);
    CDaoDatabase v20;
    v20.Open(m_dir.file("v20copy.mdb").c_str(), false, true);
    EXPECT_EQ(v20.GetVersion(), dao::kVersion20);

    daotest::RawDb raw(m_target);
    EXPECT_EQ(raw.Column("SELECT name FROM pragma_table_info('Unit') ORDER BY cid"),
              (std::vector<std::string>{"CPU ID", "Name", "Flag", "Count"}));
    // SQLite counts here the pages that hold no data. The copy must have none, whatever holes the
    // deletions left in the source.
    EXPECT_EQ(raw.Scalar("PRAGMA freelist_count"), "0");
    EXPECT_EQ(FilesIn(m_dir.path()),
              (std::set<std::string>{"source.mdb", "NetworkInformation.mdb", "v20.mdb", "v20copy.mdb"}));
    EXPECT_EQ(daotest::RawDb(m_source).Scalar("SELECT value FROM _VarnelDaoProperties WHERE name = 'Locale'"), kGerman)
        << "the source is only read";
}

TEST_F(Workspace, CompactionFailsWithoutLeavingAnything) {
    daotest::WriteFile(m_dir.file("existing.mdb"), "keep me");
    daotest::WriteFile(m_dir.file("foreign.mdb"), std::string(3000, 'z'));
    struct Case {
        const char* what;
        std::string source, destination;
        int options;
        std::int32_t error;
    };
    // Each row departs from a working call in one respect, so the expected number can have only
    // one cause.
    const Case cases[] = {
        {"missing source", m_dir.file("none.mdb"), m_target, 0, 3024},
        {"existing destination", m_source, m_dir.file("existing.mdb"), 0, 3204},
        {"source not ours", m_dir.file("foreign.mdb"), m_target, 0, 3343},
        {"destination folder missing", m_source, m_dir.file("none/x.mdb"), 0, 3044},
        {"unknown option", m_source, m_target, 2, 3001},
    };
    // Taken after both helper files are written. The cases share the folder, so anything a refused
    // call leaves behind shows up in the comparison right after it.
    const std::set<std::string> before = FilesIn(m_dir.path());
    for (const Case& c : cases) {
        EXPECT_EQ(JetCode([&] {
                      CDaoWorkspace::CompactDatabase(c.source.c_str(), c.destination.c_str(), dao::kLocaleGeneral,
                                                     c.options);
                  }),
                  c.error)
            << c.what;
        EXPECT_EQ(FilesIn(m_dir.path()), before) << c.what;
    }
    // The set of names would not reveal an overwritten file, so the content is checked as well.
    EXPECT_EQ(daotest::ReadFile(m_dir.file("existing.mdb")), "keep me");
}

TEST_F(Workspace, ReplaceUpdatesALiveDestinationInPlace) {
    daotest::CreateSample(m_target, 2);
    CDaoDatabase reader;
    reader.Open(m_target.c_str(), false, true);
    EXPECT_EQ(daotest::CpuIds(reader).size(), 2u);

    CDaoWorkspace::ReplaceDatabase(m_source.c_str(), m_target.c_str(), dao::kLocaleGeneral, 0);
    // A handle that was open before the call would still read the old two rows if a new file had
    // merely been renamed over the path. Seeing ids 11 to 20 shows that the content changed within
    // the same file.
    EXPECT_EQ(daotest::CpuIds(reader), Expected()) << "an open connection sees the new content";
    reader.Close();
    CDaoDatabase db;
    db.Open(m_target.c_str(), false, true);
    EXPECT_EQ(db.GetConnectLocale(), dao::kLocaleGeneral);
    EXPECT_EQ(FilesIn(m_dir.path()), (std::set<std::string>{"source.mdb", "NetworkInformation.mdb"}));
}

TEST_F(Workspace, ReplaceWritesAMissingOrForeignDestination) {
    for (const char* existing : {static_cast<const char*>(nullptr), "not a database"}) {
        // Clears the result of the previous pass, so that the first pass meets no file and the
        // second only the foreign text. Removing a missing file is not an error.
        std::filesystem::remove(m_target);
        if (existing != nullptr) daotest::WriteFile(m_target, existing);
        CDaoWorkspace::ReplaceDatabase(m_source.c_str(), m_target.c_str(), dao::kLocaleGeneral, 0);
        EXPECT_EQ(CpuIdsAt(m_target), Expected());
        EXPECT_EQ(FilesIn(m_dir.path()), (std::set<std::string>{"source.mdb", "NetworkInformation.mdb"}));
    }
    EXPECT_EQ(JetCode([&] {
                  CDaoWorkspace::ReplaceDatabase(m_dir.file("none.mdb").c_str(), m_target.c_str(), dao::kLocaleGeneral,
                                                 0);
              }),
              3024);
}

// What a transfer or a creation killed half-way leaves beside the
// destination (its hidden copy or scratch database, and their journals) is
// removed by the next transfer; a copy still in use (locked), one just made,
// and other names stay.
TEST_F(Workspace, ATransferRemovesTheCopiesOfKilledTransfers) {
    const std::string prefix = ".NetworkInformation.mdb-";
    // The time is set after writing, because the write itself would stamp the file with the
    // current time.
    const auto make = [&](const std::string& name, int ageSeconds) {
        daotest::WriteFile(m_dir.file(name), "copy");
        const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(ageSeconds);
        std::filesystem::last_write_time(m_dir.file(name), when);
    };
    make(prefix + "killed", 60);
    make(prefix + "killed-journal", 60);
    make(prefix + "inuse1", 60);
    // Has the same form as "killed" and "inuse1", six characters after the prefix, and differs
    // only in age: 0 seconds instead of 60.
    make(prefix + "justnw", 0);
    make(prefix + "longer-name", 60);
    make(prefix + "new-0123456789abcdef", 60);
    make(prefix + "new-0123456789abcdef-journal", 60);
    // Differs from the removed scratch name only in its capital hex digits, which is enough for it
    // to stay.
    make(prefix + "new-0123456789ABCDEF", 60);
    const int held = ::open(m_dir.file(prefix + "inuse1").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // A flock belongs to the open file description, so it also conflicts with another open of the
    // file in this same process. It must last until the replacement is over, hence the close after
    // it.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    CDaoWorkspace::ReplaceDatabase(m_source.c_str(), m_target.c_str(), dao::kLocaleGeneral, 0);
    ::close(held);
    EXPECT_EQ(CpuIdsAt(m_target), Expected());
    EXPECT_EQ(FilesIn(m_dir.path()),
              (std::set<std::string>{"source.mdb", "NetworkInformation.mdb", prefix + "inuse1", prefix + "justnw",
                                     prefix + "longer-name", prefix + "new-0123456789ABCDEF"}));
}

// A process id that no process has: a child's, once it is reaped.
pid_t GonePid() {
    const pid_t child = ::fork();
    // _exit skips the exit handlers and buffered output inherited from the parent, which would
    // otherwise run or appear twice.
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Until waitpid reaps the child, its id still belongs to a zombie process; only afterwards
    // does it name nobody.
    return child;
}

// The next write open (as set and rebuild make) removes at once what a
// killed maker left, its name naming a process that is gone; a file whose
// maker lives stays, however unlocked.
TEST_F(Workspace, AWriteOpenRemovesTheFilesOfGoneMakers) {
    daotest::CreateSample(m_target, 2);
    const std::string prefix = ".NetworkInformation.mdb-";
    const std::string gonePid = std::to_string(GonePid());
    const std::string gone = prefix + gonePid;
    const std::string goneNew = prefix + "new-" + gonePid + "-0123456789abcdef";
    const std::string alive = prefix + std::to_string(::getpid());
    // All four files are brand new, so age cannot be what decides here; only the process id in the
    // name tells them apart.
    for (const std::string& name : {gone + "-abcdef", goneNew, goneNew + "-journal", alive + "-abcdef"})
        daotest::WriteFile(m_dir.file(name), "copy");

    CDaoDatabase reader;
    reader.Open(m_target.c_str(), false, true);
    reader.Close();
    // The source, the target and the four files just made.
    EXPECT_EQ(FilesIn(m_dir.path()).size(), 6u) << "a read open removes nothing";

    CDaoDatabase writer;
    writer.Open(m_target.c_str());
    writer.Close();
    EXPECT_EQ(FilesIn(m_dir.path()),
              (std::set<std::string>{"source.mdb", "NetworkInformation.mdb", alive + "-abcdef"}));
}

TEST_F(Workspace, ReplaceWaitsForTheDestinationsWriterThenGivesUp) {
    daotest::CreateSample(m_target, 2);
    // Set before either side opens the destination, and short so that the refusal comes quickly.
    BusyTimeout timeout("100");
    CDaoDatabase writer;
    writer.Open(m_target.c_str());
    CDaoRecordset rs(&writer);
    rs.Open(dao::kOpenDynaset, "SELECT * FROM [Unit]", dao::kInconsistent);  // holds the write lock
    EXPECT_EQ(
        JetCode([&] { CDaoWorkspace::ReplaceDatabase(m_source.c_str(), m_target.c_str(), dao::kLocaleGeneral, 0); }),
        3260);
    rs.Close();
    writer.Close();
    // Still the two sample rows: giving up leaves the destination's content alone, and the next
    // check shows that no copy stays beside it.
    EXPECT_EQ(CpuIdsAt(m_target).size(), 2u);
    EXPECT_EQ(FilesIn(m_dir.path()), (std::set<std::string>{"source.mdb", "NetworkInformation.mdb"}));
}

TEST_F(Workspace, CompactInPlaceKeepsRowsAndSetsTheLocale) {
    CDaoWorkspace::CompactDatabaseInPlace(m_source.c_str(), dao::kLocaleGeneral);
    EXPECT_EQ(CpuIdsAt(m_source), Expected());
    CDaoDatabase db;
    db.Open(m_source.c_str(), false, true);
    EXPECT_EQ(db.GetConnectLocale(), dao::kLocaleGeneral);
    db.Close();
    EXPECT_EQ(daotest::RawDb(m_source).Scalar("PRAGMA freelist_count"), "0");

    daotest::WriteFile(m_dir.file("foreign.mdb"), "plain text");
    // In place, the file is its own source, so a foreign one is refused and kept, whereas
    // ReplaceDatabase overwrites a foreign destination.
    EXPECT_EQ(JetCode([&] { CDaoWorkspace::CompactDatabaseInPlace(m_dir.file("foreign.mdb").c_str(), kGerman); }),
              3343);
    EXPECT_EQ(daotest::ReadFile(m_dir.file("foreign.mdb")), "plain text");
    EXPECT_EQ(JetCode([&] { CDaoWorkspace::CompactDatabaseInPlace(m_dir.file("none.mdb").c_str(), kGerman); }), 3024);
}

TEST(WorkspaceObject, OpensOnlyTheDefaultWorkspace) {
    CDaoWorkspace ws;
    ws.Open();
    EXPECT_TRUE(ws.IsOpen());
    ws.Close();
    EXPECT_FALSE(ws.IsOpen());
    // The object is closed at this point, so the refusal is due to the name and not to a workspace
    // that is already open.
    EXPECT_EQ(JetCode([&] { ws.Open("other"); }), 3001);
}

}  // namespace
