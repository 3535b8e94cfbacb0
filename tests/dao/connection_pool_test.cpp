// Kept idle connections: reused for the same unchanged file and access, never
// for another file, a changed one, other settings, or across a fork.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include <VarnelDao/CDaoWorkspace.h>
#include <VarnelDao/JetError.h>
#include <VarnelDao/TableQuery.h>

#include "Connection.h"
#include "ConnectionPool.h"
#include "DaoTestSupport.h"

namespace {

using daotest::CpuIds;
using daotest::InChild;
using daotest::JetCode;
using Ids = std::vector<std::int32_t>;

constexpr const char* kOtherLocale = ";LANGID=0x0407;CP=1252;COUNTRY=0";

Ids Read(const std::string& path, bool readOnly = true) {
    CDaoDatabase db;
    db.Open(path.c_str(), false, readOnly);
    Ids ids = CpuIds(db);
    db.Close();
    return ids;
}

Ids FirstIds(int rows) {
    Ids ids;
    for (int i = 1; i <= rows; ++i) ids.push_back(i);
    return ids;
}

std::uint64_t FreshOpensOf(const std::function<void()>& f) {
    const std::uint64_t before = dao::pool::FreshOpens();
    f();
    return dao::pool::FreshOpens() - before;
}

void AddRow(const std::string& path, std::int32_t id) {
    CDaoDatabase db;
    db.Open(path.c_str());
    CDaoRecordset rs(&db);
    rs.Open(dao::kOpenDynaset, "SELECT * FROM [Unit]", dao::kInconsistent);
    rs.AddNew();
    rs.SetFieldValue(daotest::kCpuId, COleVariant(id));
    rs.Update();
    rs.Close();
    db.Close();
}

// The CPU IDs of "Unit" through one query run on a database opened for it.
Ids QueryIds(const std::string& path) {
    CDaoDatabase db;
    db.OpenForQuery(path.c_str());
    Ids ids;
    {
        const auto shape = [] {
            dao::QueryShape cpuIds;
            cpuIds.table = "Unit";
            cpuIds.layout = {"CPU ID"};
            cpuIds.read = {0};
            return cpuIds;
        };
        dao::QueryRun run(db, dao::QueryKey{1}, shape, {});
        for (std::int32_t id = 0; run.Next();) {
            if (run.Number(0, id)) ids.push_back(id);
        }
    }
    db.Close();
    return ids;
}

class ConnectionPool : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {dao::kEnvPool, dao::kEnvJournalMode, dao::kEnvSynchronous, dao::kEnvBusyTimeout}) {
            unsetenv(name);
        }
        dao::pool::Clear();
    }
    void TearDown() override { SetUp(); }

    TempDir m_dir;
    std::string m_path = m_dir.file("NetworkInformation.mdb");
};

TEST_F(ConnectionPool, ReusesReadOnlyConnectionsAndNeverKeepsWriters) {
    daotest::CreateSample(m_path, 3);
    Read(m_path);
    EXPECT_EQ(FreshOpensOf([&] {
                  for (int i = 0; i < 3; ++i) EXPECT_EQ(Read(m_path), FirstIds(3));
              }),
              0u);
    // A write connection is opened anew every time and never kept, so a
    // process that writes again and again gives other writers their turn.
    EXPECT_EQ(FreshOpensOf([&] {
                  for (int i = 0; i < 3; ++i) EXPECT_EQ(Read(m_path, false), FirstIds(3));
              }),
              3u);
    // A reused connection keeps its read-only rule.
    CDaoDatabase db;
    db.Open(m_path.c_str(), false, true);
    EXPECT_TRUE(db.IsReadOnly());
    EXPECT_EQ(JetCode([&] {
                  CDaoRecordset rs(&db);
                  rs.Open(dao::kOpenDynaset, "SELECT * FROM [Unit]", dao::kInconsistent);
                  rs.AddNew();
                  rs.SetFieldValue(daotest::kCpuId, COleVariant(std::int32_t(4)));
                  rs.Update();
                  rs.Close();
              }),
              dao::jet::kReadOnly);
    db.Close();
    // A write since the connection was kept makes it stale: opened anew.
    AddRow(m_path, 4);
    EXPECT_EQ(FreshOpensOf([&] { EXPECT_EQ(Read(m_path), FirstIds(4)); }), 1u);
    EXPECT_EQ(FreshOpensOf([&] { EXPECT_EQ(Read(m_path), FirstIds(4)); }), 0u);
}

TEST_F(ConnectionPool, KeepsAFewAndEvictsTheOldest) {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < dao::pool::kMaxIdle + 2; ++i) {
        paths.push_back(m_dir.file("db" + std::to_string(i) + ".mdb"));
        daotest::CreateSample(paths.back(), 1);
    }
    dao::pool::Clear();
    for (const std::string& path : paths) Read(path);
    EXPECT_EQ(dao::pool::IdleCount(), dao::pool::kMaxIdle);
    EXPECT_EQ(FreshOpensOf([&] { Read(paths.back()); }), 0u);
    EXPECT_EQ(FreshOpensOf([&] { Read(paths.front()); }), 1u);
}

// Other names of the same file share its kept connection; the key is the
// file SQLite opened, not the name, so a change of working folder between
// open and close does not file the connection under another file's name.
TEST_F(ConnectionPool, KeyedByTheFileNotByTheName) {
    daotest::CreateSample(m_path, 2);
    const std::string link = m_dir.file("link.mdb");
    ASSERT_EQ(symlink(m_path.c_str(), link.c_str()), 0);
    Read(m_path);
    EXPECT_EQ(FreshOpensOf([&] {
                  EXPECT_EQ(Read(link), FirstIds(2));
                  EXPECT_EQ(Read(m_dir.path() + "/./NetworkInformation.mdb"), FirstIds(2));
              }),
              0u);

    TempDir other;
    daotest::CreateSample(other.file("NetworkInformation.mdb"), 5);
    dao::pool::Clear();
    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(m_dir.path());
    {
        CDaoDatabase db;
        db.Open("NetworkInformation.mdb", false, true);
        std::filesystem::current_path(other.path());
        db.Close();
    }
    Ids ids;
    EXPECT_EQ(JetCode([&] { ids = Read("NetworkInformation.mdb"); }), 0);
    std::filesystem::current_path(home);
    EXPECT_EQ(ids, FirstIds(5));
}

// A file replaced behind the pool's back is read afresh. Repeated, so that a
// file system that reuses inode numbers gets the chance to.
TEST_F(ConnectionPool, FileReplacedAtThePathIsReadAfresh) {
    const std::string link = m_dir.file("link.mdb");
    struct Case {
        const char* name;
        std::function<void(const std::string& sample, const std::string& next)> replace;
        const std::string* path;
    };
    const Case cases[] = {
        {"deleted and written anew",
         [&](const std::string& sample, const std::string&) {
             ASSERT_EQ(unlink(m_path.c_str()), 0);
             daotest::WriteFile(m_path, daotest::ReadFile(sample));
         },
         &m_path},
        {"renamed over",
         [&](const std::string& sample, const std::string&) {
             const std::string temp = m_dir.file("incoming.tmp");
             daotest::WriteFile(temp, daotest::ReadFile(sample));
             ASSERT_EQ(rename(temp.c_str(), m_path.c_str()), 0);
         },
         &m_path},
        {"link pointed elsewhere",
         [&](const std::string&, const std::string& next) {
             ASSERT_EQ(unlink(link.c_str()), 0);
             ASSERT_EQ(symlink(next.c_str(), link.c_str()), 0);
         },
         &link},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        daotest::CreateSample(m_path, 1);
        unlink(link.c_str());
        ASSERT_EQ(symlink(m_path.c_str(), link.c_str()), 0);
        for (int round = 2; round <= 6; ++round) {
            for (const bool readOnly : {true, false}) Read(*c.path, readOnly);
            const std::string sample = m_dir.file("sample" + std::to_string(round) + ".mdb");
            std::filesystem::remove(sample);
            daotest::CreateSample(sample, round);
            c.replace(sample, sample);
            for (const bool readOnly : {true, false}) EXPECT_EQ(Read(*c.path, readOnly), FirstIds(round));
        }
        for (const char* name : {"NetworkInformation.mdb", "link.mdb"}) unlink(m_dir.file(name).c_str());
        dao::pool::Clear();
    }
}

// Another process changes the file between two opens: rows, properties, and
// the layout of a table whose description the kept connection had read. In
// WAL mode the main file may stay untouched, so this also covers reuse.
TEST_F(ConnectionPool, AnotherProcessWritingInBetweenIsSeen) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> change;  // runs in the child
        std::function<void(CDaoDatabase&)> check;
    };
    const Case cases[] = {
        {"rows added", [](const std::string& path) { AddRow(path, 9); },
         [](CDaoDatabase& db) {
             EXPECT_EQ(CpuIds(db), (Ids{1, 2, 9}));
         }},
        {"locale changed",
         [](const std::string& path) {
             daotest::RawDb raw(path);
             ASSERT_EQ(raw.Exec(std::string("UPDATE \"_VarnelDaoProperties\" SET \"Value\" = '") + kOtherLocale +
                                "' WHERE \"Name\" = 'Locale'"),
                       SQLITE_OK);
         },
         [](CDaoDatabase& db) { EXPECT_EQ(db.GetConnectLocale(), kOtherLocale); }},
        {"table recreated with other columns",
         [](const std::string& path) {
             { daotest::RawDb(path).Exec("DROP TABLE \"Unit\""); }
             CDaoDatabase db;
             db.Open(path.c_str());
             CDaoTableDef def(&db);
             def.Create("Unit");
             def.CreateField("Label", dao::kTypeText, 10);
             def.Append();
             CDaoRecordset rs(&db);
             rs.Open(dao::kOpenDynaset, "SELECT * FROM [Unit]", dao::kInconsistent);
             rs.AddNew();
             rs.SetFieldValue(0, COleVariant("x"));
             rs.Update();
             rs.Close();
             db.Close();
         },
         [](CDaoDatabase& db) {
             CDaoRecordset rs(&db);
             rs.Open(dao::kOpenSnapshot, "SELECT * FROM [Unit]", dao::kReadOnly);
             ASSERT_EQ(rs.GetFieldCount(), 1);
             EXPECT_EQ(rs.GetFieldValue(0).strVal, "x");
             rs.Close();
         }},
    };
    for (const char* journal : {"DELETE", "WAL"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(journal) + ": " + c.name);
            setenv(dao::kEnvJournalMode, journal, 1);
            std::filesystem::remove(m_path);
            daotest::CreateSample(m_path, 2);
            for (const bool readOnly : {true, false}) {
                CDaoDatabase db;
                db.Open(m_path.c_str(), false, readOnly);
                EXPECT_EQ(CpuIds(db), FirstIds(2));
                db.GetConnectLocale();
                db.Close();
            }
            ASSERT_EQ(InChild([&] {
                          c.change(m_path);
                          return ::testing::Test::HasFailure() ? 1 : 0;
                      }),
                      0);
            {
                // First, so that the kept connection meets the change here,
                // checked inside the snapshot.
                CDaoDatabase db;
                db.OpenSnapshot(m_path.c_str());
                c.check(db);
                db.Close();
            }
            for (const bool readOnly : {true, false}) {
                CDaoDatabase db;
                db.Open(m_path.c_str(), false, readOnly);
                c.check(db);
                db.Close();
            }
            dao::pool::Clear();
        }
    }
}

// A query open takes a kept connection without checking it first: its first
// step reads on its own, and the checks run (inside a snapshot, with the
// query run again there) only when the file changed since they last ran.
// Under WAL another process's commit leaves the file's stat as it was, so
// the kept connection is taken and the change is found by the step.
TEST_F(ConnectionPool, AQueryOpenChecksAKeptConnectionWhenTheFileChanged) {
    for (const char* journal : {"DELETE", "WAL"}) {
        SCOPED_TRACE(journal);
        setenv(dao::kEnvJournalMode, journal, 1);
        std::filesystem::remove(m_path);
        daotest::CreateSample(m_path, 2);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(QueryIds(m_path), FirstIds(2));
        EXPECT_EQ(FreshOpensOf([&] { EXPECT_EQ(QueryIds(m_path), FirstIds(2)); }), 0u);
        const bool wal = std::string(journal) == "WAL";

        ASSERT_EQ(InChild([&] {
                      AddRow(m_path, 9);
                      return 0;
                  }),
                  0);
        EXPECT_EQ(FreshOpensOf([&] { EXPECT_EQ(QueryIds(m_path), (Ids{1, 2, 9})); }), wal ? 0u : 1u);
        EXPECT_EQ(FreshOpensOf([&] { EXPECT_EQ(QueryIds(m_path), (Ids{1, 2, 9})); }), 0u);

        ASSERT_EQ(InChild([&] { return daotest::RawDb(m_path).Exec("PRAGMA application_id=7") == SQLITE_OK ? 0 : 1; }),
                  0);
        EXPECT_EQ(JetCode([&] { QueryIds(m_path); }), dao::jet::kUnrecognizedFormat);
        EXPECT_EQ(dao::pool::IdleCount(m_path), 0u) << "a connection that failed its checks is not kept";
        dao::pool::Clear();
    }
}

// A connection closed with a statement still in a read is not kept: neither
// one of its kept statements nor one prepared past them.
TEST_F(ConnectionPool, AConnectionClosedInTheMiddleOfAReadIsNotKept) {
    daotest::CreateSample(m_path, 2);
    constexpr const char* kSql = R"(SELECT "CPU ID" FROM "Unit")";
    enum class Left { kNothing, kKeptStatement, kOtherStatement };
    for (const Left left : {Left::kNothing, Left::kKeptStatement, Left::kOtherStatement}) {
        SCOPED_TRACE(static_cast<int>(left));
        CDaoDatabase db;
        db.Open(m_path.c_str(), false, true);
        dao::Statement& kept = db.connection()->Cached(kSql);
        ASSERT_TRUE(kept.Step());
        if (left != Left::kKeptStatement) kept.Reset();
        dao::Statement other(db.connection()->handle(), kSql);
        if (left == Left::kOtherStatement) {
            ASSERT_TRUE(other.Step());
        }
        db.Close();
        EXPECT_EQ(dao::pool::IdleCount(m_path), left == Left::kNothing ? 1u : 0u);
        dao::pool::Clear();
    }
}

// A snapshot open of a kept connection holds the file from the open on (its
// check and the reads are one read transaction) until the close.
TEST_F(ConnectionPool, ASnapshotOpenHoldsTheKeptConnectionsCheckAndReads) {
    daotest::CreateSample(m_path, 2);
    setenv(dao::kEnvBusyTimeout, "0", 1);
    EXPECT_EQ(Read(m_path), FirstIds(2));
    CDaoDatabase db;
    EXPECT_EQ(FreshOpensOf([&] { db.OpenSnapshot(m_path.c_str()); }), 0u);
    EXPECT_EQ(JetCode([&] { AddRow(m_path, 3); }), 3260) << "no writer commits before the first read";
    EXPECT_EQ(CpuIds(db), FirstIds(2));
    db.Close();
    AddRow(m_path, 3);
    db.OpenSnapshot(m_path.c_str());
    EXPECT_EQ(CpuIds(db), FirstIds(3));
    db.Close();
}

// The child never uses (or closes) the connection its parent kept; the
// parent's kept connection still works after the child has exited.
TEST_F(ConnectionPool, ForkedChildOpensAfreshAndParentCarriesOn) {
    for (const char* journal : {"DELETE", "WAL"}) {
        SCOPED_TRACE(journal);
        setenv(dao::kEnvJournalMode, journal, 1);
        std::filesystem::remove(m_path);
        daotest::CreateSample(m_path, 2);
        Read(m_path);
        ASSERT_EQ(dao::pool::IdleCount(), 1u);
        const int status = InChild(
            [&] {
                if (dao::pool::IdleCount() != 0) return 3;
                if (FreshOpensOf([&] { Read(m_path); }) != 1) return 4;
                return Read(m_path) == FirstIds(2) ? 0 : 5;
            },
            true);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(FreshOpensOf([&] { EXPECT_EQ(Read(m_path), FirstIds(2)); }), 0u);
        AddRow(m_path, 3);
        EXPECT_EQ(Read(m_path), FirstIds(3));
        EXPECT_EQ(daotest::RawDb(m_path).Scalar("PRAGMA integrity_check"), "ok");
        dao::pool::Clear();
    }
}

// Operations that replace or rewrite a file drop what is kept for it, and
// what is read afterwards is the new content.
TEST_F(ConnectionPool, ReplacingOperationsDropKeptConnections) {
    const std::string source = m_dir.file("Source.mdb");
    struct Case {
        const char* name;
        std::function<void()> run;
        Ids ids;
        const char* locale;
        std::size_t keptAfter;  // connections kept for the path afterwards
    };
    CDaoWorkspace ws;
    const Case cases[] = {
        {"compact into a new file",
         [&] {
             ASSERT_EQ(unlink(m_path.c_str()), 0);
             CDaoWorkspace::CompactDatabase(source.c_str(), m_path.c_str(), kOtherLocale, 0);
         },
         FirstIds(5), kOtherLocale, 0},
        {"replace", [&] { CDaoWorkspace::ReplaceDatabase(source.c_str(), m_path.c_str(), kOtherLocale, 0); },
         FirstIds(5), kOtherLocale, 0},
        {"compact in place", [&] { CDaoWorkspace::CompactDatabaseInPlace(m_path.c_str(), kOtherLocale); }, FirstIds(3),
         kOtherLocale, 0},
        {"create anew",
         [&] {
             ASSERT_EQ(unlink(m_path.c_str()), 0);
             daotest::CreateSample(m_path, 1);
         },
         FirstIds(1), dao::kLocaleGeneral, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_path);
        daotest::CreateSample(source, 5);
        daotest::CreateSample(m_path, 3);
        dao::pool::Clear();
        for (const std::string& path : {source, m_path}) {
            for (const bool readOnly : {true, false}) Read(path, readOnly);
        }
        ASSERT_EQ(dao::pool::IdleCount(m_path), 1u);
        c.run();
        EXPECT_EQ(dao::pool::IdleCount(m_path), c.keptAfter);
        for (const bool readOnly : {true, false}) {
            CDaoDatabase db;
            db.Open(m_path.c_str(), false, readOnly);
            EXPECT_EQ(CpuIds(db), c.ids);
            EXPECT_EQ(db.GetConnectLocale(), c.locale);
            db.Close();
        }
        std::filesystem::remove(source);
    }
}

TEST_F(ConnectionPool, SettingsDecideReuse) {
    daotest::CreateSample(m_path, 1);
    // Other settings than a kept connection was set up with: opened anew once,
    // then the new one is reused.
    const std::pair<const char*, const char*> changes[] = {
        {dao::kEnvBusyTimeout, "100"}, {dao::kEnvSynchronous, "OFF"}, {dao::kEnvJournalMode, "TRUNCATE"}};
    for (const auto& [name, value] : changes) {
        SCOPED_TRACE(name);
        Read(m_path);
        setenv(name, value, 1);
        EXPECT_EQ(FreshOpensOf([&] { Read(m_path); }), 1u);
        EXPECT_EQ(FreshOpensOf([&] { Read(m_path); }), 0u);
        unsetenv(name);
    }
    // VARNEL_DAO_POOL=0 turns the pool off, dropping what it kept.
    Read(m_path);
    ASSERT_GE(dao::pool::IdleCount(), 1u);
    setenv(dao::kEnvPool, "0", 1);
    EXPECT_EQ(FreshOpensOf([&] {
                  for (int i = 0; i < 3; ++i) EXPECT_EQ(Read(m_path), FirstIds(1));
              }),
              3u);
    EXPECT_EQ(dao::pool::IdleCount(), 0u);
}

}  // namespace
