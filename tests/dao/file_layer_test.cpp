// The engine's file layer: what is no regular file at the database's or the
// journal's name is refused where SQLite opens it, with a message naming the
// file and what it is.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <VarnelDao/JetError.h>

#include "Connection.h"
#include "DaoTestSupport.h"
#include "TempDir.h"

namespace {

// Binds a Unix socket at `path` (the entry stays once it is closed).
void BindSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
    ::close(fd);
}

// Opening `path` fails with `code` and a message holding each of `words`.
void ExpectRefused(const std::string& path, bool readOnly, std::int32_t code, const std::vector<std::string>& words) {
    try {
        dao::Connection::OpenExisting(path, readOnly);
        ADD_FAILURE() << path << " opened";
    } catch (const CDaoException& e) {
        EXPECT_EQ(e.m_pErrorInfo->m_lErrorCode, code) << path;
        for (const std::string& word : words) {
            EXPECT_NE(e.m_pErrorInfo->m_strDescription.find(word), std::string::npos)
                << e.m_pErrorInfo->m_strDescription;
        }
    }
}

struct NotAFile {
    const char* name;
    // Puts the entry in place beside or instead of the database at `path`;
    // the name it took.
    std::function<std::string(const std::string& path, const TempDir& dir)> make;
    const char* kind;
};

TEST(FileLayerTest, WhatIsNoRegularFileIsRefusedNamingTheFileAndWhatItIs) {
    const NotAFile cases[] = {
        {"a socket at the database's name",
         [](const std::string& path, const TempDir&) {
             std::filesystem::remove(path);
             BindSocket(path);
             return path;
         },
         "a socket"},
        {"a device at the database's name, through a link",
         [](const std::string& path, const TempDir&) {
             std::filesystem::remove(path);
             std::filesystem::create_symlink("/dev/null", path);
             return path;
         },
         "a character device"},
        {"a folder at the journal's name",
         [](const std::string& path, const TempDir&) {
             std::filesystem::create_directory(path + "-journal");
             return path + "-journal";
         },
         "a folder"},
        {"a symbolic link at the journal's name",
         [](const std::string& path, const TempDir& dir) {
             daotest::CreateSample(dir.file("other.mdb"));
             std::filesystem::create_symlink(dir.file("other.mdb"), path + "-journal");
             return path + "-journal";
         },
         "a symbolic link"},
    };
    for (const NotAFile& c : cases) {
        for (const bool readOnly : {true, false}) {
            TempDir dir;
            const std::string path = dir.file("t.mdb");
            daotest::CreateSample(path, 2);
            const std::string name = c.make(path, dir);
            ExpectRefused(path, readOnly, dao::jet::kInvalidPath, {"'" + name + "'", c.kind});
        }
    }
}

// A writer of the engine that dies in mid-transaction, once pages of the
// file are written: its journal stays beside the file.
void CrashWhileWriting(const std::string& path) {
    ASSERT_EQ(daotest::InChild([&] {
                  auto c = dao::Connection::OpenExisting(path, false);
                  c->Exec("PRAGMA cache_size=10");
                  dao::Connection::WriteClaim claim(*c);
                  c->BeforeChange(nullptr);
                  // Enough rows that pages of the file are written before the commit.
                  c->Exec(
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
                      "INSERT INTO \"Unit\" (\"CPU ID\") SELECT 77 FROM n");
                  ::_exit(0);
                  return 0;
              }),
              0);
}

// A big-endian 32-bit number at `at` of `bytes`.
std::uint32_t Number(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

constexpr std::size_t kSectorSizeAt = 20;  // in a journal's header

// The page a crashed writer's journal holds first: the engine's first change
// of every write transaction is its write counter on the properties page
// (page 2), so a journal of a crash before the commit holds that page's image
// in its first record, whichever pages the transaction goes on to change, and
// the image tells its transaction apart from earlier and later ones. (SQLite's
// change counter on page 1 is bumped only as page 1 is written out, and when
// page 1 is journaled depends on what the transaction changes.)
TEST(FileLayerTest, AJournalOfACrashBeforeCommitHoldsTheCountedPageFirstAndIsRolledBack) {
    TempDir dir;
    const std::string path = dir.file("t.mdb");
    daotest::CreateSample(path, 3);
    ASSERT_NO_FATAL_FAILURE(CrashWhileWriting(path));
    const std::string journal = daotest::ReadFile(path + "-journal");
    ASSERT_GT(journal.size(), kSectorSizeAt + 4);
    EXPECT_EQ(Number(journal, Number(journal, kSectorSizeAt)), 2u) << "the journal's first page record";

    CDaoDatabase db;
    db.Open(path.c_str(), false, true);
    EXPECT_EQ(daotest::CpuIds(db), (std::vector<std::int32_t>{1, 2, 3}));
    db.Close();
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
}

TEST(FileLayerTest, AJournalCutShortIsRefusedNamedAndLeftInPlace) {
    TempDir dir;
    const std::string path = dir.file("t.mdb");
    daotest::CreateSample(path, 3);
    ASSERT_NO_FATAL_FAILURE(CrashWhileWriting(path));
    const std::string journal = path + "-journal";
    const std::string whole = daotest::ReadFile(journal);
    const std::string cut = whole.substr(0, Number(whole, kSectorSizeAt));
    daotest::WriteFile(journal, cut);
    for (const bool readOnly : {true, false}) {
        ExpectRefused(path, readOnly, dao::jet::kCorrupt, {"'" + journal + "'", "cut short"});
        EXPECT_EQ(daotest::ReadFile(journal), cut) << "the journal was changed";
    }
}

}  // namespace
