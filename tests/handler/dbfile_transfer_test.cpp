// Upload (folder copy -> share database) and download (share database ->
// folder copy): the result, the sort order, and the destination kept intact
// whatever fails.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <VarnelDao/JetError.h>

#include "handler/dbfile_support.h"

using namespace dbfile_test;

namespace {

// Moves a database between the share folder and another project's folder with UpLoadDataBase and
// DownLoadDataBase, and checks both ends afterwards. Many tests run the same steps for both
// directions: Direction picks the call, and SourcePath and DestinationPath swap the two files to
// match. The two ends hold units of different CPUs, so a count per CPU tells which file's rows are
// present. Failure tests record the bytes of both files first, then require a nonzero status,
// unchanged files and no extra names in either folder.
enum class Direction { Upload, Download };

const char* Name(Direction d) {
    return d == Direction::Upload ? "upload" : "download";
}

class DbFileTransfer : public HandlerTest {
protected:
    // The folder is taken by value because the handler is given a writable character pointer; the
    // copy lives until the call returns.
    std::uint32_t Transfer(Direction d, std::string folder) {
        return d == Direction::Upload ? api().UpLoadDataBase(0, folder.data())
                                      : api().DownLoadDataBase(0, folder.data());
    }
    // SourcePath and DestinationPath are mirror images: the share database is the destination of
    // an upload and the source of a download. They hold only while the manager points at the
    // fixture's own folder; tests that redirect it work out their paths themselves.
    std::string SourcePath(Direction d) const { return d == Direction::Upload ? copy.Path() : DatabasePath(); }
    std::string DestinationPath(Direction d) const { return d == Direction::Upload ? DatabasePath() : copy.Path(); }

    // Share database: 3 units of CPU 1. Folder copy: 5 units of CPU 2.
    void MakeBoth() {
        CreateDatabase();
        AddUnits(api(), 1, 3, 100);
        copy.Create();
        AddUnits(copy.handler, 2, 5, 200);
    }

    // The project standing for the folder copy. Its folder stays empty until Create is called, and
    // its own handler lets a test fill and count the copy without going through the handler under
    // test.
    Project copy;
};

TEST_F(DbFileTransfer, UploadReplacesShareDatabaseWithTheFolderCopy) {
    MakeBoth();
    const std::string copyBytes = FileBytes(copy.Path());
    // The folder is accepted with and without a trailing slash. The second pass transfers over the
    // result of the first, so repeating a transfer is covered too.
    for (const std::string& folder : {copy.dir.path(), copy.dir.path() + "/"}) {
        ASSERT_EQ(api().UpLoadDataBase(0, std::string(folder).data()), 0u) << folder;
        // The 3 units of CPU 1 are gone and the 5 of CPU 2 are there: the database is replaced,
        // not merged into 8 units.
        EXPECT_EQ(UnitCount(api(), 1), 0);
        EXPECT_EQ(UnitCount(api(), 2), 5);
        EXPECT_EQ(Contents(DatabasePath()), Contents(copy.Path()));
    }
    EXPECT_EQ(FileBytes(copy.Path()), copyBytes) << "the source is only read";
    EXPECT_EQ(Entries(dir.path()), std::set<std::string>{kDBName});
    EXPECT_EQ(Entries(copy.dir.path()), std::set<std::string>{kDBName});
}

TEST_F(DbFileTransfer, DownloadReplacesTheFolderCopyWithShareDatabase) {
    MakeBoth();
    const std::string shareBytes = FileBytes(DatabasePath());
    for (const std::string& folder : {copy.dir.path(), copy.dir.path() + "/"}) {
        ASSERT_EQ(api().DownLoadDataBase(0, std::string(folder).data()), 0u) << folder;
        // Counted through the other project's handler, which must see the new file although it
        // filled the old one itself.
        EXPECT_EQ(UnitCount(copy.handler, 2), 0);
        EXPECT_EQ(UnitCount(copy.handler, 1), 3);
        EXPECT_EQ(Contents(copy.Path()), Contents(DatabasePath()));
    }
    EXPECT_EQ(FileBytes(DatabasePath()), shareBytes) << "the source is only read";
    EXPECT_EQ(Entries(copy.dir.path()), std::set<std::string>{kDBName});
}

TEST_F(DbFileTransfer, MissingDestinationIsMade) {
    CreateDatabase();
    AddUnits(api(), 1, 3, 100);
    TempDir folder;
    // The folder has no file of that name yet, so the transfer cannot depend on a destination to
    // replace.
    ASSERT_EQ(api().DownLoadDataBase(0, std::string(folder.path()).data()), 0u);
    EXPECT_EQ(Contents(folder.file(kDBName)), Contents(DatabasePath()));

    // The share database gone, an upload brings it back from the copy.
    std::filesystem::remove(DatabasePath());
    ASSERT_EQ(api().UpLoadDataBase(0, std::string(folder.path()).data()), 0u);
    EXPECT_EQ(UnitCount(api(), 1), 3);
}

TEST_F(DbFileTransfer, CopiesTakeTheGeneralSortOrder) {
    for (Direction d : {Direction::Upload, Direction::Download}) {
        SCOPED_TRACE(Name(d));
        TempDir share;
        TempDir folder;
        Project source;  // only its handler is used, to build a file with another sort order
        const std::string sourcePath = d == Direction::Upload ? folder.file(kDBName) : share.file(kDBName);
        dbfile_test::CreateWithLocale(source.handler, sourcePath, kOtherLocale);
        ASSERT_EQ(Locale(sourcePath), kOtherLocale);

        manager->SetNetInfoPath(share.path().c_str());
        ASSERT_EQ(Transfer(d, folder.path()), 0u);
        const std::string destination = d == Direction::Upload ? share.file(kDBName) : folder.file(kDBName);
        EXPECT_EQ(Locale(destination), varnel::kLocale);
        EXPECT_EQ(Contents(destination), Contents(sourcePath));
    }
}

TEST_F(DbFileTransfer, NothingToCopyLeavesEverythingAsItWas) {
    CreateDatabase();
    AddUnits(api(), 1, 3, 100);
    const std::string shareBytes = FileBytes(DatabasePath());
    TempDir emptyFolder;

    EXPECT_EQ(api().UpLoadDataBase(0, std::string(emptyFolder.path()).data()), 1u) << "no copy in the folder";
    // A null folder counts as nothing to copy and gives the same status 1 as a folder without a
    // copy.
    EXPECT_EQ(api().UpLoadDataBase(0, nullptr), 1u);
    EXPECT_EQ(api().DownLoadDataBase(0, nullptr), 1u);
    EXPECT_EQ(api().UpLoadDataBase(9, std::string(dir.path()).data()), 1u) << "a kind the catalogue lacks";
    EXPECT_NE(api().DownLoadDataBase(9, std::string(emptyFolder.path()).data()), 0u);
    EXPECT_EQ(FileBytes(DatabasePath()), shareBytes);
    EXPECT_TRUE(Entries(emptyFolder.path()).empty());

    // No share database: the download fails and the folder's copy survives.
    copy.Create();
    const std::string copyBytes = FileBytes(copy.Path());
    std::filesystem::remove(DatabasePath());
    // Unlike an upload from an empty folder, which gives 1, a download without a share database
    // reports the engine's file-not-found number.
    EXPECT_EQ(api().DownLoadDataBase(0, std::string(copy.dir.path()).data()),
              static_cast<std::uint32_t>(dao::jet::kFileNotFound));
    EXPECT_EQ(FileBytes(copy.Path()), copyBytes);
    EXPECT_EQ(Entries(copy.dir.path()), std::set<std::string>{kDBName});
    EXPECT_TRUE(Entries(dir.path()).empty());
}

// A transfer whose folder is the share database's own (by its name, through
// a link to the folder, or holding a link or a hard link to the file) would
// replace the share database by its copy: refused with 3045 in every format,
// the file and its folder left as they were.
TEST_F(DbFileTransfer, TheShareDatabaseIsNeverReplacedByItsOwnCopy) {
    CreateDatabase();
    AddUnits(api(), 1, 3, 100);
    const std::string shareBytes = FileBytes(DatabasePath());
    TempDir links;
    const std::string linkToFolder = links.file("project");
    std::filesystem::create_directory_symlink(dir.path(), linkToFolder);
    TempDir withLink;
    TempDir withHardLink;
    std::filesystem::create_symlink(DatabasePath(), withLink.file(kDBName));
    std::filesystem::create_hard_link(DatabasePath(), withHardLink.file(kDBName));
    for (const char* format : {"sqlite", "jet3"}) {
        ::setenv("VARNEL_DAO_COPY_FORMAT", format, 1);
        for (const std::string& folder :
             {dir.path(), dir.path() + "/", linkToFolder, withLink.path(), withHardLink.path()}) {
            SCOPED_TRACE(std::string(format) + " into " + folder);
            EXPECT_EQ(api().DownLoadDataBase(0, std::string(folder).data()),
                      static_cast<std::uint32_t>(dao::jet::kFileInUse));
            EXPECT_EQ(api().UpLoadDataBase(0, std::string(folder).data()),
                      static_cast<std::uint32_t>(dao::jet::kFileInUse));
            EXPECT_EQ(FileBytes(DatabasePath()), shareBytes);
            EXPECT_EQ(Entries(dir.path()), std::set<std::string>{kDBName});
        }
    }
    ::unsetenv("VARNEL_DAO_COPY_FORMAT");
    EXPECT_EQ(UnitCount(api(), 1), 3);
}

TEST_F(DbFileTransfer, UnsoundSourceLeavesTheDestinationIntact) {
    MakeBoth();
    // Taken before the loop overwrites the files; each pass writes these bytes to the destination
    // again, so no pass depends on what the previous one left.
    const std::string sound = FileBytes(copy.Path());
    const struct {
        const char* what;
        std::string bytes;
    } sources[] = {
        {"empty", ""},
        {"not a database", std::string(5000, 'x')},
        {"truncated", sound.substr(0, sound.size() / 2)},
    };
    for (Direction d : {Direction::Upload, Direction::Download}) {
        for (const auto& source : sources) {
            SCOPED_TRACE(std::string(Name(d)) + ", source " + source.what);
            // The other end is a sound database with rows.
            WriteFile(DestinationPath(d), sound);
            WriteFile(SourcePath(d), source.bytes);
            const std::string destinationBytes = FileBytes(DestinationPath(d));

            const std::uint32_t status = Transfer(d, copy.dir.path());
            EXPECT_NE(status, 0u);
            // Both ends exist here, so 1 would wrongly tell the caller that there was nothing to
            // copy.
            EXPECT_NE(status, 1u) << "an engine error, not 'no copy'";
            EXPECT_EQ(FileBytes(DestinationPath(d)), destinationBytes);
            EXPECT_EQ(FileBytes(SourcePath(d)), source.bytes);
            EXPECT_EQ(Entries(dir.path()), std::set<std::string>{kDBName});
            EXPECT_EQ(Entries(copy.dir.path()), std::set<std::string>{kDBName});
        }
    }
}

TEST_F(DbFileTransfer, CompactionFailingHalfWayLeavesBothFilesIntact) {
    for (Direction d : {Direction::Upload, Direction::Download}) {
        SCOPED_TRACE(Name(d));
        TempDir share;
        Project big;
        // Has to come before CreateDatabase, which makes the share database in the folder the
        // manager names at that moment.
        manager->SetNetInfoPath(share.path().c_str());
        CreateDatabase();
        big.Create();
        AddUnits(big.handler, 9, 3000, 1);
        // The source is large, the destination small.
        if (d == Direction::Download) {
            // For a download the roles are swapped: the large file goes to the share folder first,
            // and only then is the original removed and made again without units.
            std::filesystem::copy_file(big.Path(), share.file(kDBName),
                                       std::filesystem::copy_options::overwrite_existing);
            std::filesystem::remove(big.Path());
            ASSERT_EQ(big.handler.CreateShareDataBase(0), 0u);
        }
        const std::string source = d == Direction::Upload ? big.Path() : share.file(kDBName);
        const std::string destination = d == Direction::Upload ? share.file(kDBName) : big.Path();
        const std::string sourceBytes = FileBytes(source);
        const std::string destinationBytes = FileBytes(destination);
        // Keeps the limit meaningful: half the source is then more than the whole destination, so
        // a file of the destination's size would fit while the copy of the 3000 units runs out of
        // room.
        ASSERT_GT(sourceBytes.size(), 2 * destinationBytes.size());

        // The transfer runs in a forked child, so the limit ends with it and the checks below read
        // the files without one.
        const auto status = RunWithFileSizeLimit(sourceBytes.size() / 2, [&] { return Transfer(d, big.dir.path()); });
        ASSERT_TRUE(status.has_value());
        EXPECT_NE(*status, 0u);
        EXPECT_EQ(FileBytes(destination), destinationBytes);
        EXPECT_EQ(FileBytes(source), sourceBytes);
        EXPECT_EQ(Entries(share.path()), std::set<std::string>{kDBName});
        EXPECT_EQ(Entries(big.dir.path()), std::set<std::string>{kDBName});
    }
}

TEST_F(DbFileTransfer, DestinationFolderWithoutWritePermission) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root; the file-size limit covers this";
    for (Direction d : {Direction::Upload, Direction::Download}) {
        SCOPED_TRACE(Name(d));
        MakeBoth();
        const std::string destinationFolder = d == Direction::Upload ? dir.path() : copy.dir.path();
        const std::string sourceBytes = FileBytes(SourcePath(d));
        const std::string destinationBytes = FileBytes(DestinationPath(d));
        // Without write permission on the folder no file can be created, renamed or removed in it,
        // although the existing database itself stays writable.
        std::filesystem::permissions(destinationFolder, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);

        // An EXPECT, not an ASSERT, so that the permission is given back even when this check
        // fails.
        EXPECT_NE(Transfer(d, copy.dir.path()), 0u);
        std::filesystem::permissions(destinationFolder, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
        EXPECT_EQ(FileBytes(DestinationPath(d)), destinationBytes);
        EXPECT_EQ(FileBytes(SourcePath(d)), sourceBytes);
        EXPECT_EQ(Entries(destinationFolder), std::set<std::string>{kDBName});
        // Both files go, so that MakeBoth can create them afresh for the second direction.
        std::filesystem::remove(DatabasePath());
        std::filesystem::remove(copy.Path());
    }
}

}  // namespace
