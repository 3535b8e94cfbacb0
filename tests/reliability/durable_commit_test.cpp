// A write that returned success survives a power cut that follows it.
//
// In the rollback journal's DELETE mode a transaction commits when its
// journal is unlinked. An unlink is a change of the folder: until the folder
// is synced, a power cut may leave the journal in place, and the next open
// rolls the finished transaction back. The file layer of the child below
// keeps what each journal held when it was unlinked without a folder sync,
// and the "power cut" after the call puts the last such journal back.
#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "TempDir.h"
#include "platform/dao/FileLayer.h"
#include "reliability/ReliabilitySupport.h"
#include "schema/Catalogue.h"

using namespace reliability;

namespace {

sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs;
// The last journal unlinked without a folder sync, and its bytes.
std::string g_lostPath;
std::string g_lostBytes;

bool IsJournal(const char* name) {
    const std::size_t length = std::strlen(name);
    constexpr std::size_t kSuffix = sizeof "-journal" - 1;
    return length > kSuffix && std::strcmp(name + length - kSuffix, "-journal") == 0;
}

int Delete(sqlite3_vfs*, const char* name, int syncFolder) {
    if (IsJournal(name)) {
        if (syncFolder == 0) {
            g_lostPath = name;
            g_lostBytes = FileBytes(name).value_or(std::string());
        } else if (g_lostPath == name) {
            g_lostPath.clear();
        }
    }
    return g_real->xDelete(g_real, name, syncFolder);
}

// Installs, as SQLite's default, a layer that passes every call to the
// default one and records the journals whose unlink is not yet durable.
void InstallUnlinkRecorder() {
    g_real = sqlite3_vfs_find(nullptr);
    if (g_real == nullptr) throw std::runtime_error("no default file layer");
    g_vfs = *g_real;
    g_vfs.zName = "unlink-recorder";
    g_vfs.pNext = nullptr;
    g_vfs.xDelete = Delete;
    if (sqlite3_vfs_register(&g_vfs, 1) != SQLITE_OK) throw std::runtime_error("register");
    dao::files::DelegateToDefault();
}

// What a power cut right now can leave: the unlink that no folder sync made
// durable did not happen.
void CutPower() {
    if (g_lostPath.empty() || FileBytes(g_lostPath)) return;
    PutFile(g_lostPath, g_lostBytes, 0644);
}

struct DurableWrite {
    const char* name;
    // Runs the write; its status.
    std::function<std::uint32_t(GCVarnelShareDBHandler_Abstruct&)> write;
    // What the file holds once the write is done.
    const char* query;
    const char* expected;
};

// Runs `write` in a child on a new share database, cuts the power right
// after it returned, and checks the file.
void ExpectDurable(const DurableWrite& write) {
    TempDir dir;
    {
        Project project(dir.path());
        ASSERT_EQ(project.api().CreateShareDataBase(varnel::kDBNetworkInformation), 0u);
    }
    const std::string path = dir.file(kDBName);
    const std::string before = QueryRows(path, write.query);
    const std::optional<std::uint32_t> status = StatusInChild(InstallUnlinkRecorder, [&] {
        Project project(dir.path());
        const std::uint32_t done = write.write(project.api());
        CutPower();
        return done;
    });
    ASSERT_EQ(status, std::optional<std::uint32_t>(0u)) << write.name;
    EXPECT_NE(before, write.expected) << write.name;
    EXPECT_EQ(QueryRows(path, write.query), write.expected) << write.name << " was undone by the power cut";
    EXPECT_EQ(IntegrityCheck(path), "ok") << write.name;
}

TEST(DurableCommitTest, AWriteReportedDoneSurvivesAPowerCutAfterIt) {
    const DurableWrite writes[] = {
        {"ChangeHostStation", [](GCVarnelShareDBHandler_Abstruct& db) { return db.ChangeHostStation(3); },
         R"(SELECT "CPU ID" FROM "Host")", "3"},
        {"GetNewID",
         [](GCVarnelShareDBHandler_Abstruct& db) {
             std::int32_t first = 0;
             return db.GetNewID(varnel::kIDKindUnit, 5, &first);
         },
         R"(SELECT "UNIT ID" FROM "ID Master")", "6"},
    };
    for (const DurableWrite& write : writes) ExpectDurable(write);
}

}  // namespace
