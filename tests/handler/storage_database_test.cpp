// The share-database path and the database and recordset objects.

#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include <VarnelDao/CDaoDatabase.h>
#include <VarnelDao/CDaoException.h>
#include <VarnelDao/CDaoRecordset.h>
#include <VarnelDao/JetError.h>

#include "HandlerFixture.h"
#include "schema/Catalogue.h"

namespace {

// Calls into the core behind the handler.
using H = GCVarnelShareDBHandler;
std::uint32_t OpenDataBase(H& h, std::uint16_t readOnly) {
    return varnel::SessionOf(h).OpenDataBase(readOnly).ToHost();
}
void GetDBPath(H& h, std::uint16_t kind, char* path) {
    varnel::SessionOf(h).GetDBPath(kind, path);
}
CDaoDatabase* database(H& h) {
    return varnel::SessionOf(h).m_pDataBase;
}

using varnel::kPathSize;
constexpr const char* kName = "NetworkInformation.mdb";
constexpr std::uint32_t kInvalidPath = dao::jet::kInvalidPath;

class StorageDatabaseTest : public HandlerTest {
protected:
    void TearDown() override {
        CloseRecordset(handler);
        CloseDataBase(handler);
        HandlerTest::TearDown();
    }

    // The path written into a buffer larger than the path buffer, whose tail
    // shows whether anything was written past the 300 bytes.
    std::string PathOf(std::uint16_t kind) {
        char buffer[kPathSize + 64];
        std::memset(buffer, '#', sizeof buffer);
        GetDBPath(handler, kind, buffer);
        for (std::size_t i = kPathSize; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#') << "byte " << i;
        return std::string(buffer, strnlen(buffer, kPathSize));
    }
};

TEST_F(StorageDatabaseTest, PathIsFolderSeparatorAndCatalogueName) {
    EXPECT_EQ(PathOf(0), dir.path() + "/" + kName);
    manager->SetNetInfoPath((dir.path() + "/").c_str());
    EXPECT_EQ(PathOf(0), dir.path() + "/" + kName) << "a folder already ending in '/' gets no second one";
    // Only the file name is missing; the single '/' is the one the folder already ended with.
    EXPECT_EQ(PathOf(9), dir.path() + "/") << "a kind the catalogue lacks gives the bare folder";
    EXPECT_EQ(PathOf(varnel::kNoKind), dir.path() + "/");
}

struct LengthCase {
    // Counts the leading '/' as well, so the test adds one character fewer of filling.
    std::size_t folderLength;
    bool fits;
};
// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of LengthCase.
void PrintTo(const LengthCase& c, std::ostream* os) {
    *os << "folder" << c.folderLength;
}

class StorageDatabasePathLength : public StorageDatabaseTest, public ::testing::WithParamInterface<LengthCase> {};

// folder + '/' + 22-character name + NUL: a 276-character folder takes the
// buffer's last byte, one more character no longer fits.
TEST_P(StorageDatabasePathLength, PathThatDoesNotFitLeavesTheBufferEmptyAndNeverOverruns) {
    const std::string folder = "/" + std::string(GetParam().folderLength - 1, 'f');
    manager->SetNetInfoPath(folder.c_str());
    // A path that is too long gives an empty string, not a shortened one that could name some
    // other file.
    EXPECT_EQ(PathOf(0), GetParam().fits ? folder + "/" + kName : std::string());
}

// 276 and 277 are the two sides of the limit. A folder of 299 would still fit with its terminator
// but leaves no room for the name, and 1000 is longer than the whole buffer.
INSTANTIATE_TEST_SUITE_P(StorageDatabase, StorageDatabasePathLength,
                         ::testing::Values(LengthCase{276, true}, LengthCase{277, false}, LengthCase{299, false},
                                           LengthCase{1000, false}));

TEST_F(StorageDatabaseTest, OpenOfAPathThatDoesNotFitFailsWithInvalidPath) {
    CreateDatabase();
    manager->SetNetInfoPath(("/" + std::string(400, 'f')).c_str());
    EXPECT_EQ(OpenDataBase(handler, 1), kInvalidPath);
    EXPECT_EQ(database(handler), nullptr);
}

// An empty folder names no folder: nothing is made or looked for at the
// file-system root.
TEST_F(StorageDatabaseTest, AnEmptyFolderGivesNoPathAndNothingAtTheRoot) {
    // The machine may already have such a file, so the state before and after is compared instead
    // of requiring that none exists.
    const bool rootHadOne = std::filesystem::exists("/NetworkInformation.mdb");
    manager->SetNetInfoPath("");
    EXPECT_EQ(PathOf(0), "");
    // Simply joining "", '/' and the file name would give a valid path at the root, so the empty
    // folder has to be caught before the path is composed.
    EXPECT_EQ(api().CreateShareDataBase(0), kInvalidPath);
    EXPECT_EQ(std::filesystem::exists("/NetworkInformation.mdb"), rootHadOne);
    std::int32_t present = -1;
    char empty[] = "";
    EXPECT_EQ(api().IsExistShareDataBase(0, empty, &present), 0u);
    EXPECT_EQ(present, 0);
    // An empty source path is refused with 1, while the create above reports the engine's
    // invalid-path code.
    EXPECT_EQ(api().UpLoadDataBase(0, empty), 1u);
}

TEST(StorageDatabaseUnbound, WithoutAManagerThePathIsEmptyAndTheOpenFailsWithInvalidPath) {
    GCVarnelShareDBHandler handler;
    char path[kPathSize];
    std::memset(path, '#', sizeof path);
    GetDBPath(handler, 0, path);
    EXPECT_EQ(path[0], '\0');
    EXPECT_EQ(OpenDataBase(handler, 0), kInvalidPath);
    EXPECT_EQ(database(handler), nullptr);
}

struct ReadOnlyCase {
    std::uint16_t flag;
    bool readOnly;
};
void PrintTo(const ReadOnlyCase& c, std::ostream* os) {
    *os << "flag" << c.flag;
}

// The values 2 and 0xFFFF would catch a flag compared with 1 instead of tested for nonzero.
class StorageDatabaseReadOnly : public StorageDatabaseTest, public ::testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(StorageDatabaseReadOnly, AnyNonzeroFlagOpensReadOnly) {
    CreateDatabase();
    ASSERT_EQ(OpenDataBase(handler, GetParam().flag), 0u);
    ASSERT_NE(database(handler), nullptr);
    EXPECT_TRUE(database(handler)->IsOpen());
    EXPECT_EQ(database(handler)->IsReadOnly(), GetParam().readOnly);
    EXPECT_EQ(CloseDataBase(handler), 0u);
    EXPECT_EQ(database(handler), nullptr);
}

INSTANTIATE_TEST_SUITE_P(StorageDatabase, StorageDatabaseReadOnly,
                         ::testing::Values(ReadOnlyCase{0, false}, ReadOnlyCase{1, true}, ReadOnlyCase{2, true},
                                           ReadOnlyCase{0xFFFF, true}));

TEST_F(StorageDatabaseTest, OpenWithoutAWorkspaceUsesTheDefaultWorkspace) {
    CreateDatabase();
    handler.Terminate();
    EXPECT_EQ(OpenDataBase(handler, 1), 0u);
    EXPECT_NE(database(handler), nullptr);
}

TEST_F(StorageDatabaseTest, FailedOpensReturnTheEngineCodeAndLeaveTheMemberNull) {
    // No file yet.
    ASSERT_EQ(handler.OpenShareDataBase(0, 0), 0u);
    EXPECT_EQ(OpenDataBase(handler, 0), static_cast<std::uint32_t>(dao::jet::kFileNotFound));
    EXPECT_EQ(database(handler), nullptr);

    // A file that is not a database.
    std::ofstream(DatabasePath()) << "not a database";
    EXPECT_EQ(OpenDataBase(handler, 0), static_cast<std::uint32_t>(dao::jet::kUnrecognizedFormat));
    EXPECT_EQ(database(handler), nullptr);

    // Nothing selected: the path is the bare folder.
    ASSERT_EQ(handler.CloseShareDataBase(), 0u);
    EXPECT_NE(OpenDataBase(handler, 0), 0u);
    EXPECT_EQ(database(handler), nullptr);
}

TEST_F(StorageDatabaseTest, ClosesWithNothingOpenDoNothing) {
    EXPECT_EQ(CloseRecordset(handler), 0u);
    EXPECT_EQ(CloseDataBase(handler), 0u);
    CreateDatabase();
    ASSERT_EQ(OpenDataBase(handler, 1), 0u);
    EXPECT_EQ(CloseRecordset(handler), 0u);
    EXPECT_NE(database(handler), nullptr) << "closing no recordset leaves the database open";
    EXPECT_TRUE(database(handler)->IsOpen());
}

// The see-changes option is added to the caller's options, not put in their
// place: a read-only recordset stays read-only, a changeable one changeable.
TEST_F(StorageDatabaseTest, RecordsetKeepsTheCallersOptions) {
    CreateDatabase();
    ASSERT_EQ(OpenDataBase(handler, 0), 0u);

    ASSERT_EQ(OpenRecordset(handler, "Select * From [Unit]", varnel::kOpenDynaset, varnel::kOptionReadOnly), 0u);
    ASSERT_NE(recordset(handler), nullptr);
    EXPECT_THROW(recordset(handler)->AddNew(), CDaoException);
    EXPECT_EQ(CloseRecordset(handler), 0u);
    EXPECT_EQ(recordset(handler), nullptr);

    ASSERT_EQ(OpenRecordset(handler, "Select * From [Unit]", varnel::kOpenDynaset, varnel::kOptionInconsistent), 0u);
    EXPECT_NO_THROW(recordset(handler)->AddNew());
    // Closing discards the unfinished row.
    EXPECT_EQ(CloseRecordset(handler), 0u);
    ASSERT_EQ(OpenRecordset(handler, "Select * From [Unit]", varnel::kOpenSnapshot, varnel::kOptionReadOnly), 0u);
    EXPECT_TRUE(recordset(handler)->IsEOF());
}

struct BadSqlCase {
    const char* sql;
    std::int32_t code;  // 0: any engine code
};
void PrintTo(const BadSqlCase& c, std::ostream* os) {
    *os << (c.code != 0 ? "UnknownTable" : "SyntaxError");
}

class StorageDatabaseBadSql : public StorageDatabaseTest, public ::testing::WithParamInterface<BadSqlCase> {};

TEST_P(StorageDatabaseBadSql, FailedRecordsetOpenLeavesItNullAndTheDatabaseOpen) {
    CreateDatabase();
    ASSERT_EQ(OpenDataBase(handler, 1), 0u);
    const std::uint32_t status = OpenRecordset(handler, GetParam().sql, varnel::kOpenSnapshot, varnel::kOptionReadOnly);
    if (GetParam().code != 0) {
        EXPECT_EQ(status, static_cast<std::uint32_t>(GetParam().code));
    } else {
        EXPECT_NE(status, 0u);
    }
    EXPECT_EQ(recordset(handler), nullptr);
    ASSERT_NE(database(handler), nullptr);
    EXPECT_TRUE(database(handler)->IsOpen());
}

INSTANTIATE_TEST_SUITE_P(StorageDatabase, StorageDatabaseBadSql,
                         ::testing::Values(BadSqlCase{"Select * From [No Such Table]", dao::jet::kTableNotFound},
                                           BadSqlCase{"Select * Frm [Unit]", 0}));

}  // namespace
