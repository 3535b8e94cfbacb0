#include "CodePage.h"

#include <gtest/gtest.h>

#include "DaoTestSupport.h"

namespace {

using dao::codepage::Cp1252ToUtf8;
using dao::codepage::FromUnicode;
using dao::codepage::ToUnicode;
using dao::codepage::Utf8ToCp1252;

std::string AllBytes(int from, int to) {
    std::string s;
    // The counter is an int because a byte-wide one could never exceed 255, and AllBytes(0, 255)
    // would not end.
    for (int b = from; b <= to; ++b) s += static_cast<char>(b);
    return s;
}

TEST(CodePage, MapsTheBytesThatDifferFromLatin1) {
    struct Case {
        unsigned char byte;
        char32_t codePoint;
    };
    // Bytes with no character of their own, such as 0x81 and 0x9D, map to the code point of the
    // same number, which keeps every byte reversible.
    const Case cases[] = {
        {0x00, 0x0000}, {0x41, 0x0041}, {0x7F, 0x007F}, {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A}, {0x83, 0x0192},
        {0x85, 0x2026}, {0x8A, 0x0160}, {0x8C, 0x0152}, {0x8D, 0x008D}, {0x8E, 0x017D}, {0x8F, 0x008F}, {0x90, 0x0090},
        {0x91, 0x2018}, {0x93, 0x201C}, {0x96, 0x2013}, {0x97, 0x2014}, {0x98, 0x02DC}, {0x99, 0x2122}, {0x9C, 0x0153},
        {0x9D, 0x009D}, {0x9E, 0x017E}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToUnicode(c.byte), c.codePoint) << int(c.byte);
        EXPECT_EQ(FromUnicode(c.codePoint), int(c.byte)) << int(c.byte);
    }
}

TEST(CodePage, EveryByteSurvivesTheRoundTrip) {
    const std::string all = AllBytes(0, 255);
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
    // Distinct bytes give distinct code points: the table is a bijection.
    for (int b = 0; b < 256; ++b) EXPECT_EQ(FromUnicode(ToUnicode(static_cast<unsigned char>(b))), b);
    EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");
    EXPECT_EQ(Cp1252ToUtf8("\xE9"), "\xC3\xA9");
    EXPECT_EQ(Cp1252ToUtf8("\x81"), "\xC2\x81");
}

TEST(CodePage, ForeignTextBecomesQuestionMarks) {
    struct Case {
        const char* utf8;
        const char* cp1252;
    };
    // The literals around the euro sign are split because a hex escape would take the following
    // "b" as another digit.
    const Case cases[] = {
        {"a\xE2\x82\xAC"
         "b",
         "a\x80"
         "b"},                        // euro sign
        {"\xE4\xB8\xAD", "?"},        // CJK character, no byte for it
        {"\xF0\x9F\x98\x80!", "?!"},  // outside the BMP
        {"\xC3", "?"},                // truncated sequence
        {"\xC0\x80", "??"},           // overlong encoding
        {"\xFFx", "?x"},              // not UTF-8 at all
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
}

// The one UTF-8 decoder: its length is 0 for every malformed sequence, and a
// surrogate decodes (the Jet name check refuses it, the conversion to code
// page 1252 makes it one '?').
TEST(CodePage, DecodesOneUtf8SequenceOrNamesItMalformed) {
    struct Case {
        std::string_view text;
        char32_t codePoint;
        std::size_t length;
    };
    const Case cases[] = {
        {"A+", U'A', 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x82\xAC!", 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xED\xA0\x80", 0xD800, 3},
        {"\x80", 0, 0},              // a stray continuation byte
        {"\xC0\x80", 0, 0},          // overlong
        {"\xE2\x82", 0, 0},          // cut short
        {"\xE2\x28\xA1", 0, 0},      // a missing continuation byte
        {"\xF4\x90\x80\x80", 0, 0},  // beyond U+10FFFF
        {"\xF8\x88\x80\x80\x80", 0, 0},
    };
    for (const Case& c : cases) {
        const dao::codepage::Utf8Char got = dao::codepage::DecodeUtf8(c.text);
        EXPECT_EQ(got.length, c.length) << testing::PrintToString(std::string(c.text));
        if (c.length != 0) {
            EXPECT_EQ(got.codePoint, c.codePoint);
        }
    }
    EXPECT_EQ(Utf8ToCp1252("\xED\xA0\x80"), "?");
}

TEST(CodePage, TheFileHoldsUtf8AndTheEngineGivesBackTheBytes) {
    TempDir dir;
    const std::string path = dir.file("NetworkInformation.mdb");
    // Each half is 128 bytes, exactly the size of the text field created below.
    const std::string halves[] = {AllBytes(0, 127), AllBytes(128, 255)};
    {
        CDaoDatabase db;
        db.Create(path.c_str(), dao::kLocaleGeneral, dao::kVersion30);
        CDaoTableDef def(&db);
        def.Create("Texts");
        def.CreateField("Value", dao::kTypeText, 128);
        def.Append();
        CDaoRecordset rs(&db);
        rs.Open(dao::kOpenDynaset, "SELECT * FROM [Texts]", dao::kInconsistent);
        for (const std::string& half : halves) {
            rs.AddNew();
            // The length is passed along because the first half begins with a zero byte.
            rs.SetFieldValue(0, COleVariant(half.data(), half.size()));
            rs.Update();
        }
    }
    {
        daotest::RawDb raw(path);
        const auto stored = raw.Column("SELECT Value FROM Texts ORDER BY rowid");
        ASSERT_EQ(stored.size(), 2u);
        EXPECT_EQ(stored[1], Cp1252ToUtf8(halves[1]));
        // SQLite's length() counts characters, not UTF-8 bytes, and stops at a zero character, so
        // only the second row can give 128 here.
        EXPECT_EQ(raw.Scalar("SELECT length(Value) FROM Texts WHERE rowid = 2"), "128");
    }
    CDaoDatabase db;
    db.Open(path.c_str(), false, true);
    CDaoRecordset rs(&db);
    rs.Open(dao::kOpenSnapshot, "SELECT * FROM [Texts]", dao::kReadOnly);
    for (const std::string& half : halves) {
        ASSERT_FALSE(rs.IsEOF());
        const COleVariant v = rs.GetFieldValue(0);
        EXPECT_EQ(v.vt, VT_BSTR);
        EXPECT_EQ(v.strVal, half);
        rs.MoveNext();
    }
    EXPECT_TRUE(rs.IsEOF());
}

}  // namespace
