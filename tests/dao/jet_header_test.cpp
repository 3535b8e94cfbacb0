// Recognising a Jet file by its header before any reader sees it.
#include <gtest/gtest.h>

#include <VarnelDao/JetError.h>

#include "JetTestSupport.h"
#include "jet/JetHeader.h"

namespace {

namespace fmt = dao::jetformat;
using dao::jetfile::HasJetSignature;
using dao::jetfile::ReadJetHeader;
using daotest::JetCode;

// bytes is the whole content of the file to write, and code is what JetCode must give after
// ReadJetHeader has tried to read it.
struct HeaderCase {
    const char* name;
    std::string bytes;
    std::int32_t code;  // 0: accepted
};

// Three pages is the smallest file the cases below accept: the same header with two pages is
// refused.
std::string Jet3(std::size_t pages = 3) {
    return jettest::JetFileBytes(jettest::Header(0), pages, fmt::kPageSizeJet3);
}
std::string Jet4(std::size_t pages = 3) {
    return jettest::JetFileBytes(jettest::Header(1), pages, fmt::kPageSizeJet4);
}

// The bytes come in by value, so the caller's string stays whole and each case differs from a
// valid file in one place. The index is not checked, so it must lie below the size.
std::string With(std::string bytes, std::size_t at, char value) {
    bytes[at] = value;
    return bytes;
}

// Most refused cases start from an accepted file and change one thing, so a wrong result points at
// one rule. The signature text begins at byte 4 and has 15 characters, which puts its NUL at 4 +
// 15 = 19, the byte that one case overwrites with a space. Five Jet 3 pages of 2048 bytes make
// 10240 bytes, or two and a half Jet 4 pages of 4096, so changing only the version makes the
// length wrong.
TEST(JetHeader, AcceptsOnlyAWholeJet3Or4FileWithItsSignature) {
    const std::vector<HeaderCase> cases = {
        {"jet3", Jet3(), 0},
        {"jet4", Jet4(), 0},
        {"empty", "", dao::jet::kUnrecognizedFormat},
        {"cut within the header", Jet3().substr(0, fmt::kHeaderBytes - 1), dao::jet::kUnrecognizedFormat},
        {"first byte 0, then other bytes", std::string(1, '\0') + std::string(3 * 2048 - 1, 'x'),
         dao::jet::kUnrecognizedFormat},
        {"signature without its NUL", With(Jet3(), 19, ' '), dao::jet::kUnrecognizedFormat},
        {"signature misspelt", With(Jet3(), 4, 's'), dao::jet::kUnrecognizedFormat},
        {"version 2 (a later format)", With(Jet4(), fmt::kVersionOffset, 2), dao::jet::kUnrecognizedFormat},
        {"version 7", With(Jet3(), fmt::kVersionOffset, 7), dao::jet::kUnrecognizedFormat},
        {"version with a high byte", With(Jet3(), fmt::kVersionOffset + 3, 1), dao::jet::kUnrecognizedFormat},
        {"not whole pages", Jet3() + "x", dao::jet::kUnrecognizedFormat},
        {"jet4 in jet3 page sizes", With(Jet3(5), fmt::kVersionOffset, 1), dao::jet::kUnrecognizedFormat},
        {"only two pages", Jet3(2), dao::jet::kUnrecognizedFormat},
    };
    TempDir dir;
    for (const HeaderCase& c : cases) {
        // The cases share one path, so each must be written and read before the next one replaces
        // it.
        const std::string path = dir.file("case.mdb");
        daotest::WriteFile(path, c.bytes);
        EXPECT_EQ(JetCode([&] { ReadJetHeader(path); }), c.code) << c.name;
    }
}

TEST(JetHeader, ReadsVersionPageSizeCodePageAndSortOrder) {
    TempDir dir;
    const std::string path = dir.file("a.mdb");
    daotest::WriteFile(path, jettest::JetFileBytes(jettest::Header(0, 1251, 0x0419), 3, fmt::kPageSizeJet3));
    // The sort order and code page differ from the values used elsewhere in these tests, so a
    // reader that returned fixed defaults would fail here.
    auto h = ReadJetHeader(path);
    EXPECT_EQ(h.version, fmt::kVersionJet3);
    EXPECT_EQ(h.pageSize, fmt::kPageSizeJet3);
    EXPECT_EQ(h.codePage, 1251);
    EXPECT_EQ(h.sortOrder, 0x0419);
    EXPECT_EQ(dao::jetfile::LocaleOf(h.sortOrder, h.codePage), ";LANGID=0x0419;CP=1251;COUNTRY=0");

    // No sort order named: the general one.
    daotest::WriteFile(path, jettest::JetFileBytes(jettest::Header(1, 1252, 0), 3, fmt::kPageSizeJet4));
    h = ReadJetHeader(path);
    EXPECT_EQ(h.version, fmt::kVersionJet4);
    EXPECT_EQ(h.pageSize, fmt::kPageSizeJet4);
    EXPECT_EQ(h.sortOrder, fmt::kSortOrderGeneral);
}

// The other tests read headers built by the test helpers, so an error shared by helper and reader
// would pass there. These files come from the fixture folder instead.
TEST(JetHeader, ReadsTheRealFilesHeaders) {
    JET_REQUIRE_FIXTURES("jet");
    auto h = ReadJetHeader(jettest::FixtureFile("jet", "testV1997.mdb"));
    EXPECT_EQ(h.version, fmt::kVersionJet3);
    EXPECT_EQ(h.codePage, 1252);
    EXPECT_EQ(h.sortOrder, 0x0409);
    EXPECT_EQ(ReadJetHeader(jettest::FixtureFile("jet", "testIndexCodesV1997-cp1251.mdb")).codePage, 1251);
    h = ReadJetHeader(jettest::FixtureFile("jet", "test2V2000.mdb"));
    EXPECT_EQ(h.version, fmt::kVersionJet4);
    EXPECT_EQ(h.sortOrder, 0x0409);
}

// HasJetSignature answers false where ReadJetHeader raises an error, so a caller can ask it about
// any path, even a missing one.
TEST(JetHeader, SignatureTellsJetFilesFromOthers) {
    TempDir dir;
    daotest::WriteFile(dir.file("jet.mdb"), Jet3());
    // This text holds the signature's words, but at byte 0 instead of byte 4, so finding them
    // somewhere in the file must not be enough.
    daotest::WriteFile(dir.file("text.mdb"), "Standard Jet DB, but as text\n");
    daotest::WriteFile(dir.file("empty.mdb"), "");
    daotest::CreateSample(dir.file("ours.mdb"));
    daotest::WriteFile(dir.file("ver7.mdb"), With(Jet3(), fmt::kVersionOffset, 7));
    EXPECT_TRUE(HasJetSignature(dir.file("jet.mdb")));
    // Only the signature: a damaged Jet file is still one (and refused later).
    EXPECT_TRUE(HasJetSignature(dir.file("ver7.mdb")));
    for (const char* other : {"text.mdb", "empty.mdb", "ours.mdb", "missing.mdb"}) {
        EXPECT_FALSE(HasJetSignature(dir.file(other))) << other;
    }
    // A folder is not an error for this question either.
    EXPECT_FALSE(HasJetSignature(dir.path()));
    // A missing file in an existing folder and a missing folder have different error numbers.
    EXPECT_EQ(JetCode([&] { ReadJetHeader(dir.file("missing.mdb")); }), dao::jet::kFileNotFound);
    EXPECT_EQ(JetCode([&] { ReadJetHeader(dir.path() + "/nofolder/x.mdb"); }), dao::jet::kInvalidPath);
}

}  // namespace
