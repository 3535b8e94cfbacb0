// The temporary files the engine makes: the mode a file made by open(2)
// gets, before they are moved into place, or the mode and group of the file
// they replace.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileOps.h"
#include "TempDir.h"

namespace {

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(FileOps, ATemporaryFileHasTheModeTheUmaskGives) {
    TempDir dir;
    const mode_t saved = ::umask(0);
    for (const mode_t mask : {mode_t{022}, mode_t{002}, mode_t{077}}) {
        ::umask(mask);
        const dao::files::TempFile temp(dir.file("NetworkInformation.mdb"));
        EXPECT_EQ(ModeOf(temp.path()), 0666 & ~mask) << std::oct << mask;
    }
    ::umask(saved);
}

TEST(FileOps, ATemporaryFileTakesTheModeOfTheFileItReplaces) {
    TempDir dir;
    const std::string replaced = dir.file("NetworkInformation.mdb");
    const mode_t saved = ::umask(077);
    ASSERT_EQ(::close(::open(replaced.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600)), 0);
    ASSERT_EQ(::chmod(replaced.c_str(), 0664), 0);
    dao::files::TempFile temp(replaced);
    temp.TakeModeAndGroupOf(replaced);
    EXPECT_EQ(ModeOf(temp.path()), 0664u);
    // Nothing to take from a missing file: the mode stays.
    dao::files::TempFile other(dir.file("other.mdb"));
    other.TakeModeAndGroupOf(dir.file("missing.mdb"));
    EXPECT_EQ(ModeOf(other.path()), 0600u);
    ::umask(saved);
}

}  // namespace
