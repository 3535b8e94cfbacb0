// Jet 3.0 copies: what the engine writes reads back byte for byte, through
// our reader and through two readers others wrote (mdbtools and the npm
// package mdb-reader), has the system tables of a Jet-made file, and what
// Jet 3.0 cannot hold is refused without leaving anything.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include <VarnelDao/CDaoWorkspace.h>
#include <VarnelDao/JetError.h>

#include "CodePage.h"
#include "ColumnTypes.h"
#include "Connection.h"
#include "JetTestSupport.h"
#include "Statement.h"
#include "jet/JetImport.h"

namespace {

using daotest::JetCode;
using nlohmann::json;

// A column of the source: its declared type as the engine makes it.
struct TableCase {
    std::string table;
    // Create inserts without a column list, so each row needs exactly one literal per column, in
    // this order. The reader tests index rows and columns side by side and rely on the same
    // pairing.
    std::vector<dao::sql::ColumnInfo> columns;
    // Values as SQL literals (text in UTF-8), "NULL" for Null.
    std::vector<std::vector<std::string>> rows;
};

// Wraps UTF-8 text in single quotes and doubles each quote inside it, so it's becomes 'it''s'.
// ExpectValue undoes exactly this form, so the two have to change together.
std::string Literal(const std::string& utf8) {
    std::string out = "'";
    for (char c : utf8) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// Code page 1252 characters from `first` to `last`, but the undefined ones.
std::string Western(int first, int last) {
    std::string cp1252;
    // 0x7F is left out along with the undefined bytes. Western(0x20, 0xBF) therefore walks 160
    // bytes, drops six and yields 154 characters, which fits a text column of 255. The counter is
    // an int, so a last value of 0xFF still ends the loop.
    for (int b = first; b <= last; ++b) {
        if (b != 0x7F && b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D) cp1252 += static_cast<char>(b);
    }
    return dao::codepage::Cp1252ToUtf8(cp1252);
}

// The count is in repetitions, not bytes. A two-byte UTF-8 letter repeated 255 times makes 510
// bytes here, but 255 bytes in code page 1252, which just fills a column of size 255.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The tables every reader is shown: each type at its extremes and Null,
// Boolean both ways, code page 1252 letters, texts at full width and empty,
// an empty table, thousands of rows, and a table spread over more pages
// than a usage map row reaches.
std::vector<TableCase> Cases() {
    using dao::sql::ColumnInfo;
    std::vector<TableCase> tables;
    // The one-character column gets \xC3\xBF, which is byte 0xFF in code page 1252, and the euro
    // sign, which takes three bytes in UTF-8 but one in the code page. Both fit only if width is
    // counted after conversion. The third row has Null everywhere except in the Boolean, because a
    // Null Boolean is refused by the copy.
    tables.push_back({"Values",
                      {{"Flag", dao::kTypeBoolean, 1},
                       {"Small", dao::kTypeInteger, 2},
                       {"Big", dao::kTypeLong, 4},
                       {"Name", dao::kTypeText, 255},
                       {"Letter", dao::kTypeText, 1}},
                      {{"1", "-32768", "-2147483648", Literal(Western(0x20, 0xBF)), Literal("\xC3\xBF")},
                       {"0", "32767", "2147483647", Literal(Repeat("\xC3\xA9", 255)), Literal("a")},
                       {"0", "NULL", "NULL", "NULL", "NULL"},
                       {"1", "0", "0", Literal(Western(0xC0, 0xFF)), Literal("")},
                       {"1", "-1", "-1", Literal("it's \"quoted\""), Literal("\xE2\x82\xAC")}}});
    tables.push_back({"Empty Table", {{"A", dao::kTypeLong, 4}, {"B", dao::kTypeText, 10}}, {}});
    TableCase many{
        "Many", {{"ID", dao::kTypeLong, 4}, {"Label", dao::kTypeText, 40}, {"On", dao::kTypeBoolean, 1}}, {}};
    // The ids run from -10000000 to 13749081 (2999 * 7919 - 10000000), so they cross zero and stay
    // within 32 bits. Every third row has its Boolean set, beginning with the first.
    for (int i = 0; i < 3000; ++i) {
        many.rows.push_back(
            {std::to_string(i * 7919 - 10000000), Literal("row " + std::to_string(i)), i % 3 == 0 ? "1" : "0"});
    }
    tables.push_back(many);
    TableCase wide{"Wide", {{"ID", dao::kTypeLong, 4}}, {}};
    for (int c = 1; c <= 7; ++c) wide.columns.push_back({"T" + std::to_string(c), dao::kTypeText, 255});
    // Seven texts of 255 bytes make 1785 bytes a row, so a 2048-byte page has room for one row but
    // not two. 1100 rows thus force at least 1100 data pages, the figure ReadsBackByteForByte
    // counts on. Column T1 is filled with 'b' and T7 with 'h', so mixed-up columns show at once.
    for (int i = 0; i < 1100; ++i) {
        std::vector<std::string> row{std::to_string(i)};
        for (int c = 1; c <= 7; ++c) row.push_back(Literal(Repeat(std::string(1, static_cast<char>('a' + c)), 255)));
        wide.rows.push_back(row);
    }
    tables.push_back(wide);
    return tables;
}

// Builds the source database in the engine's own SQLite format, which Dump can open directly; the
// Jet file is made from it later by CompactDatabase.
void Create(const std::string& path, const std::vector<TableCase>& tables, const char* locale = dao::kLocaleGeneral) {
    auto db = dao::Connection::CreateNew(path, locale, dao::kVersion30);
    // One transaction spans all tables, since committing each of the thousands of inserts
    // separately would make every fixture set-up slow.
    db->Exec("BEGIN");
    for (const TableCase& s : tables) {
        db->Exec(dao::schema::CreateTableSql({s.table, s.columns}).c_str());
        for (const auto& row : s.rows) {
            // The values are joined into the statement as they stand, so text must already have
            // gone through Literal, while numbers and NULL go in bare.
            std::string sql = "INSERT INTO " + dao::schema::QuoteName(s.table) + " VALUES (";
            for (std::size_t i = 0; i < row.size(); ++i) sql += (i > 0 ? ", " : "") + row[i];
            db->Exec((sql + ")").c_str());
        }
    }
    db->Exec("COMMIT");
}

// Every table's declared columns and every row, as SQLite quotes them.
std::string Dump(const std::string& path) {
    // Reduces a database to one string, so that two files can be compared with a single EXPECT_EQ
    // and a mismatch shows the differing lines. Tables are sorted by name, which keeps the order
    // of their creation out of the comparison.
    daotest::RawDb raw(path);
    std::string out;
    // In LIKE a bare underscore matches any one character, so without the escape the pattern would
    // exclude every table. Escaped, it drops only names that begin with an underscore, such as
    // _VarnelDaoProperties.
    for (const std::string& table : raw.Column("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT "
                                               "LIKE '\\_%' ESCAPE '\\' ORDER BY name")) {
        out += table + ":";
        const auto names = raw.Column("SELECT name FROM pragma_table_info(" + Literal(table) + ")");
        for (const std::string& type : raw.Column("SELECT type FROM pragma_table_info(" + Literal(table) + ")")) {
            out += " " + type;
        }
        std::string select = "SELECT ";
        // For columns A and B this builds SELECT quote(A) || '|' || quote(B). quote() turns Null
        // into the word NULL and empty text into '', which keeps the two apart; without it a
        // single Null would make the whole concatenated row Null.
        for (std::size_t i = 0; i < names.size(); ++i) {
            select += (i > 0 ? " || '|' || " : "") + std::string("quote(") + dao::schema::QuoteName(names[i]) + ")";
        }
        for (const std::string& row :
             raw.Column(select + " FROM " + dao::schema::QuoteName(table) + " ORDER BY rowid")) {
            out += "\n" + row;
        }
        out += "\n";
    }
    return out;
}

// Directory iteration has no fixed order, so the names go into a set and two listings can be
// compared directly.
std::set<std::string> FilesIn(const std::string& dir) {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

class JetCopy : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so every test gets its own source and its own Jet
    // copy. Cases() is deterministic, and the tests call it again to get the expected values
    // instead of keeping them here.
    void SetUp() override {
        Create(m_source, Cases());
        CDaoWorkspace::CompactDatabase(m_source.c_str(), m_jet.c_str(), dao::kLocaleGeneral, dao::kVersion30);
    }
    // Has to be declared before the two paths, because members are initialised in declaration
    // order and both paths are built from it.
    TempDir m_dir;
    std::string m_source = m_dir.file("source.mdb");
    std::string m_jet = m_dir.file("copy.mdb");
};

TEST_F(JetCopy, ReadsBackByteForByte) {
    EXPECT_TRUE(dao::jetfile::IsJetFile(m_jet));
    const std::string bytes = daotest::ReadFile(m_jet);
    EXPECT_EQ(bytes.size() % 2048, 0u);
    // The wide table alone needs 1100 pages; the other tables and the definitions push the total
    // above that, hence a strict comparison.
    EXPECT_GT(bytes.size() / 2048, 1100u) << "the wide table spans more pages than a map row reaches";
    std::size_t bitmapPages = 0;
    // The first byte of a Jet page gives its type, and 5 marks a page of usage bits. With one bit
    // for each page, 2048 bytes cover roughly sixteen thousand pages, so a file of this size needs
    // a single bitmap page. Small tables keep their map in a row and add none.
    for (std::size_t at = 0; at < bytes.size(); at += 2048) bitmapPages += bytes[at] == 5 ? 1 : 0;
    EXPECT_EQ(bitmapPages, 1u) << "its usage map is a list of bitmap pages";
    // The checks above look only at raw bytes and run in every build; what follows has to read the
    // Jet file back and needs the reader.
    if (!dao::jetfile::ReaderAvailable()) GTEST_SKIP() << "engine built without libmdb";
    // Every code page 1252 byte, the undefined ones too, survives as well.
    std::string all;
    // Starts at 1 because the statement is passed on as a C string, which a zero byte would cut
    // short. The remaining 255 values fill the column exactly.
    for (int b = 1; b < 0x100; ++b) all += static_cast<char>(b);
    const std::string raw = m_dir.file("raw.mdb");
    Create(raw, {{"Raw", {{"T", dao::kTypeText, 255}}, {{Literal(dao::codepage::Cp1252ToUtf8(all))}}}});
    const std::string rawJet = m_dir.file("raw-copy.mdb");
    CDaoWorkspace::CompactDatabase(raw.c_str(), rawJet.c_str(), dao::kLocaleGeneral, dao::kVersion30);

    for (const auto& [source, jet] : {std::pair(m_source, m_jet), std::pair(raw, rawJet)}) {
        const std::string back = jet + ".back";
        // Version 0 brings the Jet file back into the engine's own format, where Dump can read it.
        // Comparing that dump with the source's covers writer and reader in one round trip.
        CDaoWorkspace::CompactDatabase(jet.c_str(), back.c_str(), dao::kLocaleGeneral, 0);
        EXPECT_EQ(Dump(back), Dump(source)) << jet;
        auto db = dao::Connection::OpenExisting(back, true);
        EXPECT_EQ(db->locale(), dao::kLocaleGeneral);
        // The way back was asked for with version 0, so the 3.0 found here has to come from the
        // Jet file itself.
        EXPECT_EQ(db->version(), dao::kVersion30);
    }
}

// mdbtools' and mdb-reader's names of our types.
std::string MdbtoolsType(const dao::sql::ColumnInfo& c) {
    // Knows just the types used in Cases(). Anything else would be taken for text, so a new column
    // type there needs a case here and in the type names of the mdb-reader test.
    switch (c.jetType) {
        case dao::kTypeBoolean:
            return "Boolean";
        case dao::kTypeInteger:
            return "Integer";
        case dao::kTypeLong:
            return "Long Integer";
        default:
            return "Text (" + std::to_string(c.size) + ")";
    }
}

// Checks `value` (as a reader shows it) against the stored literal.
void ExpectValue(const json& value, const std::string& literal, const dao::sql::ColumnInfo& c,
                 const std::string& where) {
    if (c.jetType == dao::kTypeBoolean) {
        // Readers differ in how they show a Boolean, so both true and a nonzero number count as
        // set.
        const bool on = value.is_boolean() ? value.get<bool>() : value.is_number() && value.get<int>() != 0;
        EXPECT_EQ(on, literal == "1") << where;
    } else if (literal == "NULL") {
        EXPECT_TRUE(value.is_null()) << where << ": " << value.dump();
    } else if (c.jetType == dao::kTypeText) {
        // The type is asserted first because get<std::string>() throws on any other kind of JSON
        // value. A failed ASSERT leaves only this helper, and the caller goes on with the next
        // value.
        ASSERT_TRUE(value.is_string()) << where << ": " << value.dump();
        std::string text;
        // Reverses Literal: the outer quotes are skipped by the loop bounds, and after each inner
        // quote its twin is stepped over. 'it''s' comes out as it's.
        for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
            text += literal[i];
            if (literal[i] == '\'') ++i;
        }
        EXPECT_EQ(value.get<std::string>(), text) << where;
    } else {
        ASSERT_TRUE(value.is_number_integer()) << where << ": " << value.dump();
        EXPECT_EQ(value.get<std::int64_t>(), std::stoll(literal)) << where;
    }
}

TEST_F(JetCopy, MdbtoolsReadEveryTableColumnAndValue) {
    if (!jettest::HaveCommand("mdb-json")) GTEST_SKIP() << "mdbtools not installed";
    // When the command fails, value_or supplies an empty string, so the failure appears as a
    // mismatch and not as an exception.
    EXPECT_EQ(jettest::Output("mdb-ver " + jettest::Quoted(m_jet)).value_or(""), "JET3\n");
    const std::string schema = jettest::Output("mdb-schema " + jettest::Quoted(m_jet)).value_or("");
    for (const TableCase& s : Cases()) {
        // Follows the exact layout mdb-schema prints, tabs and the space after each comma
        // included. The last column has no comma, so finding the whole block also proves that no
        // further column follows.
        std::string expected = "CREATE TABLE [" + s.table + "]\n (\n";
        for (std::size_t i = 0; i < s.columns.size(); ++i) {
            const auto& c = s.columns[i];
            expected += "\t[" + c.name + "]\t\t\t" + MdbtoolsType(c) +
                        (c.jetType == dao::kTypeBoolean ? " NOT NULL" : "") +
                        (i + 1 < s.columns.size() ? ", \n" : "\n");
        }
        EXPECT_NE(schema.find(expected + ");"), std::string::npos) << expected << "\nin\n" << schema;

        const auto out = jettest::Output("mdb-json " + jettest::Quoted(m_jet) + " " + jettest::Quoted(s.table));
        ASSERT_TRUE(out) << s.table;
        std::istringstream lines(*out);
        std::string line;
        std::size_t r = 0;
        for (; std::getline(lines, line); ++r) {
            // Guards the index into s.rows when the reader returns too many rows; the count after
            // the loop catches too few.
            ASSERT_LT(r, s.rows.size()) << s.table;
            const json row = json::parse(line);
            for (std::size_t i = 0; i < s.columns.size(); ++i) {
                const auto& name = s.columns[i].name;
                // mdb-json leaves out Null, and also empty text (libmdb's
                // column binding cannot tell the two apart).
                const json absent = s.rows[r][i] == "''" ? json("") : json(nullptr);
                // A missing key stands for empty text only where the literal is ''. Elsewhere it
                // becomes null, so a number or a non-empty text that the reader lost fails its
                // type check.
                ExpectValue(row.contains(name) ? row[name] : absent, s.rows[r][i], s.columns[i],
                            s.table + " row " + std::to_string(r) + " " + name);
            }
        }
        EXPECT_EQ(r, s.rows.size()) << s.table;
    }
}

// Installs mdb-reader with npm into the test's build folder once; the
// folder, or empty with `why` set when it cannot be had.
std::string MdbReader(std::string& why) {
    std::string dir = VARNEL_TEST_NPM_DIR;
    if (!jettest::HaveCommand("node") || !jettest::HaveCommand("npm")) {
        why = "node or npm is not installed";
        return {};
    }
    // An existing package.json means an earlier run installed the package, so later runs need
    // neither npm's registry nor the wait.
    if (!std::filesystem::exists(dir + "/node_modules/mdb-reader/package.json")) {
        std::filesystem::create_directories(dir);
        // npm's own output is discarded and done is echoed only when it exits with success, so the
        // text returned tells success from failure. The timeout of 300 seconds keeps a dead
        // connection from hanging the test run.
        const auto done = jettest::Output("timeout 300 npm install --no-audit --no-fund --prefix " +
                                          jettest::Quoted(dir) + " mdb-reader >/dev/null && echo done");
        if (done.value_or("") != "done\n") {
            why = "npm could not install mdb-reader (no registry?)";
            return {};
        }
    }
    // Written on every call, so a changed script takes effect even where the package is already
    // installed. It has to lie in this folder for node to find mdb-reader in node_modules beside
    // it, and the mjs ending lets it use import.
    daotest::WriteFile(dir + "/read.mjs", R"(import MDBReader from "mdb-reader";
import { readFileSync } from "fs";
const reader = new MDBReader(readFileSync(process.argv[2]));
const out = {};
for (const name of reader.getTableNames()) {
  const t = reader.getTable(name);
  out[name] = { columns: t.getColumns().map(c => [c.name, c.type, c.size]), rows: t.getData() };
}
console.log(JSON.stringify(out));
)");
    return dir;
}

TEST_F(JetCopy, MdbReaderReadsEveryTableColumnAndValue) {
    std::string why;
    const std::string dir = MdbReader(why);
    if (dir.empty()) GTEST_SKIP() << why;
    const auto out = jettest::Output("node " + jettest::Quoted(dir + "/read.mjs") + " " + jettest::Quoted(m_jet));
    ASSERT_TRUE(out);
    const json file = json::parse(*out);
    // Equal counts, together with the lookup of each table by name below, show that the reader
    // lists no table beyond the expected ones.
    EXPECT_EQ(file.size(), Cases().size());
    for (const TableCase& s : Cases()) {
        // The file is a const json, whose operator[] must not be given a missing key, so presence
        // is asserted before the lookup.
        ASSERT_TRUE(file.contains(s.table)) << s.table;
        const json& table = file[s.table];
        ASSERT_EQ(table["columns"].size(), s.columns.size()) << s.table;
        for (std::size_t i = 0; i < s.columns.size(); ++i) {
            const auto& c = s.columns[i];
            const json& theirs = table["columns"][i];
            EXPECT_EQ(theirs[0], c.name);
            const char* type = c.jetType == dao::kTypeBoolean   ? "boolean"
                               : c.jetType == dao::kTypeInteger ? "integer"
                               : c.jetType == dao::kTypeLong    ? "long"
                                                                : "text";
            EXPECT_EQ(theirs[1], type) << s.table << "." << c.name;
            // The declared width is compared for text only, where it is the column's own choice
            // and not fixed by the type.
            if (c.jetType == dao::kTypeText) {
                EXPECT_EQ(theirs[2], c.size) << s.table << "." << c.name;
            }
        }
        ASSERT_EQ(table["rows"].size(), s.rows.size()) << s.table;
        for (std::size_t r = 0; r < s.rows.size(); ++r) {
            for (std::size_t i = 0; i < s.columns.size(); ++i) {
                ExpectValue(table["rows"][r][s.columns[i].name], s.rows[r][i], s.columns[i],
                            s.table + " row " + std::to_string(r));
            }
        }
    }
}

// The column blocks of the table definition on `page`: name, type, size,
// flags, sort order and code page.
std::vector<std::string> DefinitionColumns(const std::string& file, std::uint32_t page) {
    // Read as unsigned char, since bytes above 0x7F would otherwise become negative and spoil the
    // sums in u16, which puts the low byte first.
    const auto* p = reinterpret_cast<const unsigned char*>(file.data() + std::size_t{page} * 2048);
    const auto u16 = [p](std::size_t at) { return p[at] | (p[at + 1] << 8); };
    const int columns = u16(25);
    const std::uint32_t realIndexes = p[31] | (p[32] << 8);
    // The layout is a 43-byte header, 8 bytes for each real index, 18 bytes for each column, then
    // the names. With one index and two columns the blocks start at 51 and the names at 87.
    std::size_t block = 43 + 8 * realIndexes;
    std::size_t name = block + std::size_t{18} * columns;
    std::vector<std::string> out;
    for (int i = 0; i < columns; ++i, block += 18) {
        // A name is one length byte followed by its characters, so name and block advance
        // separately: the names by their own lengths, the blocks by a fixed 18 bytes.
        const std::string n(reinterpret_cast<const char*>(p + name + 1), p[name]);
        name += 1 + p[name];
        out.push_back(n + " type " + std::to_string(p[block]) + " size " + std::to_string(u16(block + 16)) + " flags " +
                      std::to_string(p[block + 13]) + " sort " + std::to_string(u16(block + 9)) + " cp " +
                      std::to_string(u16(block + 11)));
    }
    return out;
}

TEST_F(JetCopy, HasTheSystemTablesOfAJetMadeFile) {
    JET_REQUIRE_FIXTURES("jet");
    if (!jettest::HaveCommand("mdb-json")) GTEST_SKIP() << "mdbtools not installed";
    // The engine's own objects (flag 0x80000000) of the catalogue: the same
    // ids, names, types, parents and owners as in a file Jet made.
    const auto engineObjects = [](const std::string& file) {
        // Collected in a set, so the order of the catalogue's rows does not matter, only their
        // contents.
        std::set<std::string> out;
        std::istringstream lines(jettest::Output("mdb-json " + jettest::Quoted(file) + " MSysObjects").value_or(""));
        for (std::string line; std::getline(lines, line);) {
            const json row = json::parse(line);
            // Flags is shown as a signed 32-bit number, in which 0x80000000 reads as -2147483648.
            // The comparison is exact, so user tables and objects carrying further flag bits are
            // passed over.
            if (row["Flags"].get<std::int64_t>() != std::numeric_limits<std::int32_t>::min()) continue;
            out.insert(row["Name"].get<std::string>() + " id " + std::to_string(row["Id"].get<std::int64_t>()) +
                       " parent " + std::to_string(row["ParentId"].get<std::int64_t>()) + " type " +
                       std::to_string(row["Type"].get<int>()) + " owner " + row["Owner"].dump());
        }
        return out;
    };
    for (const char* name : {"testV1997.mdb", "delTestV1997.mdb"}) {
        const std::string jetMade = jettest::FixtureFile("jet", name);
        EXPECT_EQ(engineObjects(m_jet), engineObjects(jetMade)) << name;
        // MSysObjects, MSysACEs, MSysQueries, MSysRelationships: the same
        // columns on the same pages.
        const std::string ours = daotest::ReadFile(m_jet);
        const std::string theirs = daotest::ReadFile(jetMade);
        // The definitions are compared page by page, so a system table placed on another page
        // fails just as one with different columns does.
        for (std::uint32_t page = 2; page <= 5; ++page) {
            EXPECT_EQ(DefinitionColumns(ours, page), DefinitionColumns(theirs, page)) << name << " page " << page;
        }
    }
}

TEST(JetCopyRefusal, WhatJet3CannotHoldIsRefusedAndNothingIsLeft) {
    using dao::sql::ColumnInfo;
    const ColumnInfo text{"T", dao::kTypeText, 255};
    // Each source is valid in the engine's own format, so Create succeeds and the refusal comes
    // from the copy. Nine full texts make 2295 bytes, more than a 2048-byte page. The 120 columns
    // need 2160 bytes for their 18-byte blocks alone, before any name is stored.
    const struct {
        const char* what;
        TableCase table;
        const char* locale;
        std::int32_t code;
    } cases[] = {
        {"text outside code page 1252",
         {"A", {text}, {{Literal("\xD0\x96")}}},
         dao::kLocaleGeneral,
         dao::jet::kNotSupported},
        {"a name outside code page 1252", {"\xD0\x96", {text}, {}}, dao::kLocaleGeneral, dao::jet::kNotSupported},
        {"a column of another Jet type",
         {"A", {{"D", dao::kTypeDouble, 0}}, {}},
         dao::kLocaleGeneral,
         dao::jet::kNotSupported},
        {"a Null Boolean",
         {"A", {{"B", dao::kTypeBoolean, 1}}, {{"NULL"}}},
         dao::kLocaleGeneral,
         dao::jet::kTypeMismatch},
        {"a row longer than a page",
         {"A", std::vector<ColumnInfo>(9, text), {std::vector<std::string>(9, Literal(std::string(255, 'x')))}},
         dao::kLocaleGeneral,
         dao::jet::kRecordTooLarge},
        {"a definition longer than a page",
         {"A", std::vector<ColumnInfo>(120, ColumnInfo{std::string(40, 'c'), dao::kTypeLong, 4}), {}},
         dao::kLocaleGeneral,
         dao::jet::kRecordTooLarge},
        {"another sort order", {"A", {text}, {}}, ";LANGID=0x0407;CP=1252;COUNTRY=0", dao::jet::kInvalidArgument},
        {"a table name longer than 64 characters",
         {std::string(65, 'n'), {text}, {}},
         dao::kLocaleGeneral,
         dao::jet::kNotSupported},
        {"a field name with a leading space",
         {"A", {{" T", dao::kTypeText, 255}}, {}},
         dao::kLocaleGeneral,
         dao::jet::kNotSupported},
        {"a table name with a period", {"A.B", {text}, {}}, dao::kLocaleGeneral, dao::jet::kNotSupported},
        {"a table name with an exclamation mark", {"A!", {text}, {}}, dao::kLocaleGeneral, dao::jet::kNotSupported},
        {"a field name with a grave accent",
         {"A", {{"T`", dao::kTypeText, 255}}, {}},
         dao::kLocaleGeneral,
         dao::jet::kNotSupported},
        {"a field name with brackets",
         {"A", {{"T[x]", dao::kTypeText, 255}}, {}},
         dao::kLocaleGeneral,
         dao::jet::kNotSupported},
        {"a table name with a control character", {"A\tB", {text}, {}}, dao::kLocaleGeneral, dao::jet::kNotSupported},
    };
    for (const auto& c : cases) {
        TempDir dir;
        TableCase table = c.table;
        // Cases built from repeated columns need distinct names, so the index is appended: nine
        // columns T become T0 to T8. Added at the end, it leaves a leading space, accent or
        // bracket in place, so the name is still refused for the reason given.
        for (std::size_t i = 0; i < table.columns.size(); ++i) table.columns[i].name += std::to_string(i);
        Create(dir.file("source.mdb"), {table});
        // The target of the replacement exists beforehand with recognisable contents, so a refusal
        // that had already truncated or removed it would show.
        daotest::WriteFile(dir.file("there.mdb"), "keep me");
        const std::set<std::string> before = FilesIn(dir.path());
        EXPECT_EQ(JetCode([&] {
                      CDaoWorkspace::CompactDatabase(dir.file("source.mdb").c_str(), dir.file("copy.mdb").c_str(),
                                                     c.locale, dao::kVersion30);
                  }),
                  c.code)
            << c.what;
        EXPECT_EQ(JetCode([&] {
                      CDaoWorkspace::ReplaceDatabase(dir.file("source.mdb").c_str(), dir.file("there.mdb").c_str(),
                                                     c.locale, dao::kVersion30);
                  }),
                  c.code)
            << c.what;
        // Covers both calls at once: neither the copy nor a temporary file may remain beside the
        // two files that were there before.
        EXPECT_EQ(FilesIn(dir.path()), before) << c.what;
        EXPECT_TRUE(daotest::ReadFile(dir.file("there.mdb")) == "keep me") << c.what;
    }
}

// A name at Jet's limit is written; the refusal of one past it names it.
TEST(JetCopyRefusal, NamesAtJetsLimitAreWrittenAndTheFirstOffenderIsNamed) {
    const dao::sql::ColumnInfo text{"T", dao::kTypeText, 255};
    TempDir dir;
    // The 64-character counterpart of the 65-character name refused above; together they pin the
    // limit from both sides.
    Create(dir.file("limit.mdb"), {{std::string(64, 'n'), {text}, {}}});
    CDaoWorkspace::CompactDatabase(dir.file("limit.mdb").c_str(), dir.file("limit-copy.mdb").c_str(),
                                   dao::kLocaleGeneral, dao::kVersion30);
    EXPECT_TRUE(std::filesystem::exists(dir.file("limit-copy.mdb")));

    // A valid table comes first, so the refusal cannot rest on the first table alone. Bad!
    // precedes Worse. both in creation order and by name, which makes it the one the message must
    // quote.
    Create(dir.file("over.mdb"), {{"Good", {text}, {}}, {"Bad!", {text}, {}}, {"Worse.", {text}, {}}});
    try {
        CDaoWorkspace::CompactDatabase(dir.file("over.mdb").c_str(), dir.file("over-copy.mdb").c_str(),
                                       dao::kLocaleGeneral, dao::kVersion30);
        ADD_FAILURE() << "a name Jet refuses was written";
    } catch (CDaoException& e) {
        EXPECT_EQ(e.m_pErrorInfo->m_lErrorCode, dao::jet::kNotSupported);
        EXPECT_NE(e.m_pErrorInfo->m_strDescription.find("'Bad!'"), std::string::npos)
            << e.m_pErrorInfo->m_strDescription;
        // Comes after the last use of m_pErrorInfo, as Delete gives up the exception object.
        e.Delete();
    }
    // Even the valid table ahead of the offender leads to no partial file.
    EXPECT_FALSE(std::filesystem::exists(dir.file("over-copy.mdb")));
}

}  // namespace
