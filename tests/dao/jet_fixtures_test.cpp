// Real Jet 3.0 and 4.0 files: every table of every good file imports as the
// mdbtools command-line tools (an independent reader) show it, every damaged
// file is refused in time, and a Jet file is only ever read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>

#include <VarnelDao/CDaoDatabase.h>
#include <VarnelDao/CDaoRecordset.h>
#include <VarnelDao/CDaoWorkspace.h>
#include <VarnelDao/JetError.h>

#include "ColumnTypes.h"
#include "Connection.h"
#include "JetTestSupport.h"
#include "jet/JetImport.h"
#include "jet/JetValues.h"

namespace {

using dao::jetfile::ImportJetFile;
using daotest::JetCode;

// ---- what mdbtools shows ----------------------------------------------------

constexpr const char* kNullMark = "\\N";  // mdb-export -0: printed unquoted for Null
// No calendar has a day 00, so SameValue takes this text as a marker and not as a date to match.
constexpr const char* kLibmdbEarlyDate = "1900-01-00 00:00:00";

struct Field {
    bool quoted = false;
    std::string text;
    // The quotes decide: a bare \N is Null, while the same two characters in quotes are ordinary
    // text.
    bool IsNull() const { return !quoted && text == kNullMark; }
};
using CsvRow = std::vector<Field>;

// mdb-export's CSV: fields quoted with '"' (doubled inside) or bare, rows
// ending in '\n' (which quoted text may hold).
std::vector<CsvRow> ParseCsv(const std::string& csv) {
    std::vector<CsvRow> rows;
    CsvRow row;
    Field field;
    std::size_t i = 0;
    // A quote opens a quoted field only at the field's start; later in a bare field it is plain
    // text. The flag keeps the two apart.
    bool fieldStarted = false;
    while (i < csv.size()) {
        const char c = csv[i];
        if (!fieldStarted && c == '"') {
            field.quoted = true;
            fieldStarted = true;
            // Steps over a doubled quote as a pair and stops just past the closing one: "a""b"
            // yields a"b.
            for (++i; i < csv.size(); ++i) {
                if (csv[i] == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
                    field.text += '"';
                    ++i;
                } else if (csv[i] == '"') {
                    ++i;
                    break;
                } else {
                    field.text += csv[i];
                }
            }
            // The separator after the closing quote is left to the next pass, which stores the
            // field.
            continue;
        }
        // Two separators in a row store an empty, unquoted field, which is not Null: the line
        // a,,\N gives a, empty text and Null.
        if (c == ',' || c == '\n') {
            row.push_back(field);
            field = Field{};
            fieldStarted = false;
            if (c == '\n') {
                rows.push_back(row);
                row.clear();
            }
            ++i;
            continue;
        }
        field.text += c;
        fieldStarted = true;
        ++i;
    }
    // A row is stored when its '\n' is reached, so text after the last '\n' yields no row.
    return rows;
}

// -H leaves out the header line, so that row numbers match OurRows. The date format carries its
// own single quotes because the shell would split it at the space; those around the Null mark keep
// its backslash. No value comes back when the command gives no output to parse.
std::optional<std::vector<CsvRow>> MdbExport(const std::string& file, const std::string& table) {
    const char* dateFormat = "'%Y-%m-%d %H:%M:%S'";
    const auto out = jettest::Output(std::string("mdb-export -H -b hex -0 '") + kNullMark + "' -D " + dateFormat +
                                     " -T " + dateFormat + " " + jettest::Quoted(file) + " " + jettest::Quoted(table));
    if (!out) return std::nullopt;
    return ParseCsv(*out);
}

struct SchemaColumn {
    std::string name;
    std::string type;  // as mdb-schema prints it, without NOT NULL
};

// mdb-schema's tables, each with its columns in order.
std::map<std::string, std::vector<SchemaColumn>> MdbSchema(const std::string& file) {
    std::map<std::string, std::vector<SchemaColumn>> tables;
    const auto out = jettest::Output("mdb-schema " + jettest::Quoted(file));
    // The map stays empty when the command fails; the import test then fails at schema.at, which
    // throws for a table that is not there.
    if (!out) return tables;
    // CREATE TABLE [name]
    //  (
    // \t[column]\t\t\tType (n) NOT NULL,
    // );
    const auto strip = [](std::string text, const std::string& end) {
        // Cuts the ending only where it is present, so one chain of calls serves columns with and
        // without NOT NULL.
        if (text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0) {
            text.resize(text.size() - end.size());
        }
        return text;
    };
    std::istringstream in(*out);
    std::string line;
    std::string current;
    const std::string tablePrefix = "CREATE TABLE [";
    while (std::getline(in, line)) {
        // rfind with position 0 tests for a prefix, and a match means that the line is not empty,
        // so back() may be called. For CREATE TABLE [Table1] the name is 21 - 14 - 1 = 6
        // characters long.
        if (line.rfind(tablePrefix, 0) == 0 && line.back() == ']') {
            current = line.substr(tablePrefix.size(), line.size() - tablePrefix.size() - 1);
            // Creates the entry even if no column line follows, so a table without columns is
            // still found.
            tables[current];
        } else if (!current.empty() && line.rfind("\t[", 0) == 0 && line.find(']') != std::string::npos) {
            // Position 0 is the tab and 1 the bracket, so the name starts at 2: with [Id] the
            // closing bracket is at 4 and the name is 4 - 2 = 2 characters long. The type starts
            // after the run of tabs.
            const std::size_t close = line.find(']');
            std::string type = line.substr(line.find_first_not_of('\t', close + 1));
            // The endings come off from the outside in: a trailing space, then the comma, then NOT
            // NULL. In another order the inner ones would not be at the end and would stay.
            type = strip(strip(strip(type, " "), ","), " NOT NULL");
            tables[current].push_back(SchemaColumn{line.substr(2, close - 2), type});
        } else if (line.rfind(");", 0) == 0) {
            // Without a current table, bracketed lines that follow the closing line cannot be
            // taken for columns.
            current.clear();
        }
    }
    return tables;
}

// The mdb-schema type name of one of our columns.
std::string SchemaTypeOf(const dao::sql::ColumnInfo& c, const std::string& theirs) {
    // The type shown by mdb-schema is consulted only where the import has lost a distinction. In
    // the other cases the name comes from our column alone, so a wrongly mapped type shows up as a
    // difference.
    switch (c.jetType) {
        case dao::kTypeBoolean:
            return "Boolean";
        case dao::kTypeInteger:
            return theirs == "Byte" ? "Byte" : "Integer";  // Byte is carried as Integer
        case dao::kTypeLong:
            return "Long Integer";
        case dao::kTypeText:
            // The declared size is part of the name, so a column of size 50 must be listed as Text
            // (50) and a wrong size fails too.
            return "Text (" + std::to_string(c.size) + ")";
        case dao::kTypeCurrency:
            return "Currency";
        case dao::kTypeSingle:
            return "Single";
        case dao::kTypeDouble:
            return "Double";
        case dao::kTypeDateTime:
            return "DateTime";
        case dao::kTypeBinary:
            return "Binary";
        case dao::kTypeOle:
            return "OLE (255)";
        case dao::kTypeMemo:
            return "Memo/Hyperlink (255)";
        case dao::kTypeGuid:
            return "Replication ID";
        case dao::kTypeNumeric:
            // A listing such as Numeric (18, 0) is returned unchanged and so matches; a type of
            // another name meets plain Numeric and fails.
            return theirs.rfind("Numeric", 0) == 0 ? theirs : "Numeric";  // precision not kept
        default:
            return "?";
    }
}

// ---- our side ---------------------------------------------------------------

struct OurValue {
    bool null = true;
    bool integer = false;
    std::string text;
};

std::vector<std::string> UserTables(dao::Connection& db) {
    std::vector<std::string> names;
    // Rowid order is the order in which the schema entries were added. The import test compares
    // this list with mdb-tables name by name, so the order counts as well as the names.
    dao::Statement st(db.handle(), "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY rowid");
    while (st.Step()) {
        const std::string name(st.ColumnText(0));
        if (!dao::Connection::IsReservedName(name)) names.push_back(name);
    }
    return names;
}

std::vector<std::vector<OurValue>> OurRows(dao::Connection& db, const std::string& table) {
    std::vector<std::vector<OurValue>> rows;
    // Rows are matched with mdb-export's by position, not by a key, so they must be read in a
    // fixed order.
    dao::Statement st(db.handle(), "SELECT * FROM " + dao::schema::QuoteName(table) + " ORDER BY rowid");
    while (st.Step()) {
        std::vector<OurValue> row;
        for (int i = 0; i < st.ColumnCount(); ++i) {
            OurValue v;
            // The type is read before the text because SQLite may convert a value when it is
            // fetched as text, after which its reported type is undefined.
            v.null = st.ColumnType(i) == SQLITE_NULL;
            v.integer = st.ColumnType(i) == SQLITE_INTEGER;
            // Null and empty text both end up as an empty string here; only the null flag tells
            // them apart.
            v.text = v.null ? "" : std::string(st.ColumnText(i));
            row.push_back(v);
        }
        rows.push_back(row);
    }
    return rows;
}

// Text as libmdb prints it: cut at the first NUL (it hands out C strings),
// and, for Jet 3.0 files, '?' for each byte that the file's code page leaves
// undefined (which the engine keeps as the C1 control of its value, U+0080
// to U+009F; the defined bytes of that range are other characters).
std::string AsLibmdbPrints(std::string text, bool jet3) {
    if (const auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    if (jet3) {
        // U+0080 to U+009F are the byte C2 followed by 80 to 9F in UTF-8, so a, C2, 85, b becomes
        // a?b. C2 before a higher byte, such as A0, stays, and so does a C2 at the very end, where
        // next is 0.
        for (std::size_t at = 0; (at = text.find('\xC2', at)) != std::string::npos; ++at) {
            const auto next = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0u;
            if (next >= 0x80 && next <= 0x9F) text.replace(at, 2, "?");
        }
    }
    return text;
}

std::string LibmdbGuid(std::string guid) {
    // In the 38 characters of {8-4-4-4-12} the last dash is at index 24: 1 + 8 + 1 + 4 + 1 + 4 + 1
    // + 4. Text of another shape is left alone and simply fails to match.
    if (guid.size() == 38 && guid[24] == '-') guid.erase(24, 1);
    return guid;
}

bool SameNumber(const std::string& ours, const std::string& theirs, double relative) {
    const double a = std::strtod(ours.c_str(), nullptr);
    const double b = std::strtod(theirs.c_str(), nullptr);
    // The equality test comes first because two equal infinities differ by NaN, which no tolerance
    // accepts. The tolerance grows with the larger value: 1e-15 at 1000 allows a difference of
    // 1e-12.
    return a == b || std::fabs(a - b) <= relative * std::max(std::fabs(a), std::fabs(b));
}

// Compares one value of ours with mdb-export's, by the column's type.
// mdb-export prints Null and empty text alike (it reads through binding),
// 16 significant digits of a Double and 8 of a Single (the engine keeps the
// shortest exact text; jet_values_test checks those and the early dates).
::testing::AssertionResult SameValue(const dao::sql::ColumnInfo& c, const OurValue& ours, const Field& theirs,
                                     bool jet3) {
    if (theirs.IsNull()) {
        if (ours.null || ours.text.empty()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "Null expected, got '" << ours.text << "'";
    }
    // From here on both sides hold a value, so the comparisons below need no Null case.
    if (ours.null) return ::testing::AssertionFailure() << "got Null, expected '" << theirs.text << "'";
    bool same = false;
    switch (c.jetType) {
        case dao::kTypeText:
        case dao::kTypeMemo:
            same = AsLibmdbPrints(ours.text, jet3) == theirs.text;
            break;
        // With -b hex mdb-export prints a Replication ID as the hex of its text,
        // which runs the last two groups together ({8-4-4-16}).
        case dao::kTypeGuid:
            // The dash has to go before the conversion, since the hex text covers each character
            // of the Replication ID, punctuation included.
            same = dao::jetfile::HexText(LibmdbGuid(ours.text)) == theirs.text;
            break;
        // Dates written year first sort as text in date order, so a plain string comparison finds
        // the early days. A time on 1899-12-30 itself makes the text longer, hence not smaller,
        // and does not count as early.
        case dao::kTypeDateTime:
            // libmdb prints every day before 1899-12-30 as this non-date.
            same = theirs.text == kLibmdbEarlyDate ? ours.text < "1899-12-30" : ours.text == theirs.text;
            break;
        case dao::kTypeDouble:
            // Rounding to 16 significant digits moves a value by at most 5e-16 of its size, and
            // rounding to 8 digits by at most 5e-8. The two tolerances are twice that.
            same = SameNumber(ours.text, theirs.text, 1e-15);
            break;
        case dao::kTypeSingle:
            same = SameNumber(ours.text, theirs.text, 1e-7);
            break;
        default:
            // Whole numbers, Currency, Binary and the rest have to agree character for character,
            // so 3.5 would not pass for 3.5000.
            same = ours.text == theirs.text;
            break;
    }
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got '" << ours.text << "', mdb-export shows '" << theirs.text << "'";
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in and must
// leave the test itself. The do-while makes a use with a semicolon a single statement.
#define JET_REQUIRE_MDBTOOLS()                                                                               \
    do {                                                                                                     \
        if (!jettest::HaveCommand("mdb-export") || !jettest::HaveCommand("mdb-schema") ||                    \
            !jettest::HaveCommand("mdb-tables")) {                                                           \
            GTEST_SKIP() << "mdbtools' mdb-export, mdb-schema and mdb-tables are needed (package mdbtools)"; \
        }                                                                                                    \
    } while (false)

std::string Base(const std::string& path) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is returned.
    return path.substr(path.rfind('/') + 1);
}

// ---- the tests --------------------------------------------------------------

class JetFixture : public ::testing::TestWithParam<std::string> {};

// Checks go from the outside in: the list of tables, the columns of each, then the values. Sizes
// are asserted and not just expected, because the loops after them index both sides with one
// counter.
TEST_P(JetFixture, EveryTableImportsAsMdbtoolsShowsIt) {
    JET_REQUIRE_READER();
    JET_REQUIRE_MDBTOOLS();
    const std::string file = GetParam();
    auto db = ImportJetFile(file, true);
    // Decides whether AsLibmdbPrints puts '?' for undefined bytes, which applies to Jet 3.0 text
    // only.
    const bool jet3 = db->version() == dao::kVersion30;

    const auto listed = jettest::Output("mdb-tables -1 " + jettest::Quoted(file));
    ASSERT_TRUE(listed);
    std::vector<std::string> theirTables;
    std::istringstream names(*listed);
    for (std::string name; std::getline(names, name);) theirTables.push_back(name);
    ASSERT_EQ(UserTables(*db), theirTables);

    const auto schema = MdbSchema(file);
    for (const std::string& table : theirTables) {
        SCOPED_TRACE(Base(file) + " / " + table);
        const dao::sql::TableInfo* info = db->FindTable(table);
        ASSERT_NE(info, nullptr);
        const auto& theirColumns = schema.at(table);
        ASSERT_EQ(info->columns.size(), theirColumns.size());
        for (std::size_t i = 0; i < theirColumns.size(); ++i) {
            EXPECT_EQ(info->columns[i].name, theirColumns[i].name);
            EXPECT_EQ(SchemaTypeOf(info->columns[i], theirColumns[i].type), theirColumns[i].type)
                << info->columns[i].name;
        }

        const auto theirs = MdbExport(file, table);
        ASSERT_TRUE(theirs);
        const auto ours = OurRows(*db, table);
        ASSERT_EQ(ours.size(), theirs->size());
        for (std::size_t r = 0; r < ours.size(); ++r) {
            // Checked for each row, as the parsed CSV does not guarantee rows of equal length.
            ASSERT_EQ(ours[r].size(), (*theirs)[r].size()) << "row " << r;
            for (std::size_t i = 0; i < ours[r].size(); ++i) {
                EXPECT_TRUE(SameValue(info->columns[i], ours[r][i], (*theirs)[r][i], jet3))
                    << "row " << r << ", column " << info->columns[i].name;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Good, JetFixture, ::testing::ValuesIn(jettest::FixtureFiles("jet")), [](const auto& info) {
    std::string name = Base(info.param);
    // GoogleTest accepts only letters, digits and underscores here, so testV1997.mdb becomes
    // testV1997_mdb. The names must stay distinct, so two fixtures may not differ only in replaced
    // characters. The cast matters because isalnum is undefined for negative values.
    for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});
// With no fixture files the suite has no instances, which GoogleTest would otherwise report as a
// failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(JetFixture);

TEST(JetFixtures, TheGoodFilesAreThere) {
    JET_REQUIRE_FIXTURES("jet");
    // The suite above runs over whatever files it finds, so this count is what notices that some
    // are gone.
    EXPECT_GE(jettest::FixtureFiles("jet").size(), 16u);
}

TEST(JetFixtures, Jet3TextInCodePage1251ComesOutCyrillic) {
    JET_REQUIRE_FIXTURES("jet");
    JET_REQUIRE_READER();
    // Byte 0xC0 is U+0410 in code page 1251 and U+00C0 in 1252.
    const auto cyrillic = ImportJetFile(jettest::FixtureFile("jet", "testIndexCodesV1997-cp1251.mdb"), true);
    const auto western = ImportJetFile(jettest::FixtureFile("jet", "testIndexCodesV1997.mdb"), true);
    // A count query yields exactly one row, even when nothing matches, so a single Step is enough.
    const auto count = [](dao::Connection& db, const char* text) {
        dao::Statement st(db.handle(), R"(SELECT count(*) FROM "Table1" WHERE instr("data", ?1) > 0)");
        st.BindText(1, text);
        st.Step();
        return st.ColumnInteger(0);
    };
    // The bytes D0 90 are U+0410 in UTF-8 and C3 80 are U+00C0. Each file is checked for both
    // characters, so decoding both files with the same code page fails whichever page that is.
    EXPECT_GT(count(*cyrillic, "\xD0\x90"), 0);  // А
    EXPECT_EQ(count(*cyrillic, "\xC3\x80"), 0);  // À
    EXPECT_GT(count(*western, "\xC3\x80"), 0);
    EXPECT_EQ(count(*western, "\xD0\x90"), 0);
}

// Runs `f` and checks it is refused with 3343 within a few seconds.
template <typename F>
void ExpectRefusedQuickly(const std::string& what, F&& f) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(JetCode(f), dao::jet::kUnrecognizedFormat) << what;
    // Under ShortTimeout the reader may take 3 seconds, which leaves 2 for stopping it and for the
    // engine's own work.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << what;
}

class ShortTimeout : public ::testing::Test {
protected:
    void SetUp() override { ::setenv(dao::kEnvJetTimeout, "3000", 1); }
    // Runs after a failed assertion too, so the short limit does not reach the tests that follow.
    void TearDown() override { ::unsetenv(dao::kEnvJetTimeout); }
};

TEST_F(ShortTimeout, EveryDamagedFileIsRefusedInTime) {
    JET_REQUIRE_FIXTURES("jet-bad");
    const auto files = jettest::FixtureFiles("jet-bad");
    // An empty list would let the loop pass without having checked anything.
    ASSERT_FALSE(files.empty());
    TempDir dir;
    for (const std::string& file : files) {
        // Each file goes in by three routes, the importer itself, opening a database and
        // compaction, and all three must end in the same error.
        ExpectRefusedQuickly(Base(file) + " import", [&] { ImportJetFile(file, true); });
        ExpectRefusedQuickly(Base(file) + " open", [&] {
            CDaoDatabase db;
            db.Open(file.c_str(), false, true);
        });
        ExpectRefusedQuickly(Base(file) + " compaction", [&] {
            CDaoWorkspace::CompactDatabase(file.c_str(), dir.file("copy.mdb").c_str(), dao::kLocaleGeneral);
        });
    }
    // Nothing was left behind by the failed compactions.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Every row of every user table, as text.
std::string Dump(dao::Connection& db) {
    std::string out;
    for (const std::string& table : UserTables(db)) {
        out += table + "\n";
        for (const auto& row : OurRows(db, table)) {
            // Text is put in quotes and Null is not, so a text NULL and a missing value give
            // different dumps. The table name comes first, so tables without rows count too.
            for (const OurValue& v : row) out += (v.null ? "NULL" : "'" + v.text + "'") + "|";
            out += "\n";
        }
    }
    return out;
}

TEST_F(ShortTimeout, TruncatedAndRandomFilesAreRefused) {
    JET_REQUIRE_FIXTURES("jet");
    JET_REQUIRE_READER();
    TempDir dir;
    const std::string path = dir.file("cut.mdb");
    for (const char* name : {"test2V2000.mdb", "test2V1997.mdb", "testV1997.mdb"}) {
        const std::string whole = daotest::ReadFile(jettest::FixtureFile("jet", name));
        const std::string full = Dump(*ImportJetFile(jettest::FixtureFile("jet", name), true));
        // The version byte sets the page size: 1 means pages of 4096 bytes, otherwise 2048 in
        // these files.
        const std::size_t page = whole[dao::jetformat::kVersionOffset] == 1 ? 4096 : 2048;
        const std::size_t pages = whole.size() / page;
        // Cut at every page: the file is refused, or (when only pages that no
        // object refers to are gone) it still reads exactly as the whole.
        for (std::size_t keep = 1; keep < pages; ++keep) {
            daotest::WriteFile(path, whole.substr(0, keep * page));
            std::string cut;
            // Dumping inside the call means that code 0 covers reading the rows as well as
            // importing them. After a refusal cut is still empty.
            const std::int32_t code = JetCode([&] { cut = Dump(*ImportJetFile(path, true)); });
            // At these three cuts a refusal is required even if the rest would read the same; for
            // 40 pages they are at 10, 20 and 30.
            const bool middle = keep == pages / 4 || keep == pages / 2 || keep == 3 * pages / 4;
            EXPECT_TRUE(code == dao::jet::kUnrecognizedFormat || (code == 0 && cut == full && !middle))
                << name << " cut to " << keep << " pages: " << code;
        }
        // Here the size is no longer a whole number of pages, unlike in the cuts above.
        daotest::WriteFile(path, whole.substr(0, whole.size() - 100));
        ExpectRefusedQuickly(std::string(name) + " cut within a page", [&] { ImportJetFile(path, true); });
    }
    // The standard fixes the output of mt19937 for a given seed, so each run tests the same bytes
    // and a failure can be repeated.
    std::mt19937 random(20240607);
    for (int i = 0; i < 8; ++i) {
        const std::size_t page = i % 2 == 0 ? 2048 : 4096;
        // Gives 3 to 32 whole pages. Even rounds use 2048 bytes and version 0, odd ones 4096 and
        // version 1, so page size and header agree.
        std::string bytes(page * (3 + random() % 30), '\0');
        for (char& b : bytes) b = static_cast<char>(random());
        // With a Jet header (version i % 2), and without one.
        std::string jet = bytes;
        const std::string header = jettest::Header(static_cast<unsigned char>(i % 2));
        // Only the first 24 bytes come from the header; everything after them stays random.
        std::copy(header.begin(), header.begin() + 0x18, jet.begin());
        daotest::WriteFile(path, jet);
        ExpectRefusedQuickly("random bytes with a Jet header #" + std::to_string(i),
                             [&] { ImportJetFile(path, true); });
        daotest::WriteFile(path, bytes);
        ExpectRefusedQuickly("random bytes #" + std::to_string(i), [&] {
            CDaoDatabase db;
            db.Open(path.c_str(), false, true);
        });
    }
}

TEST_F(ShortTimeout, DamageAnywhereInAGoodFileNeverTakesTheEngineDown) {
    JET_REQUIRE_FIXTURES("jet");
    JET_REQUIRE_READER();
    TempDir dir;
    const std::string path = dir.file("flipped.mdb");
    std::mt19937 random(7);
    for (const char* name : {"testV1997.mdb", "test2V2000.mdb", "testUnicodeCompV2003.mdb"}) {
        const std::string whole = daotest::ReadFile(jettest::FixtureFile("jet", name));
        for (int round = 0; round < 12; ++round) {
            std::string bytes = whole;
            // The first 128 bytes are spared, so the file still begins as it did. The remainder is
            // at most size - 0x80 - 1, which keeps the highest index at size - 1.
            for (int k = 0; k < 16; ++k) bytes[0x80 + random() % (bytes.size() - 0x80)] = static_cast<char>(random());
            daotest::WriteFile(path, bytes);
            const std::int32_t code = JetCode([&] { ImportJetFile(path, true); });
            // Damage may fall on bytes that the import does not use, so success is allowed.
            // Another error code, or the end of the test process, is not.
            EXPECT_TRUE(code == 0 || code == dao::jet::kUnrecognizedFormat || code == dao::jet::kInvalidName)
                << name << " round " << round << ": " << code;
        }
    }
}

// The data pages of the table whose definition is on the page that most
// data pages name: the big table of the file.
std::vector<std::size_t> DataPagesOfBiggestTable(const std::string& bytes, std::size_t pageSize, std::uint32_t* table) {
    std::map<std::uint32_t, std::vector<std::size_t>> byTable;
    for (std::size_t page = 1; page < bytes.size() / pageSize; ++page) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + page * pageSize);
        // Bytes 4 to 7 hold the owner's page number, lowest byte first: 05 01 00 00 is 261. The
        // last byte is widened to unsigned before the shift, since a value of 0x80 or more would
        // not fit an int.
        const std::uint32_t owner = p[4] | (p[5] << 8) | (p[6] << 16) | (static_cast<std::uint32_t>(p[7]) << 24);
        // Counts a data page, type 1, only if its owner is a table definition, type 2. The range
        // check on owner has to come before the lookup, because it protects the index into bytes.
        if (p[0] == 1 && owner > 2 && owner < bytes.size() / pageSize && bytes[owner * pageSize] == 2) {
            byTable[owner].push_back(page);
        }
    }
    auto best = byTable.begin();
    for (auto it = byTable.begin(); it != byTable.end(); ++it) {
        // The map is ordered and the test is strict, so on a tie the lowest definition page wins.
        // The file must hold at least one matching page, as best is dereferenced afterwards.
        if (it->second.size() > best->second.size()) best = it;
    }
    *table = best->first;
    return best->second;
}

TEST(JetFixtures, AFileThatLostRowsOnTheWayIsRefused) {
    JET_REQUIRE_FIXTURES("jet");
    JET_REQUIRE_READER();
    const std::string whole = daotest::ReadFile(jettest::FixtureFile("jet", "compIndexTestV1997.mdb"));
    constexpr std::size_t kPage = 2048;
    std::uint32_t table = 0;
    const std::vector<std::size_t> pages = DataPagesOfBiggestTable(whole, kPage, &table);
    // With three pages or more, pages[1] has intact data pages on both sides, so the damage is
    // neither at the start nor at the end of the table.
    ASSERT_GE(pages.size(), 3u);
    TempDir dir;
    const std::string path = dir.file("damaged.mdb");
    daotest::WriteFile(path, whole);
    // The control: the unchanged copy must import, so that each refusal below is due to the one
    // byte altered.
    EXPECT_EQ(JetCode([&] { ImportJetFile(path, true); }), 0) << "the file as Jet wrote it reads";

    const struct {
        const char* what;
        // An offset from the start of the file: byte 4 of page 7 is 7 * 2048 + 4 = 14340. Bytes 0
        // and 4 of a page are the type and the owner, as DataPagesOfBiggestTable reads them.
        std::size_t at;
        char byte;
    } cases[] = {
        // A mapped page that is no data page: libmdb skips it with a warning.
        {"a data page turned into an index page", pages[1] * kPage, 4},
        {"a data page of another table", pages[1] * kPage + 4, 3},
        // The definition counts one row more than the pages hold.
        {"a row count one too high", table * kPage + 12, static_cast<char>(whole[table * kPage + 12] + 1)},
    };
    for (const auto& c : cases) {
        // Each case starts again from the whole file, so the damage does not add up.
        std::string bytes = whole;
        bytes[c.at] = c.byte;
        daotest::WriteFile(path, bytes);
        EXPECT_EQ(JetCode([&] { ImportJetFile(path, true); }), dao::jet::kUnrecognizedFormat) << c.what;
    }
}

TEST(JetFixtures, AJet3FileWithoutACodePageReadsAsWestern) {
    JET_REQUIRE_FIXTURES("jet");
    JET_REQUIRE_READER();
    std::string bytes = daotest::ReadFile(jettest::FixtureFile("jet", "testIndexCodesV1997.mdb"));
    namespace fmt = dao::jetformat;
    // Code page 0, stored masked.
    bytes[fmt::kCodePageOffset] = static_cast<char>(fmt::kCodePageMask[0]);
    // With an XOR mask a stored zero looks like the mask itself, which is why the mask bytes are
    // copied in unchanged.
    bytes[fmt::kCodePageOffset + 1] = static_cast<char>(fmt::kCodePageMask[1]);
    TempDir dir;
    const std::string path = dir.file("cp0.mdb");
    daotest::WriteFile(path, bytes);
    const auto unset = ImportJetFile(path, true);
    const auto western = ImportJetFile(jettest::FixtureFile("jet", "testIndexCodesV1997.mdb"), true);
    EXPECT_EQ(unset->locale(), dao::kLocaleGeneral);
    // The test above finds U+00C0 in this fixture, so a different code page would change the text
    // and make the dumps differ.
    EXPECT_EQ(Dump(*unset), Dump(*western));
}

TEST(JetFixtures, TheEngineOpensAJetFileReadOnlyAndCopiesIt) {
    JET_REQUIRE_FIXTURES("jet");
    JET_REQUIRE_READER();
    const std::string jet = jettest::FixtureFile("jet", "testV1997.mdb");
    struct stat before {};
    ASSERT_EQ(::stat(jet.c_str(), &before), 0);
    // Content and times are taken before the engine first touches the file, to be compared at the
    // very end.
    const std::string bytes = daotest::ReadFile(jet);

    {
        CDaoDatabase db;
        db.Open(jet.c_str(), false, true);
        EXPECT_TRUE(db.IsReadOnly());
        EXPECT_EQ(db.GetVersion(), dao::kVersion30);
        CDaoRecordset rs(&db);
        rs.Open(dao::kOpenSnapshot, "SELECT * FROM [Table1] WHERE [E] = 333333333", dao::kReadOnly);
        // Asserted because the field reads below need a current row.
        ASSERT_FALSE(rs.IsEOF());
        EXPECT_EQ(rs.GetFieldValue(0).strVal, "abcdefg");
        EXPECT_EQ(rs.GetFieldValue(2).vt, VT_I2);  // Byte as Integer
        EXPECT_EQ(rs.GetFieldValue(2).iVal, 2);
        EXPECT_EQ(rs.GetFieldValue(8).vt, VT_BOOL);
        // In a VARIANT true is -1, with all bits set, and not 1.
        EXPECT_EQ(rs.GetFieldValue(8).boolVal, -1);
        EXPECT_EQ(rs.GetFieldValue(7).strVal, "3.5000");  // Currency, as text
        rs.Close();
        db.Close();
    }
    {
        CDaoDatabase db;
        db.OpenForInspection(jet.c_str());
        // The table has no rows, so this shows only that an inspected file can be queried.
        EXPECT_EQ(daotest::CpuIds(db, "SELECT * FROM [Table3]", dao::kOpenDynaset).size(), 0u);
        // Nothing can change it.
        CDaoRecordset rs(&db);
        rs.Open(dao::kOpenDynaset, "SELECT * FROM [Table3]", 0);
        // The recordset opens as an updatable kind without complaint; the refusal comes with the
        // first attempt to add a row.
        EXPECT_EQ(JetCode([&] { rs.AddNew(); }), dao::jet::kReadOnly);
    }
    // Asking for write access is an error and is not quietly turned into a read-only open.
    EXPECT_EQ(JetCode([&] {
                  CDaoDatabase db;
                  db.Open(jet.c_str(), false, false);
              }),
              dao::jet::kReadOnly);

    TempDir dir;
    const std::string copy = dir.file("copy.mdb");
    CDaoWorkspace::CompactDatabase(jet.c_str(), copy.c_str(), dao::kLocaleGeneral);
    // The target exists as a database of its own before the replacement, so the checks on it below
    // can show that old content is gone.
    daotest::CreateSample(dir.file("target.mdb"), 2);
    CDaoWorkspace::ReplaceDatabase(jettest::FixtureFile("jet", "test2V2000.mdb").c_str(),
                                   dir.file("target.mdb").c_str(), dao::kLocaleGeneral);
    for (const char* name : {"copy.mdb", "target.mdb"}) {
        // The copies are databases of ours, writable.
        CDaoDatabase db;
        db.Open(dir.file(name).c_str(), false, false);
        EXPECT_FALSE(db.IsReadOnly()) << name;
        EXPECT_EQ(db.GetConnectLocale(), dao::kLocaleGeneral) << name;
        // The copies keep the .mdb ending, so the check goes by what is in the file and not by its
        // name.
        EXPECT_FALSE(dao::jetfile::IsJetFile(dir.file(name))) << name;
    }
    {
        daotest::RawDb raw(dir.file("target.mdb"));
        EXPECT_EQ(raw.Scalar("SELECT count(*) FROM \"MSP_PROJECTS\""), "1");
        EXPECT_EQ(raw.Scalar("SELECT count(*) FROM sqlite_schema WHERE name = 'Unit'"), "0");
        EXPECT_EQ(raw.Scalar("SELECT \"Value\" FROM \"_VarnelDaoProperties\" WHERE \"Name\" = 'Version'"), "64");
    }

    // The Jet file was only read.
    struct stat after {};
    ASSERT_EQ(::stat(jet.c_str(), &after), 0);
    EXPECT_EQ(daotest::ReadFile(jet), bytes);
    // The times are compared to the nanosecond as well, because writing back the same bytes would
    // pass the content check.
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST(JetFixtures, WithoutAReaderEveryJetFileIsRefused) {
    JET_REQUIRE_FIXTURES("jet");
    // The counterpart of JET_REQUIRE_READER: this test runs just where the tests that need a
    // reader do not.
    if (dao::jetfile::ReaderAvailable()) GTEST_SKIP() << "the engine has a Jet reader (libmdb)";
    // Uses an undamaged file, so the refusal can only be due to the lack of a reader.
    ExpectRefusedQuickly("import", [] { ImportJetFile(jettest::FixtureFile("jet", "testV1997.mdb"), true); });
}

}  // namespace
