// Several users of one network-information folder: the modes and groups of
// the files the library makes, readers who may not write, a crashed
// writer's journal that such a reader finds, and two users of one group
// writing at once. Other users are numeric ids taken in forked children
// (no accounts needed), so these tests run only as root, as CI does.
#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <VarnelDao/DaoConstants.h>

#include "TempDir.h"
#include "reliability/ReliabilitySupport.h"
#include "schema/Catalogue.h"

namespace {

using namespace reliability;

// Numeric ids no account on a test machine is expected to hold.
constexpr gid_t kGroup = 61000;       // the group that shares the folder
constexpr gid_t kOtherGroup = 61009;  // a group neither user is a member of

struct User {
    uid_t uid;
    gid_t gid;                  // primary group
    std::vector<gid_t> groups;  // supplementary groups
};

// Two members of the sharing group whose primary groups differ from it, so
// that only a setgid folder gives their files the shared group; and a user
// who is in none of the groups.
const User kAlice{61001, 61011, {kGroup}};
const User kBob{61002, 61012, {kGroup}};
const User kStranger{61003, 61013, {}};

// Takes the user's ids for good (real, effective and saved) and `mask`.
void Become(const User& user, mode_t mask) {
    if (::setgroups(user.groups.size(), user.groups.data()) != 0 || ::setresgid(user.gid, user.gid, user.gid) != 0 ||
        ::setresuid(user.uid, user.uid, user.uid) != 0)
        throw std::runtime_error("cannot take the user's ids");
    ::umask(mask);
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

gid_t GroupOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_gid : static_cast<gid_t>(-1);
}

ino_t InodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

void SetOwner(const std::string& path, uid_t uid, gid_t gid, mode_t mode) {
    if (::chown(path.c_str(), uid, gid) != 0 || ::chmod(path.c_str(), mode) != 0)
        throw std::runtime_error("cannot set up " + path);
}

std::uint32_t StoreStation(GCVarnelShareDBHandler_Abstruct& db, std::int32_t cpu) {
    _STDBSTATIONINFO station{};
    station.lCpuID = cpu;
    return db.SetShareDBData(varnel::kTableStation, &station, 1);
}

std::set<std::int32_t> StationIds(GCVarnelShareDBHandler_Abstruct& db) {
    std::int32_t count = 0;
    EXPECT_EQ(db.GetAllID(varnel::kIDKindCpu, nullptr, &count), 0u);
    std::vector<std::int32_t> ids(static_cast<std::size_t>(count));
    EXPECT_EQ(db.GetAllID(varnel::kIDKindCpu, ids.data(), &count), 0u);
    return {ids.begin(), ids.end()};
}

std::int32_t Counter(GCVarnelShareDBHandler_Abstruct& db, std::uint16_t kind) {
    std::int32_t value = -1;
    EXPECT_EQ(db.GetNewID(kind, 0, &value), 0u);
    return value;
}

class SharingTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "other users are taken as numeric ids, which needs root";
    }

    // Runs `call` in a child as `user` with `mask`; its status, or empty
    // when the child could not take the ids or died.
    static std::optional<std::uint32_t> As(const User& user, mode_t mask, const std::function<std::uint32_t()>& call) {
        return StatusInChild([&] { Become(user, mask); }, call);
    }

    // Runs one service in a child as `user`, on the share database in
    // `share` with `copy` as its copy folder.
    static std::optional<std::uint32_t> ServiceAs(const User& user, const Service& service, const std::string& share,
                                                  const std::string& copy) {
        return As(user, 022, [&] {
            Project project(share);
            return service.call(project.api(), copy);
        });
    }

    std::string SharePath() const { return m_share.file(kDBName); }
    std::string CopyPath() const { return m_copy.file(kDBName); }

    TempDir m_share;
    TempDir m_copy;
};

// Every kind of file made, under each umask: a new file has 0666 less the
// umask (as open(2) makes it); a file put in another's place keeps that
// one's mode and group; the journal follows the database.
TEST_F(SharingTest, EveryFileMadeHasTheModeOfTheUmaskOrOfTheFileItReplaces) {
    constexpr mode_t kKeptMode = 0640;
    std::string share = m_share.path();
    std::string copy = m_copy.path();
    const std::string shareFile = SharePath();
    const std::string copyFile = CopyPath();
    const auto fill = [](const std::string& folder) {
        Project project(folder);
        ASSERT_EQ(project.api().CreateShareDataBase(0), 0u);
        ASSERT_EQ(StoreStation(project.api(), 7), 0u);
    };
    // The share database of the share folder, as another file will replace it.
    const auto foreign = [&](bool database) {
        if (database)
            fill(share);
        else
            PutFile(shareFile, "not a database", 0600);
        SetOwner(shareFile, 0, kOtherGroup, kKeptMode);
    };
    const auto upload = [&] {
        Project project(share);
        return project.api().UpLoadDataBase(0, copy.data());
    };
    struct Case {
        const char* name;
        std::function<void()> prepare;        // as root, before the call
        std::function<std::uint32_t()> call;  // in a child with the umask
        const std::string& made;
        bool keepsMode;  // takes the mode and group of the file it replaces
        bool sameFile;   // written into the file that was there (same inode)
    };
    const std::vector<Case> cases = {
        {"share database made by CreateShareDataBase", [] {},
         [&] {
             Project project(share);
             return project.api().CreateShareDataBase(0);
         },
         shareFile, false, false},
        {"copy written by DownLoadDataBase", [&] { fill(share); },
         [&] {
             Project project(share);
             return project.api().DownLoadDataBase(0, copy.data());
         },
         copyFile, false, false},
        {"share database written by UpLoadDataBase where there was none", [&] { fill(copy); }, upload, shareFile, false,
         false},
        {"UpLoadDataBase replacing a file that is no database",
         [&] {
             fill(copy);
             foreign(false);
         },
         upload, shareFile, true, false},
        {"UpLoadDataBase into an existing share database",
         [&] {
             fill(copy);
             foreign(true);
         },
         upload, shareFile, true, true},
        {"RemodelDataBase", [&] { foreign(true); },
         [&] {
             Project project(share);
             return project.api().RemodelDataBase(0);
         },
         shareFile, true, true},
    };
    for (const mode_t mask : {mode_t{022}, mode_t{002}, mode_t{077}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", umask 0" + std::to_string(mask >> 6 & 7) +
                         std::to_string(mask >> 3 & 7) + std::to_string(mask & 7));
            for (const std::string& folder : {share, copy}) {
                for (const std::string& name : StrayFiles(folder))
                    std::filesystem::remove(std::filesystem::path(folder) / name);
                std::filesystem::remove(folder + "/" + kDBName);
            }
            c.prepare();
            const ino_t before = InodeOf(shareFile);
            EXPECT_EQ(StatusInChild([mask] { ::umask(mask); }, c.call), 0u);
            EXPECT_EQ(ModeOf(c.made), c.keepsMode ? kKeptMode : 0666 & ~mask);
            if (c.keepsMode) {
                EXPECT_EQ(GroupOf(c.made), kOtherGroup);
            }
            if (c.sameFile) {
                EXPECT_EQ(InodeOf(c.made), before);
            }
            EXPECT_TRUE(StrayFiles(share).empty());
            EXPECT_TRUE(StrayFiles(copy).empty());
        }
    }
}

// A journal that stays (journal mode PERSIST shows it) has the database's
// mode, whatever the umask of the process that made it.
TEST_F(SharingTest, TheJournalFollowsTheDatabase) {
    {
        Project project(m_share.path());
        ASSERT_EQ(project.api().CreateShareDataBase(0), 0u);
    }
    SetOwner(SharePath(), kAlice.uid, kGroup, 0664);
    SetOwner(m_share.path(), 0, kGroup, 02775);
    const auto status = As(kBob, 077, [&] {
        ::setenv(dao::kEnvJournalMode, "PERSIST", 1);
        Project project(m_share.path());
        return StoreStation(project.api(), 1);
    });
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(ModeOf(SharePath() + "-journal"), 0664u);
    EXPECT_EQ(GroupOf(SharePath() + "-journal"), kGroup);
}

// A setgid folder of the group: what one member makes, the other reads,
// writes, replaces and rebuilds, and the first goes on using it.
TEST_F(SharingTest, TwoMembersOfTheGroupShareASetgidFolderInTurns) {
    SetOwner(m_share.path(), 0, kGroup, 02770);
    SetOwner(m_copy.path(), kBob.uid, kBob.gid, 0700);
    const std::string share = m_share.path();
    const std::string copy = m_copy.path();
    const auto asAlice = [&](const std::function<std::uint32_t(GCVarnelShareDBHandler_Abstruct&)>& f) {
        return As(kAlice, 002, [&] {
            Project project(share);
            return f(project.api());
        });
    };
    const auto asBob = [&](const std::function<std::uint32_t(GCVarnelShareDBHandler_Abstruct&)>& f) {
        return As(kBob, 002, [&] {
            Project project(share);
            return f(project.api());
        });
    };
    const auto fileIsShared = [&](const char* after) {
        SCOPED_TRACE(after);
        EXPECT_EQ(GroupOf(SharePath()), kGroup);
        EXPECT_EQ(ModeOf(SharePath()), 0664u);
    };

    EXPECT_EQ(asAlice([](auto& db) { return db.CreateShareDataBase(0) | StoreStation(db, 1); }), 0u);
    fileIsShared("made by one member");
    EXPECT_EQ(asBob([](auto& db) { return StoreStation(db, 2); }), 0u);
    EXPECT_EQ(asBob([&](auto& db) { return db.DownLoadDataBase(0, const_cast<char*>(copy.c_str())); }), 0u);
    EXPECT_EQ(ModeOf(CopyPath()), 0664u);
    EXPECT_EQ(
        asBob([&](auto& db) { return StoreStation(db, 3) | db.UpLoadDataBase(0, const_cast<char*>(copy.c_str())); }),
        0u);
    fileIsShared("replaced by the other member");
    EXPECT_EQ(asBob([](auto& db) { return db.RemodelDataBase(0); }), 0u);
    fileIsShared("rebuilt by the other member");
    EXPECT_EQ(asAlice([](auto& db) { return StoreStation(db, 4); }), 0u);
    EXPECT_EQ(asAlice([](auto& db) {
                  std::int32_t id = 0;
                  return db.GetNewID(varnel::kIDKindCpu, 1, &id);
              }),
              0u);
    Project project(share);
    EXPECT_EQ(StationIds(project.api()), (std::set<std::int32_t>{1, 2, 4}));
    EXPECT_EQ(Counter(project.api(), varnel::kIDKindCpu), 2);

    // A file that is no database, of a group the replacing user is not in:
    // the new file keeps its mode, and takes the folder's group.
    PutFile(SharePath(), "not a database", 0600);
    SetOwner(SharePath(), kAlice.uid, kOtherGroup, 0666);
    EXPECT_EQ(asBob([&](auto& db) { return db.UpLoadDataBase(0, const_cast<char*>(copy.c_str())); }), 0u);
    EXPECT_EQ(ModeOf(SharePath()), 0666u);
    EXPECT_EQ(GroupOf(SharePath()), kGroup);
    EXPECT_EQ(asAlice([](auto& db) { return StoreStation(db, 5); }), 0u);

    // A folder the group may write but not list: a new file is made all the same.
    std::filesystem::remove(SharePath());
    SetOwner(share, 0, kGroup, 02730);
    EXPECT_EQ(asAlice([](auto& db) { return db.CreateShareDataBase(0); }), 0u);
    EXPECT_EQ(ModeOf(SharePath()), 0664u);
}

// The services that change a file; every other one only reads.
const std::set<std::string> kWriters = {"SetShareDBData",
                                        "ChangeHostStation",
                                        "ClearShareDBData",
                                        "GetNewID",
                                        "CreateShareDataBase",
                                        "SetDataToLimitInUnit",
                                        "SetDataToAllStationNumberInUnit",
                                        "SetDataToRlyUnitIDInStation",
                                        "RemodelDataBase",
                                        "UpLoadDataBase"};

// The reads beyond EveryService: every table, each counter, the check of
// the share folder itself.
std::vector<Service> MoreReads() {
    std::vector<Service> reads;
    for (const std::uint16_t table : {varnel::kTableStation, varnel::kTableUnit, varnel::kTableDrive,
                                      varnel::kTableFile, varnel::kTableCnct, varnel::kTableHost}) {
        // "File" rows belong to a drive; the others carry a "CPU ID".
        const std::uint16_t key = table == varnel::kTableFile ? varnel::kIDKindDrive : varnel::kIDKindCpu;
        reads.push_back({"GetShareDBData of every table", Replaces::Nothing, false,
                         [table, key](GCVarnelShareDBHandler_Abstruct& db, const std::string&) {
                             std::int32_t count = 0;
                             return db.GetShareDBData(table, key, 1, nullptr, &count);
                         }});
    }
    for (const std::uint16_t kind : {varnel::kIDKindCpu, varnel::kIDKindUnit, varnel::kIDKindDrive}) {
        reads.push_back({"GetNewID reading a counter", Replaces::Nothing, false,
                         [kind](GCVarnelShareDBHandler_Abstruct& db, const std::string&) {
                             std::int32_t id = 0;
                             return db.GetNewID(kind, 0, &id);
                         }});
    }
    return reads;
}

class ReadOnlyFolderTest : public SharingTest {
protected:
    void SetUp() override {
        SharingTest::SetUp();
        if (IsSkipped()) return;
        Project project(m_share.path());
        ASSERT_EQ(project.api().CreateShareDataBase(0), 0u);
        auto units = Units(1, 300, 10);
        ASSERT_EQ(project.api().SetShareDBData(varnel::kTableUnit, units.data(), 300), 0u);
        ASSERT_EQ(StoreStation(project.api(), 1), 0u);
        // Readable by all, writable by root alone; the copy folder is the
        // reader's own.
        SetOwner(m_share.path(), 0, 0, 0755);
        SetOwner(SharePath(), 0, 0, 0644);
        SetOwner(m_copy.path(), kStranger.uid, kStranger.gid, 0700);
    }

    // Each service once as the stranger, the reads first; statuses by name.
    std::vector<std::pair<std::string, std::uint32_t>> EveryServiceAsStranger(bool writersToo) {
        std::vector<Service> services = MoreReads();
        for (const Service& s : EveryService()) services.push_back(s);
        std::vector<std::pair<std::string, std::uint32_t>> statuses;
        for (const bool writers : {false, true}) {
            if (writers && !writersToo) break;
            for (const Service& s : services) {
                if ((kWriters.contains(s.name)) != writers) continue;
                const auto status = ServiceAs(kStranger, s, m_share.path(), m_copy.path());
                EXPECT_TRUE(status.has_value()) << s.name;
                statuses.emplace_back(s.name, status.value_or(0xFFFFFFFFu));
            }
        }
        return statuses;
    }
};

TEST_F(ReadOnlyFolderTest, EveryReadWorksAndEveryWriteIsRefusedAsReadOnly) {
    const std::string before = *FileBytes(SharePath());
    int reads = 0;
    for (const auto& [name, status] : EveryServiceAsStranger(true)) {
        if (kWriters.contains(name)) {
            // The database exists already: creating is refused as such.
            EXPECT_EQ(status, name == "CreateShareDataBase" ? 3204u : 3027u) << name;
        } else {
            // CheckDataBase reads the copy that DownLoadDataBase wrote.
            EXPECT_EQ(status, 0u) << name;
            ++reads;
        }
    }
    EXPECT_EQ(*FileBytes(SharePath()), before);
    EXPECT_TRUE(StrayFiles(m_share.path()).empty());
    EXPECT_EQ(ModeOf(CopyPath()), 0644u);
    Figures("read-only folder, another user").Add("reads done", reads).Print();
}

TEST_F(ReadOnlyFolderTest, AFileThatMayNotBeReadIs3051) {
    ::chmod(SharePath().c_str(), 0600);
    for (const auto& [name, status] : EveryServiceAsStranger(false)) {
        // The presence test sees the file; CheckDataBase finds no copy.
        const std::uint32_t expected = name == "IsExistShareDataBase" ? 0u : name == "CheckDataBase" ? 1u : 3051u;
        EXPECT_EQ(status, expected) << name;
    }
    ::chmod(m_share.path().c_str(), 0700);
    const Service& read = EveryService().front();
    EXPECT_EQ(ServiceAs(kStranger, read, m_share.path(), m_copy.path()), 3051u) << "folder that may not be searched";
}

// A writer killed in mid-transaction leaves a hot journal (and pages of its
// change in the file). A reader who may not write cannot roll it back: every
// read is refused with 3051 and nothing is written; the next process that
// may write rolls it back.
TEST_F(ReadOnlyFolderTest, AKilledWritersJournalIsRefusedWithoutAWrite) {
    ChildProcess writer([&](ChildProcess&) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(SharePath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // A small cache makes the change spill into the file before the kill.
        sqlite3_exec(db, "PRAGMA cache_size=2; BEGIN; DELETE FROM [Unit]; UPDATE [Station] SET [Cpu Series] = 9",
                     nullptr, nullptr, nullptr);
        ::kill(::getpid(), SIGKILL);
        return 1;
    });
    ASSERT_EQ(writer.Wait(), 128 + SIGKILL);
    ASSERT_TRUE(HotJournalLeft(SharePath()));
    const std::string file = *FileBytes(SharePath());
    const std::string journal = *FileBytes(SharePath() + "-journal");

    for (const auto& [name, status] : EveryServiceAsStranger(false)) {
        // The presence test opens nothing; CheckDataBase finds no copy, as the
        // download was refused.
        const std::uint32_t expected = name == "IsExistShareDataBase" ? 0u : name == "CheckDataBase" ? 1u : 3051u;
        EXPECT_EQ(status, expected) << name;
    }
    EXPECT_EQ(*FileBytes(SharePath()), file);
    EXPECT_EQ(*FileBytes(SharePath() + "-journal"), journal);
    EXPECT_FALSE(std::filesystem::exists(CopyPath()));
    Service checkShare{"CheckDataBase of the share folder", Replaces::Nothing, true,
                       [this](GCVarnelShareDBHandler_Abstruct& db, const std::string&) {
                           std::int32_t sound = -1;
                           std::string folder = m_share.path();
                           const std::uint32_t status = db.CheckDataBase(0, folder.data(), &sound);
                           return status != 0 ? status : static_cast<std::uint32_t>(10 + sound);
                       }};
    // The check reads a private copy, rolled back there: sound, nothing written.
    EXPECT_EQ(ServiceAs(kStranger, checkShare, m_share.path(), m_copy.path()), 11u) << "sound once rolled back";

    Project writerAgain(m_share.path());
    EXPECT_EQ(UnitCount(writerAgain.api(), 1), 300);
    EXPECT_FALSE(HotJournalLeft(SharePath()));
    EXPECT_EQ(IntegrityCheck(SharePath()), "ok");
}

// Two members of the group draw identifiers and store rows at the same time,
// each in processes of their own: every identifier is drawn once and every
// row is there.
TEST_F(SharingTest, TwoUsersOfTheGroupWritingAtOnceLoseNothing) {
    const int rounds = SettingOr("VARNEL_RELIABILITY_SHARED_ROUNDS", 40);
    SetOwner(m_share.path(), 0, kGroup, 02770);
    ASSERT_EQ(As(kAlice, 002,
                 [&] {
                     Project project(m_share.path());
                     return project.api().CreateShareDataBase(0);
                 }),
              0u);
    const std::vector<User> users = {kAlice, kBob, kAlice, kBob};
    SharedArray<std::int32_t> drawn(users.size() * static_cast<std::size_t>(rounds));
    SharedArray<std::uint32_t> failures(users.size());
    std::vector<std::function<int()>> jobs;
    for (std::size_t u = 0; u < users.size(); ++u) {
        jobs.emplace_back([&, u] {
            Become(users[u], 002);
            Project project(m_share.path());
            for (int r = 0; r < rounds; ++r) {
                std::int32_t id = 0;
                std::uint32_t status = project.api().GetNewID(varnel::kIDKindCpu, 1, &id);
                if (status == 0) status = StoreStation(project.api(), id);
                if (status != 0) {
                    failures[u] = status;
                    return 1;
                }
                drawn[u * static_cast<std::size_t>(rounds) + static_cast<std::size_t>(r)] = id;
            }
            return 0;
        });
    }
    const std::vector<int> results = RunTogether(jobs, true);
    for (std::size_t u = 0; u < users.size(); ++u)
        EXPECT_EQ(results[u], 0) << "writer " << u << " failed with status " << failures[u];

    std::set<std::int32_t> ids;
    for (std::size_t i = 0; i < drawn.size(); ++i) ids.insert(drawn[i]);
    const auto total = static_cast<std::int32_t>(drawn.size());
    EXPECT_EQ(static_cast<std::int32_t>(ids.size()), total) << "an identifier was drawn twice";
    Project project(m_share.path());
    EXPECT_EQ(StationIds(project.api()), ids);
    EXPECT_EQ(Counter(project.api(), varnel::kIDKindCpu), total + 1);
    EXPECT_EQ(GroupOf(SharePath()), kGroup);
    EXPECT_EQ(IntegrityCheck(SharePath()), "ok");
    Figures("two users writing at once")
        .Add("writers", static_cast<std::int64_t>(users.size()))
        .Add("rows", total)
        .Print();
}

}  // namespace
