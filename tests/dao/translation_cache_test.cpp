// Translations kept by shape: a text of a shape seen before gives exactly
// what a fresh translation gives, errors included.
#include "sql/TranslationCache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "VarnelDao/CDaoException.h"

namespace {

using dao::sql::Parameter;
using dao::sql::TableInfo;
using dao::sql::Translation;
using dao::sql::TranslationCache;

const TableInfo kStation{"Station",
                         {{"CPU ID", 4, 4}, {"Valid", 1, 1}, {"Cpu Type Name", 10, 20}, {"Relay UNIT ID", 4, 4}}};

const TableInfo* Resolve(std::string_view name) {
    return name == "Station" ? &kStation : nullptr;
}

// The translation as text, or the refusal's error number.
std::string Outcome(const std::function<Translation()>& translate) {
    try {
        const Translation t = translate();
        std::string out = t.sql;
        for (const Parameter& p : t.parameters) {
            out += " | " + std::to_string(static_cast<int>(p.kind)) + ":" + std::to_string(p.integer) + ":" + p.text;
        }
        return out;
    } catch (const CDaoException& e) {
        return "error " + std::to_string(e.m_pErrorInfo->m_lErrorCode);
    }
}

struct SameShape {
    const char* first;   // translated first, making the shape known
    const char* second;  // of the same shape (signs included), other literals
};

TEST(TranslationCache, ATextOfAKnownShapeGetsItsOwnLiterals) {
    const SameShape cases[] = {
        {"SELECT * FROM Station WHERE [CPU ID] = 7", "SELECT * FROM Station WHERE [CPU ID] = 8"},
        {"SELECT * FROM Station WHERE [CPU ID] = -5", "SELECT * FROM Station WHERE [CPU ID] = -9223372036854775808"},
        {"SELECT * FROM Station WHERE [CPU ID] = +5", "SELECT * FROM Station WHERE [CPU ID] = +0"},
        // A number against a Boolean column is turned into the stored value.
        {"SELECT * FROM Station WHERE Valid = 1", "SELECT * FROM Station WHERE Valid = 0"},
        {"SELECT * FROM Station WHERE Valid = -1", "SELECT * FROM Station WHERE Valid = -2"},
        {"SELECT * FROM Station WHERE Valid < 7", "SELECT * FROM Station WHERE Valid < 1"},
        {"SELECT * FROM Station WHERE -3 <> Valid", "SELECT * FROM Station WHERE -8 <> Valid"},
        {"SELECT * FROM Station WHERE [Cpu Type Name] = \"A\"",
         R"(SELECT * FROM Station WHERE [Cpu Type Name] = "Say ""so""")"},
        {"SELECT * FROM Station WHERE [Cpu Type Name] = 'A'", "SELECT * FROM Station WHERE [Cpu Type Name] = 'it''s'"},
        // Literals keep their order, constants their value.
        {"SELECT * FROM Station WHERE (1 < [CPU ID] AND [Relay UNIT ID] = 2) OR Valid = True ORDER BY [CPU ID]",
         "SELECT * FROM Station WHERE (30 < [CPU ID] AND [Relay UNIT ID] = 40) OR Valid = True ORDER BY [CPU ID]"},
        {"SELECT * FROM Station WHERE [CPU ID] = 1 AND [Cpu Type Name] = \"x\" AND [CPU ID] <> Null",
         "SELECT * FROM Station WHERE [CPU ID] = 2 AND [Cpu Type Name] = \"y\" AND [CPU ID] <> Null"},
        // A literal that does not translate is reported as Translate reports it.
        {"SELECT * FROM Station WHERE [CPU ID] = 1", "SELECT * FROM Station WHERE [CPU ID] = 9223372036854775808"},
        {"SELECT * FROM Station WHERE [CPU ID] = 1", "SELECT * FROM Station WHERE [CPU ID] = 99999999999999999999"},
        {"SELECT * FROM Station WHERE [Cpu Type Name] = 1", "SELECT * FROM Station WHERE [Cpu Type Name] = 2"},
    };
    for (const SameShape& c : cases) {
        SCOPED_TRACE(c.second);
        TranslationCache cache;
        EXPECT_EQ(Outcome([&] { return cache.Get(c.first, Resolve); }),
                  Outcome([&] { return dao::sql::Translate(c.first, Resolve); }));
        EXPECT_EQ(Outcome([&] { return cache.Get(c.second, Resolve); }),
                  Outcome([&] { return dao::sql::Translate(c.second, Resolve); }));
        // The second text was not translated anew: it took the first's shape.
        EXPECT_LE(cache.size(), 1u);
    }
}

TEST(TranslationCache, TextsOfOtherShapesAreTranslatedEachAndAFullCacheStartsAgain) {
    TranslationCache cache;
    for (std::size_t i = 0; i <= TranslationCache::kMaxShapes; ++i) {
        // Each extra parenthesis makes another shape.
        const std::string sql = "SELECT * FROM Station WHERE " + std::string(i, '(') +
                                "[CPU ID] = " + std::to_string(i) + std::string(i, ')');
        ASSERT_EQ(Outcome([&] { return cache.Get(sql, Resolve); }),
                  Outcome([&] { return dao::sql::Translate(sql, Resolve); }));
        EXPECT_LE(cache.size(), TranslationCache::kMaxShapes);
    }
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(Outcome([&] { return cache.Get("SELECT * FROM Nowhere", Resolve); }), "error 3078");
}

}  // namespace
