// A share database with a bad neighbour: another database's hot journal or
// WAL beside it, a FIFO in its place, a FIFO, folder or symbolic link at its
// journal's name, a symbolic link out of its folder, a table that lost a
// column. Every service returns (nothing blocks), with the
// status the case calls for, and neither the file nor its neighbour changes.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <VarnelDao/DaoConstants.h>
#include <VarnelDao/JetError.h>

#include "TempDir.h"
#include "reliability/ReliabilitySupport.h"
#include "schema/Catalogue.h"

using namespace reliability;

namespace {

using Api = GCVarnelShareDBHandler_Abstruct;
constexpr std::uint32_t kCorrupt = dao::jet::kCorrupt;
constexpr std::uint32_t kInvalidPath = dao::jet::kInvalidPath;
constexpr std::uint32_t kItemNotFound = dao::jet::kItemNotFound;

// Runs SQL on a file with SQLite alone; false when it fails.
bool RawSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    bool done = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
}

// Runs SQL in a child that then dies without committing or closing, as a
// crashed writer does: what it wrote beside the file stays there.
void DieWhileWriting(const std::string& path, const std::string& sql) {
    ChildProcess child([&](ChildProcess&) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) ::_exit(3);
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) ::_exit(4);
        ::_exit(0);
        return 0;
    });
    ASSERT_EQ(child.Wait(), 0);
}

// The engine's first change of a write transaction, then enough rows that
// pages of the file are written before the commit.
std::string WriterSql() {
    return std::string("PRAGMA cache_size=10; BEGIN IMMEDIATE; INSERT INTO \"") + dao::kPropertiesTable +
           "\" (\"Name\", \"Value\") VALUES ('Writes', 1) ON CONFLICT (\"Name\") DO UPDATE SET \"Value\" = "
           "\"Value\" + 1; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
           "INSERT INTO \"Unit\" (\"CPU ID\", \"UNIT ID\") SELECT 77, i FROM n;";
}

// Another project, made by the library, with rows of its own.
std::string OtherProject(const TempDir& dir) {
    Project other(dir.path());
    EXPECT_EQ(other.api().CreateShareDataBase(varnel::kDBNetworkInformation), 0u);
    auto units = Units(9, 5, 900);
    EXPECT_EQ(other.api().SetShareDBData(varnel::kTableUnit, units.data(), 5), 0u);
    return other.Path();
}

// Every row of "Unit" as SQLite reads it (the file untouched when it cannot).
std::string UnitRows(const std::string& path) {
    sqlite3* db = nullptr;
    std::string rows;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_exec(
            db, "SELECT * FROM \"Unit\" ORDER BY rowid",
            [](void* out, int n, char** values, char**) {
                auto& text = *static_cast<std::string*>(out);
                for (int i = 0; i < n; ++i) (text += values[i] != nullptr ? values[i] : "NULL") += ',';
                text += '\n';
                return 0;
            },
            &rows, nullptr);
    }
    sqlite3_close(db);
    return rows;
}

void CopyFile(const std::string& from, const std::string& to) {
    const auto bytes = FileBytes(from);
    ASSERT_TRUE(bytes.has_value()) << from;
    PutFile(to, *bytes, 0644);
}

// What the test compares before and after: the entries named.
std::string State(const std::vector<std::string>& paths) {
    std::string state;
    for (const std::string& path : paths) {
        struct stat st {};
        state += path + ":";
        if (::lstat(path.c_str(), &st) != 0)
            state += "missing";
        else if (S_ISREG(st.st_mode))
            state += *FileBytes(path);
        else
            state += "mode " + std::to_string(st.st_mode);
        state += "\n";
    }
    return state;
}

// The calls of the table, in this order.
struct Outcome {
    std::uint32_t readUnits, writeUnits, bulkLimit, bulkTotal, newId, hostStation, rebuild;
    std::int32_t checkSound;  // CheckDataBase of the share folder
};

Outcome RunServices(Api& db, const std::string& folder) {
    Outcome out{};
    std::int32_t count = 0;
    out.readUnits = db.GetShareDBData(varnel::kTableUnit, varnel::kIDKindCpu, 1, nullptr, &count);
    auto units = Units(1, 2, 10);
    out.writeUnits = db.SetShareDBData(varnel::kTableUnit, units.data(), 2);
    out.bulkLimit = db.SetDataToLimitInUnit(-1, 4);
    out.bulkTotal = db.SetDataToAllStationNumberInUnit(-1, 64);
    std::int32_t id = 0;
    out.newId = db.GetNewID(varnel::kIDKindUnit, 1, &id);
    std::int32_t host = 0;
    out.hostStation = db.GetHostStation(&host);
    out.rebuild = db.RemodelDataBase(varnel::kDBNetworkInformation);
    std::string name = folder;
    out.checkSound = -1;
    db.CheckDataBase(varnel::kDBNetworkInformation, name.data(), &out.checkSound);
    return out;
}

struct Case {
    const char* name;
    // Puts the neighbour beside the share database at `share` (other
    // folders are made in `scratch`); the entries whose state must not change.
    std::function<std::vector<std::string>(const std::string& share, const TempDir& scratch)> make;
    Outcome expected;
    // For a refused neighbour: what makes the file as sound as it was (none:
    // removing the neighbour).
    std::function<void(const std::string& share, const TempDir& scratch)> mend = nullptr;
};

// The file's own journal of a writer that crashed, kept aside in `scratch`.
std::string KeepCrashedJournal(const std::string& share, const TempDir& scratch) {
    DieWhileWriting(share, WriterSql());
    EXPECT_TRUE(HotJournalLeft(share));
    std::string kept = scratch.file("kept-journal");
    CopyFile(share + "-journal", kept);
    return kept;
}

// A big-endian 32-bit number of a journal header.
std::uint32_t HeaderNumber(const std::string& journal, std::size_t at) {
    const std::string bytes = FileBytes(journal).value_or(std::string());
    if (bytes.size() < at + 4) return 0;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

const Case kCases[] = {
    {"another database's hot journal",
     [](const std::string& share, const TempDir& scratch) {
         const std::string other = OtherProject(scratch);
         DieWhileWriting(other, WriterSql());
         EXPECT_TRUE(HotJournalLeft(other));
         CopyFile(other + "-journal", share + "-journal");
         return std::vector<std::string>{share, share + "-journal"};
     },
     {kCorrupt, kCorrupt, kCorrupt, kCorrupt, kCorrupt, kCorrupt, kCorrupt, 0}},
    {"another database's WAL beside a file in rollback mode",
     [](const std::string& share, const TempDir& scratch) {
         const std::string other = OtherProject(scratch);
         DieWhileWriting(other, "PRAGMA journal_mode=WAL; " + WriterSql() + " COMMIT;");
         CopyFile(other + "-wal", share + "-wal");
         return std::vector<std::string>{share, share + "-wal"};
     },
     {kCorrupt, kCorrupt, kCorrupt, kCorrupt, kCorrupt, kCorrupt, kCorrupt, 0}},
    {"another database's WAL beside a file in WAL mode",
     [](const std::string& share, const TempDir& scratch) {
         const std::string other = OtherProject(scratch);
         DieWhileWriting(other, "PRAGMA journal_mode=WAL; " + WriterSql() + " COMMIT;");
         EXPECT_TRUE(RawSql(share, "PRAGMA journal_mode=WAL"));
         CopyFile(other + "-wal", share + "-wal");
         return std::vector<std::string>{share, share + "-wal"};
     },
     {kCorrupt, kCorrupt, kCorrupt, kCorrupt, kCorrupt, kCorrupt, kCorrupt, 0}},
    {"a FIFO in the database's place",
     [](const std::string& share, const TempDir&) {
         std::filesystem::remove(share);
         EXPECT_EQ(::mkfifo(share.c_str(), 0644), 0);
         return std::vector<std::string>{share};
     },
     {kInvalidPath, kInvalidPath, kInvalidPath, kInvalidPath, kInvalidPath, kInvalidPath, kInvalidPath, 0}},
    // Each at the journal's name, where SQLite itself opens the file: a
    // FIFO would block that open, the others are no journal.
    {"a FIFO at the journal's name",
     [](const std::string& share, const TempDir&) {
         EXPECT_EQ(::mkfifo((share + "-journal").c_str(), 0644), 0);
         return std::vector<std::string>{share, share + "-journal"};
     },
     {kInvalidPath, kInvalidPath, kInvalidPath, kInvalidPath, kInvalidPath, kInvalidPath, kInvalidPath, 0}},
    {"a folder at the journal's name",
     [](const std::string& share, const TempDir&) {
         std::filesystem::create_directory(share + "-journal");
         return std::vector<std::string>{share, share + "-journal"};
     },
     {kInvalidPath, kInvalidPath, kInvalidPath, kInvalidPath, kInvalidPath, kInvalidPath, kInvalidPath, 0}},
    {"a symbolic link at the journal's name",
     [](const std::string& share, const TempDir& scratch) {
         const std::string target = scratch.file("elsewhere");
         PutFile(target, "not a journal", 0644);
         std::filesystem::create_symlink(target, share + "-journal");
         return std::vector<std::string>{share, share + "-journal", target};
     },
     {kInvalidPath, kInvalidPath, kInvalidPath, kInvalidPath, kInvalidPath, kInvalidPath, kInvalidPath, 0}},
    // The file's own journals that are not of the state it is in: SQLite
    // would roll them back (undoing later commits, or part of a write).
    {"the file's own journal, put back after later writes",
     [](const std::string& share, const TempDir& scratch) {
         const std::string kept = KeepCrashedJournal(share, scratch);
         {
             // Rolls the crashed write back, then commits twice.
             Project project(std::filesystem::path(share).parent_path().string());
             EXPECT_EQ(project.api().ChangeHostStation(1), 0u);
             EXPECT_EQ(project.api().ChangeHostStation(2), 0u);
         }
         CopyFile(kept, share + "-journal");
         return std::vector<std::string>{share, share + "-journal"};
     },
     {kCorrupt, kCorrupt, kCorrupt, kCorrupt, kCorrupt, kCorrupt, kCorrupt, 0}},
    {"the file's own journal, cut short after its header",
     [](const std::string& share, const TempDir& scratch) {
         KeepCrashedJournal(share, scratch);
         const std::string journal = share + "-journal";
         constexpr std::size_t kSectorSizeAt = 20;
         const std::uint32_t sector = HeaderNumber(journal, kSectorSizeAt);
         EXPECT_GT(sector, 0u);
         PutFile(journal, FileBytes(journal)->substr(0, sector), 0644);
         return std::vector<std::string>{share, journal};
     },
     {kCorrupt, kCorrupt, kCorrupt, kCorrupt, kCorrupt, kCorrupt, kCorrupt, 0},
     // The whole journal rolls the interrupted write back.
     [](const std::string& share, const TempDir& scratch) {
         CopyFile(scratch.file("kept-journal"), share + "-journal");
     }},
    {"a symbolic link out of the folder",
     [](const std::string& share, const TempDir& scratch) {
         const std::string outside = scratch.file(kDBName);
         std::filesystem::rename(share, outside);
         std::filesystem::create_symlink(outside, share);
         return std::vector<std::string>{share, outside};
     },
     {0, kInvalidPath, kInvalidPath, kInvalidPath, kInvalidPath, 0, kInvalidPath, 1}},
    {R"(a "Unit" table without "Limit")",
     [](const std::string& share, const TempDir&) {
         EXPECT_TRUE(RawSql(share, "ALTER TABLE \"Unit\" DROP COLUMN \"Limit\""));
         return std::vector<std::string>{share};
     },
     // The Unit services are refused; the other tables still serve (the
     // identifier drawn and the rebuild change the file, so they come last).
     {kItemNotFound, kItemNotFound, kItemNotFound, kItemNotFound, 0, 0, 0, 1}},
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class BadNeighbours : public ::testing::TestWithParam<Case> {};

TEST_P(BadNeighbours, EveryServiceRefusesAndNothingChanges) {
    const Case& c = GetParam();
    TempDir dir;
    TempDir scratch;
    {
        Project project(dir.path());
        ASSERT_EQ(project.api().CreateShareDataBase(varnel::kDBNetworkInformation), 0u);
        auto units = Units(1, 3, 1);
        ASSERT_EQ(project.api().SetShareDBData(varnel::kTableUnit, units.data(), 3), 0u);
    }
    const std::string share = dir.file(kDBName);
    const std::vector<std::string> watched = c.make(share, scratch);
    const std::string before = State(watched);
    // (Read only where the file is one: opening a FIFO would block.)
    const std::string unitsBefore = c.expected.readUnits == kItemNotFound ? UnitRows(share) : std::string();

    // In a child with a deadline: a blocking open shows as a hang.
    SharedArray<Outcome> outcome(1);
    ChildProcess child([&](ChildProcess& self) {
        Project project(dir.path());
        outcome[0] = RunServices(project.api(), dir.path());
        self.Mark(ChildProcess::kFinished);
        return 0;
    });
    const bool finished = child.WaitForMark(ChildProcess::kFinished, std::chrono::seconds(60));
    if (!finished) child.Kill();
    ASSERT_TRUE(finished) << "a service blocked";
    ASSERT_EQ(child.Wait(), 0);

    const Outcome& got = outcome[0];
    const Outcome& want = c.expected;
    EXPECT_EQ(got.readUnits, want.readUnits) << "GetShareDBData";
    EXPECT_EQ(got.writeUnits, want.writeUnits) << "SetShareDBData";
    EXPECT_EQ(got.bulkLimit, want.bulkLimit) << "SetDataToLimitInUnit";
    EXPECT_EQ(got.bulkTotal, want.bulkTotal) << "SetDataToAllStationNumberInUnit";
    EXPECT_EQ(got.newId, want.newId) << "GetNewID";
    EXPECT_EQ(got.hostStation, want.hostStation) << "GetHostStation";
    EXPECT_EQ(got.rebuild, want.rebuild) << "RemodelDataBase";
    EXPECT_EQ(got.checkSound, want.checkSound) << "CheckDataBase";
    if (want.readUnits == kItemNotFound) {
        // Only the refused table is compared: the other services wrote.
        EXPECT_EQ(UnitRows(share), unitsBefore) << "a refused service changed the table";
    } else {
        EXPECT_EQ(State(watched), before) << "the file or its neighbour changed";
    }
    if (want.readUnits == kCorrupt) {
        // Mended (by default: without the neighbour) the file is as sound as it was.
        if (c.mend)
            c.mend(share, scratch);
        else
            std::filesystem::remove(watched[1]);
        EXPECT_EQ(IntegrityCheck(share), "ok");
        Project project(dir.path());
        EXPECT_EQ(UnitCount(project.api(), 1), 3);
    }
    Figures(c.name).Add("services", 8).Add("as expected", ::testing::Test::HasFailure() ? 0 : 1).Print();
}

INSTANTIATE_TEST_SUITE_P(Cases, BadNeighbours, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

}  // namespace
