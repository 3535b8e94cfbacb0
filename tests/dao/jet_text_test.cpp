// Jet text as UTF-8: code pages for Jet 3.0, UTF-16 (compressed or not) for
// Jet 4.0.
#include <gtest/gtest.h>

#include <VarnelDao/JetError.h>

#include "CodePage.h"
#include "JetTestSupport.h"
#include "jet/JetText.h"

namespace {

using dao::jetfile::TextDecoder;

TEST(JetText, Jet3WesternTextKeepsEveryByte) {
    const TextDecoder text(0, 1252);
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string utf8 = text.ToUtf8(all);
    EXPECT_EQ(dao::codepage::Utf8ToCp1252(utf8), all);
    EXPECT_EQ(dao::jetfile::CountChars(utf8), 256u);
    EXPECT_EQ(text.ToUtf8("Gr\xFC\xDF \x80"), "Grüß €");
}

TEST(JetText, Jet3TextFollowsTheFilesCodePage) {
    const TextDecoder cyrillic(0, 1251);
    EXPECT_EQ(cyrillic.ToUtf8("\xC0\xE1\xE2"), "Абв");
    // A byte the code page leaves undefined never becomes another character:
    // in 0x80 to 0x9F it is kept as the C1 control of its value, elsewhere
    // the text is refused.
    EXPECT_EQ(cyrillic.ToUtf8("a\x98"
                              "b"),
              "a\xC2\x98"
              "b");
    EXPECT_EQ(daotest::JetCode([] { TextDecoder(0, 1253).ToUtf8("a\xAA"); }), dao::jet::kUnrecognizedFormat);
    const TextDecoder greek(0, 1253);
    EXPECT_EQ(greek.ToUtf8("\xE1\xE2"), "αβ");
    // A code page without a converter: the file cannot be read soundly.
    EXPECT_EQ(daotest::JetCode([] { TextDecoder(0, 61234); }), dao::jet::kUnrecognizedFormat);
}

TEST(JetText, Jet4TextIsUtf16CompressedOrNot) {
    const struct {
        const char* name;
        std::string raw;
        std::string utf8;
    } cases[] = {
        {"plain", jettest::Utf16("abc"), "abc"},
        {"empty", "", ""},
        {"Cyrillic", std::string("\x1C\x04\x38\x04\x40\x04", 6), "Мир"},
        {"surrogate pair", std::string("\x3D\xD8\x00\xDE", 4), "\xF0\x9F\x98\x80"},
        {"lone surrogate",
         std::string("\x3D\xD8"
                     "a\x00",
                     4),
         "\xEF\xBF\xBD"
         "a"},
        {"odd byte left", "abc", "\xE6\x89\xA1\xEF\xBF\xBD"},  // U+6261, then U+FFFD
        {"compressed",
         "\xFF\xFE"
         "abc",
         "abc"},
        {"compressed Latin-1",
         "\xFF\xFE"
         "\xE4\xE4",
         "ää"},
        {"compressed, then plain, then compressed",
         std::string("\xFF\xFE"
                     "a\x00\x1C\x04\x00"
                     "b",
                     8),
         "aМb"},
        {"compressed mark only", "\xFF\xFE", ""},
        {"compressed, plain with an odd byte",
         std::string("\xFF\xFE"
                     "a\x00"
                     "x",
                     5),
         "a\xEF\xBF\xBD"},
    };
    const TextDecoder text(1, 1252);
    for (const auto& c : cases) EXPECT_EQ(text.ToUtf8(c.raw), c.utf8) << c.name;
}

}  // namespace
