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
            try {
                dao::Connection::OpenExisting(path, readOnly);
                ADD_FAILURE() << c.name << ": opened";
            } catch (const CDaoException& e) {
                EXPECT_EQ(e.m_pErrorInfo->m_lErrorCode, dao::jet::kInvalidPath) << c.name;
                const std::string& message = e.m_pErrorInfo->m_strDescription;
                EXPECT_NE(message.find("'" + name + "'"), std::string::npos) << c.name << ": " << message;
                EXPECT_NE(message.find(c.kind), std::string::npos) << c.name << ": " << message;
            }
        }
    }
}

}  // namespace
