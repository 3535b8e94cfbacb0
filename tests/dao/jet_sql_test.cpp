// Translation of Jet SQL text into SQLite SQL with bound parameters.
#include "sql/JetSql.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "VarnelDao/CDaoException.h"
#include "VarnelDao/JetError.h"

namespace {

using dao::sql::ColumnInfo;
using dao::sql::Parameter;
using dao::sql::TableInfo;
using dao::sql::Translate;
using dao::sql::Translation;

// These match DAO's dbBoolean, dbInteger, dbLong and dbText. Here they pick the declared SQLite
// type in the Sqlite fixture, and the translator receives them through the resolver, where the
// type decides how a literal is bound.
constexpr std::int16_t kBoolean = 1;
constexpr std::int16_t kInteger = 3;
constexpr std::int16_t kLong = 4;
constexpr std::int16_t kText = 10;

// The fixture schema, built once on first call and kept until the program ends. Resolve hands out
// pointers into this vector and Translation keeps one in its table member, so the vector must not
// change after it is built. Unit must stay the first entry, because
// ResolvesNamesToTheirCreatedSpelling compares against data(). Column order matters too: the
// expected SELECT lists spell the columns out in this order.
const std::vector<TableInfo>& Tables() {
    static const std::vector<TableInfo> tables = {
        {"Unit",
         {{"UNIT ID", kLong, 4},
          {"CPU ID", kLong, 4},
          {"Link Type", kLong, 4},
          {"Station Number", kLong, 4},
          {"Head IO Number", kLong, 4}}},
        {"Station",
         {{"CPU ID", kLong, 4},
          {"Valid", kBoolean, 1},
          {"Cpu Series", kInteger, 2},
          {"Cpu Type Name", kText, 20},
          {"Relay UNIT ID", kLong, 4},
          {"Cnct Station Number", kLong, 4}}},
        {"Host", {{"CPU ID", kLong, 4}}},
        {"ID Master", {{"CPU ID", kLong, 4}, {"UNIT ID", kLong, 4}, {"DRIVE ID", kLong, 4}}},
        // Names that need care when quoted or that shadow the row key.
        {"Odd", {{"RowID", kLong, 4}, {"Say \"Hi\"", kText, 10}}},
        {"Shadowed", {{"rowid", kLong, 4}, {"_ROWID_", kLong, 4}, {"Oid", kLong, 4}}},
    };
    return tables;
}

// Compares names without regard to case. The length check comes first, so b[i] is in range for
// each i below a.size(); "Unit" and "Units" differ before a character is read.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // std::tolower is undefined for negative values other than EOF, and a plain char holding a
        // byte such as 0xE9 may be negative, hence the casts to unsigned char.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The resolver passed to Translate. It returns a pointer into the static schema, so the result
// outlives the translation, or null for an unknown name, which the Names cases expect to surface
// as kTableNotFound.
const TableInfo* Resolve(std::string_view name) {
    for (const TableInfo& t : Tables()) {
        if (SameName(t.name, name)) return &t;
    }
    return nullptr;
}

Translation TranslateJet(std::string_view sql) {
    return Translate(sql, Resolve);
}

// The Jet error number of the refusal, or 0 when the text translates.
std::int32_t ErrorOf(std::string_view sql) {
    // Just CDaoException is turned into a code. An exception of another type leaves this function
    // and fails the running test, which is how DamagedStatementsAreRefusedCleanly notices an
    // unexpected kind of failure.
    try {
        TranslateJet(sql);
        return 0;
    } catch (const CDaoException& e) {
        return e.m_pErrorInfo->m_lErrorCode;
    }
}

Parameter Int(std::int64_t v) {
    Parameter p;
    p.kind = Parameter::Kind::Integer;
    p.integer = v;
    return p;
}
Parameter Str(std::string v) {
    Parameter p;
    p.kind = Parameter::Kind::Text;
    p.text = std::move(v);
    return p;
}
// Sets nothing, so an expected null rests on the default member values of Parameter. If the
// default kind changed, the Null cases in the Grammar suite would stop matching.
Parameter Nul() {
    return Parameter{};
}

// Renders parameters for failure messages, for example "7 'a' Null ". Each item ends in a space,
// which also parts the last one from the word "want" in the Translates message.
std::string Describe(const std::vector<Parameter>& ps) {
    std::string s;
    for (const Parameter& p : ps) {
        switch (p.kind) {
            case Parameter::Kind::Null:
                s += "Null ";
                break;
            case Parameter::Kind::Integer:
                s += std::to_string(p.integer) + " ";
                break;
            case Parameter::Kind::Text:
                s += "'" + p.text + "' ";
                break;
        }
    }
    return s;
}

// Compares two parameter lists by position. For each pair the kind must agree, and then just the
// member that the kind selects is compared, so two nulls are equal whatever their integer and text
// members hold.
bool Same(const std::vector<Parameter>& a, const std::vector<Parameter>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind) return false;
        if (a[i].kind == Parameter::Kind::Integer && a[i].integer != b[i].integer) return false;
        if (a[i].kind == Parameter::Kind::Text && a[i].text != b[i].text) return false;
    }
    return true;
}

// An in-memory database with the fixture's tables, declared as the engine
// declares Jet types, to prove that every translation is valid SQLite and
// selects the rows Jet would.
class Sqlite {
public:
    // Creates one empty SQLite table per fixture table. The checks are EXPECT rather than ASSERT
    // because a fatal assertion returns from the function, which a constructor does not allow.
    Sqlite() {
        EXPECT_EQ(sqlite3_open(":memory:", &m_db), SQLITE_OK);
        for (const TableInfo& t : Tables()) {
            std::string sql = "CREATE TABLE " + Quote(t.name) + "(";
            for (std::size_t i = 0; i < t.columns.size(); ++i) {
                const ColumnInfo& c = t.columns[i];
                sql += (i ? ", " : "") + Quote(c.name);
                // BIT, SHORT and LONG give numeric affinity under SQLite's rules, and no column is
                // an INTEGER PRIMARY KEY, so the row key stays separate from the declared columns.
                // NOCASE makes text compare and sort without regard to ASCII case: 'a' equals 'A'.
                sql += c.jetType == kBoolean   ? " BIT"
                       : c.jetType == kInteger ? " SHORT"
                       : c.jetType == kLong    ? " LONG"
                                               : " TEXT COLLATE NOCASE";
            }
            Exec(sql + ")");
        }
    }
    // sqlite3_close refuses to close a connection that still has unfinalized statements, so Rows
    // must finalize its statement before this runs.
    ~Sqlite() { sqlite3_close(m_db); }
    // The object owns the connection; a copy would close the same handle a second time.
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;

    void Exec(const std::string& sql) {
        char* error = nullptr;
        // SQLite allocates the error text itself, which is why it is released with sqlite3_free.
        // On success the pointer stays null and freeing it does nothing. The streamed message is
        // evaluated just when the check fails.
        EXPECT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << sql << ": " << error;
        sqlite3_free(error);
    }

    // The rowids the translation delivers, in order.
    std::vector<std::int64_t> Rows(const Translation& t) {
        std::vector<std::int64_t> rows;
        sqlite3_stmt* stmt = nullptr;
        // The length of -1 makes SQLite read up to the first NUL. Text literals travel as
        // parameters rather than in the SQL, so a value such as "a\0b" does not cut the statement
        // short.
        const int rc = sqlite3_prepare_v2(m_db, t.sql.c_str(), -1, &stmt, nullptr);
        EXPECT_EQ(rc, SQLITE_OK) << t.sql << ": " << sqlite3_errmsg(m_db);
        // When preparation fails the statement pointer is null, so there is nothing to finalize.
        // The failure has already been recorded, and the caller gets an empty list.
        if (rc != SQLITE_OK) return rows;
        // SQLite reports the highest placeholder number, so this catches a ?n that points beyond
        // the parameter list as well as parameters left over at its end.
        EXPECT_EQ(static_cast<std::size_t>(sqlite3_bind_parameter_count(stmt)), t.parameters.size());
        for (std::size_t i = 0; i < t.parameters.size(); ++i) {
            const Parameter& p = t.parameters[i];
            // SQLite counts placeholders from 1 while the vector counts from 0: parameters[0] is
            // bound to ?1.
            const int index = static_cast<int>(i + 1);
            // A Null parameter matches neither branch and stays unbound, which SQLite reads as
            // NULL.
            if (p.kind == Parameter::Kind::Integer) sqlite3_bind_int64(stmt, index, p.integer);
            if (p.kind == Parameter::Kind::Text) {
                // Passing the explicit size keeps embedded NUL bytes, and SQLITE_TRANSIENT makes
                // SQLite take its own copy of the bytes.
                sqlite3_bind_text(stmt, index, p.text.data(), static_cast<int>(p.text.size()), SQLITE_TRANSIENT);
            }
        }
        // One column more than the table has, for the row key in front. The SELECT on Host
        // therefore has two columns.
        EXPECT_EQ(sqlite3_column_count(stmt), static_cast<int>(t.table->columns.size() + 1));
        while (sqlite3_step(stmt) == SQLITE_ROW) rows.push_back(sqlite3_column_int64(stmt, 0));
        sqlite3_finalize(stmt);
        return rows;
    }

private:
    // Wraps a name in double quotes and doubles the quotes inside it, so the column Say "Hi"
    // becomes "Say ""Hi""". The names with spaces in the schema need the quotes as well.
    static std::string Quote(const std::string& name) {
        std::string q = "\"";
        for (char c : name) q += c == '"' ? std::string("\"\"") : std::string(1, c);
        return q + "\"";
    }
    sqlite3* m_db = nullptr;
};

// The SELECT list names the row key first and then the columns in the order of Tables(). A column
// added to or moved within Unit there must be changed here too; the same holds for Station below.
const std::string kUnitHead =
    R"(SELECT rowid, "UNIT ID", "CPU ID", "Link Type", "Station Number", "Head IO Number" FROM "Unit")";
const std::string kStationHead =
    R"(SELECT rowid, "CPU ID", "Valid", "Cpu Series", "Cpu Type Name", "Relay UNIT ID", "Cnct Station Number" FROM "Station")";

// One input with its expected output. parameters lists the values in placeholder order, so the
// first element belongs to ?1.
struct Accepted {
    std::string jet;
    std::string sql;
    std::vector<Parameter> parameters;
};

// GoogleTest finds this overload through the namespace of Accepted, so it must stay in the same
// one. Without it a failing case would be printed as raw object bytes.
void PrintTo(const Accepted& c, std::ostream* os) {
    *os << c.jet;
}

class Translates : public testing::TestWithParam<Accepted> {};

// First compares the SQL text and parameters exactly, then runs the statement on a fresh database.
// The tables there are empty, so that last step proves that the names, placeholders and column
// count fit SQLite, not which rows are selected; ResultsMatchJetOnStoredRows covers the rows.
TEST_P(Translates, ToBoundSqlite) {
    const Accepted& c = GetParam();
    const Translation t = TranslateJet(c.jet);
    EXPECT_EQ(t.sql, c.sql);
    EXPECT_TRUE(Same(t.parameters, c.parameters))
        << "got " << Describe(t.parameters) << "want " << Describe(c.parameters);
    // This one is fatal because Rows dereferences the table pointer.
    ASSERT_NE(t.table, nullptr);
    Sqlite db;
    db.Rows(t);  // prepares, binds every parameter, runs
}

// The statements the library composes, exactly as it writes them.
INSTANTIATE_TEST_SUITE_P(
    LibraryShapes, Translates,
    testing::Values(
        Accepted{"Select * From [Host]", R"(SELECT rowid, "CPU ID" FROM "Host" ORDER BY rowid)", {}},
        Accepted{"Select * From [ID Master]",
                 R"(SELECT rowid, "CPU ID", "UNIT ID", "DRIVE ID" FROM "ID Master" ORDER BY rowid)",
                 {}},
        Accepted{"SELECT * FROM [Unit]", kUnitHead + " ORDER BY rowid", {}},
        Accepted{"SELECT * FROM [Unit] WHERE Unit.[CPU ID] = 3 ORDER BY Unit.[Head IO Number]",
                 kUnitHead + R"( WHERE "CPU ID" = ?1 ORDER BY "Head IO Number", rowid)",
                 {Int(3)}},
        Accepted{"SELECT * FROM [Unit] WHERE Unit.[UNIT ID] = -2",
                 kUnitHead + R"( WHERE "UNIT ID" = ?1 ORDER BY rowid)",
                 {Int(-2)}},
        Accepted{"SELECT * FROM [Station] WHERE Station.[Relay UNIT ID] = 12 ORDER BY Station.[Cnct Station Number]",
                 kStationHead + R"( WHERE "Relay UNIT ID" = ?1 ORDER BY "Cnct Station Number", rowid)",
                 {Int(12)}},
        Accepted{"SELECT * FROM [Unit] WHERE Unit.[CPU ID] = 5 ORDER BY Unit.[Head IO Number] DESC",
                 kUnitHead + R"( WHERE "CPU ID" = ?1 ORDER BY "Head IO Number" DESC, rowid)",
                 {Int(5)}},
        Accepted{"SELECT * FROM [Station] WHERE Station.[Cpu Series] = 65535",
                 kStationHead + R"( WHERE "Cpu Series" = ?1 ORDER BY rowid)",
                 {Int(65535)}},
        Accepted{R"(SELECT * FROM [Station] WHERE Station.[Cpu Type Name] = "Q""06""H")",
                 kStationHead + R"( WHERE "Cpu Type Name" = ?1 ORDER BY rowid)",
                 {Str("Q\"06\"H")}},
        Accepted{"SELECT * FROM [Station] WHERE Station.[Valid] = True",
                 kStationHead + R"( WHERE "Valid" = ?1 ORDER BY rowid)",
                 {Int(1)}},
        Accepted{"SELECT * FROM [Station] WHERE Station.[Valid] = False",
                 kStationHead + R"( WHERE "Valid" = ?1 ORDER BY rowid)",
                 {Int(0)}},
        Accepted{"SELECT * FROM [Unit] WHERE (((Unit.[CPU ID])=7) AND ((Unit.[Link Type])=1) AND "
                 "((Unit.[Station Number])=3))",
                 kUnitHead + R"( WHERE (("CPU ID" = ?1) AND ("Link Type" = ?2) AND ("Station Number" = ?3)))"
                             " ORDER BY rowid",
                 {Int(7), Int(1), Int(3)}}));

// The rest of the grammar: spelling freedom, operators, nesting, literals.
INSTANTIATE_TEST_SUITE_P(
    Grammar, Translates,
    testing::Values(
        // Keywords and names in any case; bare and bracketed names and qualifiers.
        Accepted{"select * from unit where [unit].[cpu id] = 1 order by unit.[LINK TYPE] asc",
                 kUnitHead + R"( WHERE "CPU ID" = ?1 ORDER BY "Link Type", rowid)",
                 {Int(1)}},
        Accepted{"SELECT * FROM Host WHERE Host.[CPU ID]<>-1;",
                 R"(SELECT rowid, "CPU ID" FROM "Host" WHERE "CPU ID" <> ?1 ORDER BY rowid)",
                 {Int(-1)}},
        Accepted{" \t\r\nSELECT*FROM[Host]WHERE[CPU ID]>=+4 ; \n",
                 R"(SELECT rowid, "CPU ID" FROM "Host" WHERE "CPU ID" >= ?1 ORDER BY rowid)",
                 {Int(4)}},
        Accepted{
            "SELECT * FROM [ID Master] WHERE [ID Master].[DRIVE ID] <= - 7",
            R"(SELECT rowid, "CPU ID", "UNIT ID", "DRIVE ID" FROM "ID Master" WHERE "DRIVE ID" <= ?1 ORDER BY rowid)",
            {Int(-7)}},
        // Precedence and parentheses are kept as written; literals either side.
        Accepted{
            "SELECT * FROM [Unit] WHERE NOT [CPU ID] < 2 OR 3 > [Link Type] AND ([UNIT ID] = 1 OR NOT (NOT "
            "[Station Number] = 2))",
            kUnitHead +
                R"( WHERE NOT "CPU ID" < ?1 OR ?2 > "Link Type" AND ("UNIT ID" = ?3 OR NOT (NOT "Station Number" = ?4)))"
                " ORDER BY rowid",
            {Int(2), Int(3), Int(1), Int(2)}},
        Accepted{
            "SELECT * FROM [Unit] WHERE [CPU ID] = [Link Type] ORDER BY [Link Type] DESC, [UNIT ID], Unit.[CPU ID] ASC",
            kUnitHead + R"( WHERE "CPU ID" = "Link Type" ORDER BY "Link Type" DESC, "UNIT ID", "CPU ID", rowid)",
            {}},
        // Integer range: all of 64 bits, no more.
        Accepted{"SELECT * FROM [Host] WHERE [CPU ID] > -9223372036854775808 AND [CPU ID] < 9223372036854775807",
                 R"(SELECT rowid, "CPU ID" FROM "Host" WHERE "CPU ID" > ?1 AND "CPU ID" < ?2 ORDER BY rowid)",
                 {Int(INT64_MIN), Int(INT64_MAX)}},
        // Text: either quote, doubled quotes, bytes of code page 1252 and NUL kept as given.
        Accepted{"SELECT * FROM [Station] WHERE [Cpu Type Name] = 'it''s \"x\"' OR 'caf\xE9' = [Cpu Type Name] OR "
                 "[Cpu Type Name] = ''",
                 kStationHead +
                     R"( WHERE "Cpu Type Name" = ?1 OR ?2 = "Cpu Type Name" OR "Cpu Type Name" = ?3 ORDER BY rowid)",
                 {Str("it's \"x\""), Str("caf\xE9"), Str("")}},
        Accepted{"SELECT * FROM [Station] WHERE [Cpu Type Name] = \"a" + std::string(1, '\0') + "b\"",
                 kStationHead + R"( WHERE "Cpu Type Name" = ?1 ORDER BY rowid)",
                 {Str(std::string("a\0b", 3))}},
        // Null binds NULL with any column type, on either side.
        Accepted{"SELECT * FROM [Station] WHERE [Cpu Type Name] = Null OR Null <> [Valid] OR [CPU ID] = NULL",
                 kStationHead + R"( WHERE "Cpu Type Name" = ?1 OR ?2 <> "Valid" OR "CPU ID" = ?3 ORDER BY rowid)",
                 {Nul(), Nul(), Nul()}},
        // True is -1 away from Boolean columns.
        Accepted{"SELECT * FROM [Unit] WHERE [CPU ID] = True OR False = [Link Type] OR 1 = 1",
                 kUnitHead + R"( WHERE "CPU ID" = ?1 OR ?2 = "Link Type" OR ?3 = ?4 ORDER BY rowid)",
                 {Int(-1), Int(0), Int(1), Int(1)}}));

// Jet's Booleans are -1/0, the file's 1/0: every comparison must select what
// Jet would, so numbers are turned into stored values and the operator mirrored.
INSTANTIATE_TEST_SUITE_P(
    BooleanColumns, Translates,
    testing::Values(
        Accepted{"SELECT * FROM [Station] WHERE True = [Valid]",
                 kStationHead + R"( WHERE ?1 = "Valid" ORDER BY rowid)",
                 {Int(1)}},
        Accepted{"SELECT * FROM [Station] WHERE [Valid] <> True",
                 kStationHead + R"( WHERE "Valid" <> ?1 ORDER BY rowid)",
                 {Int(1)}},
        // Jet: -1 = [Valid] selects true rows; 1 = [Valid] selects none.
        Accepted{"SELECT * FROM [Station] WHERE -1 = [Valid] OR [Valid] = 1",
                 kStationHead + R"( WHERE ?1 = "Valid" OR "Valid" = ?2 ORDER BY rowid)",
                 {Int(1), Int(-1)}},
        // Jet: [Valid] < 0 selects true rows (-1 < 0).
        Accepted{"SELECT * FROM [Station] WHERE [Valid] < 0 OR False >= [Valid]",
                 kStationHead + R"( WHERE "Valid" > ?1 OR ?2 <= "Valid" ORDER BY rowid)",
                 {Int(0), Int(0)}},
        // Far values clamp instead of overflowing when negated.
        Accepted{"SELECT * FROM [Station] WHERE [Valid] > -9223372036854775808 AND [Valid] <= 9223372036854775807",
                 kStationHead + R"( WHERE "Valid" < ?1 AND "Valid" >= ?2 ORDER BY rowid)",
                 {Int(2), Int(-1)}},
        Accepted{"SELECT * FROM [Station] WHERE [Valid] = [Cpu Series]",
                 kStationHead + R"( WHERE (-"Valid") = "Cpu Series" ORDER BY rowid)",
                 {}},
        // True (-1) sorts before False (0) ascending.
        Accepted{"SELECT * FROM [Station] ORDER BY [Valid], [CPU ID] DESC, [Valid] DESC",
                 kStationHead + R"( ORDER BY "Valid" DESC, "CPU ID" DESC, "Valid", rowid)",
                 {}}));

// Names from the table are re-quoted; a column may shadow the row key.
INSTANTIATE_TEST_SUITE_P(
    Quoting, Translates,
    testing::Values(Accepted{
        "SELECT * FROM [Odd] WHERE [say \"hi\"] = 'a' ORDER BY [rowid]",
        R"(SELECT _rowid_, "RowID", "Say ""Hi""" FROM "Odd" WHERE "Say ""Hi""" = ?1 ORDER BY "RowID", _rowid_)",
        {Str("a")}}));

// A statement that must fail, paired with the one error code it must fail with. The code matters
// as much as the failure, since it tells which clause or which kind of check refused the text.
struct Refused {
    std::string jet;
    std::int32_t code;
};

// Printing stops after 120 bytes, so a long statement does not flood the test output.
void PrintTo(const Refused& c, std::ostream* os) {
    *os << c.jet.substr(0, 120) << " -> " << c.code;
}

class Refuses : public testing::TestWithParam<Refused> {};

// ErrorOf gives 0 for a statement that translates, so a wrongly accepted text shows up as 0
// against the expected code.
TEST_P(Refuses, WithJetError) {
    EXPECT_EQ(ErrorOf(GetParam().jet), GetParam().code);
}

using namespace dao::jet;

// Errors up to the end of the table name share one code, and so does text after the closing
// semicolon, even when a complete WHERE came before it. The length of 21 counts the NUL byte,
// which a plain literal would lose: "SELECT * FROM [Unit]" is 20 characters. Shadowed is refused
// because its columns take all three of SQLite's names for the row key, rowid, _rowid_ and oid,
// whereas Odd takes just one and can still use _rowid_.
INSTANTIATE_TEST_SUITE_P(
    Statement, Refuses,
    testing::Values(Refused{"", kSyntaxErrorInFrom}, Refused{" \t\r\n ", kSyntaxErrorInFrom},
                    Refused{"DELETE * FROM [Unit]", kSyntaxErrorInFrom},
                    Refused{"SELECT [CPU ID] FROM [Unit]", kSyntaxErrorInFrom},
                    Refused{"SELECT Unit.* FROM [Unit]", kSyntaxErrorInFrom},
                    Refused{"SELECT * [Unit]", kSyntaxErrorInFrom}, Refused{"SELECT * FROM", kSyntaxErrorInFrom},
                    Refused{"SELECT * FROM WHERE [CPU ID] = 1", kSyntaxErrorInFrom},
                    Refused{"SELECT * FROM [Unit", kSyntaxErrorInFrom}, Refused{"SELECT * FROM []", kSyntaxErrorInFrom},
                    Refused{"SELECT * FROM [Unit] AS U", kSyntaxErrorInFrom},
                    Refused{"SELECT * FROM [Unit], [Host]", kSyntaxErrorInFrom},
                    Refused{"SELECT * FROM [Unit]; DELETE * FROM [Unit]", kSyntaxErrorInFrom},
                    Refused{"SELECT * FROM [Unit] WHERE [CPU ID] = 1; SELECT * FROM [Unit]", kSyntaxErrorInFrom},
                    Refused{"SELECT * FROM [Unit];;", kSyntaxErrorInFrom},
                    Refused{std::string("SELECT * FROM [Unit]\0", 21), kSyntaxErrorInFrom},
                    Refused{std::string("SELECT * FROM [Un\0it]", 21), kSyntaxErrorInFrom},
                    Refused{"SELECT * FROM [Shadowed]", kSyntaxErrorInFrom}));

// kSyntaxErrorInWhere means that nothing follows WHERE before the end, a semicolon or ORDER; once
// an expression has begun, the code is kSyntaxErrorInExpression. A column alone is not a
// condition, and comparisons do not chain. A sign belongs to a number and may appear once, so --1
// and -[Link Type] fail. The sign also counts for the range: 9223372036854775808 is refused
// although the same digits with a minus are accepted in the Grammar suite. In 'abc'' the last two
// quotes read as one escaped quote, which leaves the text unterminated.
INSTANTIATE_TEST_SUITE_P(
    Condition, Refuses,
    testing::Values(Refused{"SELECT * FROM [Unit] WHERE", kSyntaxErrorInWhere},
                    Refused{"SELECT * FROM [Unit] WHERE ;", kSyntaxErrorInWhere},
                    Refused{"SELECT * FROM [Unit] WHERE ORDER BY [CPU ID]", kSyntaxErrorInWhere},
                    Refused{"SELECT * FROM [Unit] WHERE [CPU ID] =", kSyntaxErrorInExpression},
                    Refused{"SELECT * FROM [Unit] WHERE [CPU ID]", kSyntaxErrorInExpression},
                    Refused{"SELECT * FROM [Unit] WHERE ([CPU ID])", kSyntaxErrorInExpression},
                    Refused{"SELECT * FROM [Unit] WHERE NOT [CPU ID]", kSyntaxErrorInExpression},
                    Refused{"SELECT * FROM [Unit] WHERE [CPU ID] = 1 AND", kSyntaxErrorInExpression},
                    Refused{"SELECT * FROM [Unit] WHERE [CPU ID] = 1 AND 2", kSyntaxErrorInExpression},
                    Refused{"SELECT * FROM [Unit] WHERE ([CPU ID] = 1", kSyntaxErrorInExpression},
                    Refused{"SELECT * FROM [Unit] WHERE [CPU ID] = 1)", kSyntaxErrorInExpression},
                    Refused{"SELECT * FROM [Unit] WHERE ()", kSyntaxErrorInExpression},
                    Refused{"SELECT * FROM [Unit] WHERE [CPU ID] = 1 = 2", kSyntaxErrorInExpression},
                    Refused{"SELECT * FROM [Unit] WHERE ([CPU ID] = 1) = ([Link Type] = 1)", kSyntaxErrorInExpression},
                    Refused{"SELECT * FROM [Unit] WHERE [CPU ID] == 1", kSyntaxErrorInExpression},
                    Refused{"SELECT * FROM [Unit] WHERE [CPU ID] != 1", kSyntaxErrorInExpression},
                    Refused{"SELECT * FROM [Unit] WHERE [CPU ID] = 1 DELETE", kSyntaxErrorInExpression},
                    Refused{"SELECT * FROM [Unit] WHERE [CPU ID] = 1.5", kSyntaxErrorInExpression},
                    Refused{"SELECT * FROM [Unit] WHERE [CPU ID] = 12abc", kSyntaxErrorInExpression},
                    Refused{"SELECT * FROM [Unit] WHERE [CPU ID] = --1", kSyntaxErrorInExpression},
                    Refused{"SELECT * FROM [Unit] WHERE [CPU ID] = -[Link Type]", kSyntaxErrorInExpression},
                    Refused{"SELECT * FROM [Unit] WHERE [CPU ID] = 9223372036854775808", kSyntaxErrorInExpression},
                    Refused{"SELECT * FROM [Unit] WHERE [CPU ID] = -9223372036854775809", kSyntaxErrorInExpression},
                    Refused{"SELECT * FROM [Unit] WHERE [CPU ID] = 99999999999999999999999", kSyntaxErrorInExpression},
                    Refused{"SELECT * FROM [Unit] WHERE [CPU ID] = \"abc", kSyntaxErrorInExpression},
                    Refused{"SELECT * FROM [Unit] WHERE [CPU ID] = 'abc''", kSyntaxErrorInExpression},
                    Refused{"SELECT * FROM [Unit] WHERE [CPU ID = 1", kSyntaxErrorInExpression},
                    Refused{"SELECT * FROM [Unit] WHERE Unit.= 1", kSyntaxErrorInExpression},
                    Refused{"SELECT * FROM [Unit] WHERE AND = 1", kSyntaxErrorInExpression},
                    // A table name with a space needs its brackets as a qualifier too.
                    Refused{"SELECT * FROM [ID Master] WHERE ID Master.[CPU ID] = 1", kSyntaxErrorInExpression},
                    Refused{"SELECT * FROM [Unit] WHERE [CPU ID] = 1 OR 1; DROP TABLE x", kSyntaxErrorInExpression}));

// A sort key is a column name, optionally qualified, with at most one ASC or DESC. Column
// positions and parentheses are refused, and WHERE cannot follow ORDER BY.
INSTANTIATE_TEST_SUITE_P(
    Sort, Refuses,
    testing::Values(Refused{"SELECT * FROM [Unit] ORDER [CPU ID]", kSyntaxErrorInOrderBy},
                    Refused{"SELECT * FROM [Unit] ORDER BY", kSyntaxErrorInOrderBy},
                    Refused{"SELECT * FROM [Unit] ORDER BY [CPU ID],", kSyntaxErrorInOrderBy},
                    Refused{"SELECT * FROM [Unit] ORDER BY [CPU ID] DESC DESC", kSyntaxErrorInOrderBy},
                    Refused{"SELECT * FROM [Unit] ORDER BY 1", kSyntaxErrorInOrderBy},
                    Refused{"SELECT * FROM [Unit] ORDER BY ([CPU ID])", kSyntaxErrorInOrderBy},
                    Refused{"SELECT * FROM [Unit] ORDER BY [CPU ID] WHERE [CPU ID] = 1", kSyntaxErrorInOrderBy}));

// An unknown column yields kTooFewParameters, since Jet takes a name it cannot resolve for a
// parameter without a value. A qualifier has to be the table in FROM: Station.[CPU ID] names a
// real column, yet fails in a query on Unit. When both the table and the columns are unknown, the
// table is what gets reported.
INSTANTIATE_TEST_SUITE_P(
    Names, Refuses,
    testing::Values(Refused{"SELECT * FROM [Nope]", kTableNotFound}, Refused{"SELECT * FROM Nope", kTableNotFound},
                    Refused{"SELECT * FROM [Nope] WHERE [Whatever] = 1 ORDER BY [Else]", kTableNotFound},
                    Refused{"SELECT * FROM [Unit] WHERE [Nope] = 1", kTooFewParameters},
                    Refused{"SELECT * FROM [Unit] WHERE Station.[CPU ID] = 1", kTooFewParameters},
                    Refused{"SELECT * FROM [Unit] WHERE [Unit].[Unit].[CPU ID] = 1", kSyntaxErrorInExpression},
                    Refused{"SELECT * FROM [Unit] WHERE [CPU ID] = [Valid]", kTooFewParameters},
                    Refused{"SELECT * FROM [Unit] ORDER BY [Nope]", kTooFewParameters},
                    Refused{"SELECT * FROM [Unit] ORDER BY Host.[CPU ID]", kTooFewParameters},
                    // A syntax error anywhere outranks an unknown name before it.
                    Refused{"SELECT * FROM [Nope] WHERE", kSyntaxErrorInWhere},
                    Refused{"SELECT * FROM [Unit] WHERE [Nope] = 1 AND", kSyntaxErrorInExpression},
                    Refused{"SELECT * FROM [Unit] WHERE [Nope] = 1 ORDER BY", kSyntaxErrorInOrderBy}));

// Text and numbers are not converted into each other, not even '5' for a Long column or between
// two literals. Together with the Names cases this fixes the ranking of errors: syntax first, then
// unknown names, then type mismatches.
INSTANTIATE_TEST_SUITE_P(Types, Refuses,
                         testing::Values(Refused{"SELECT * FROM [Unit] WHERE [CPU ID] = '5'", kTypeMismatch},
                                         Refused{"SELECT * FROM [Station] WHERE \"Yes\" = [Valid]", kTypeMismatch},
                                         Refused{"SELECT * FROM [Station] WHERE [Cpu Type Name] = 5", kTypeMismatch},
                                         Refused{"SELECT * FROM [Station] WHERE [Cpu Type Name] = True", kTypeMismatch},
                                         Refused{"SELECT * FROM [Station] WHERE 'a' = 1", kTypeMismatch},
                                         // An unknown column outranks a mismatch, before or after it.
                                         Refused{"SELECT * FROM [Unit] WHERE [CPU ID] = 'x' AND [Nope] = 1",
                                                 kTooFewParameters}));

TEST(JetSqlTest, ResolvesNamesToTheirCreatedSpelling) {
    const Translation t = TranslateJet("SELECT * FROM [uNiT] WHERE UNIT.[cpu id] = 1");
    // Compares addresses, not contents: the translation must return the very pointer that the
    // resolver gave it, here the first fixture table.
    EXPECT_EQ(t.table, Tables().data());
    EXPECT_EQ(t.sql, kUnitHead + R"( WHERE "CPU ID" = ?1 ORDER BY rowid)");
}

TEST(JetSqlTest, WithoutResolverEveryTableIsUnknown) {
    EXPECT_THROW(
        {
            try {
                // An empty resolver is treated like one that finds nothing, so the result is the
                // same kTableNotFound as for a table that is not in the schema.
                Translate("SELECT * FROM [Unit]", dao::sql::TableResolver{});
            } catch (const CDaoException& e) {
                EXPECT_EQ(e.m_pErrorInfo->m_lErrorCode, kTableNotFound);
                // Thrown again so that the surrounding EXPECT_THROW sees the exception. That macro
                // checks the type alone, which is why the code is checked in the inner handler.
                throw;
            }
        },
        CDaoException);
}

// Nesting is capped, so deep input is refused instead of exhausting the stack.
TEST(JetSqlTest, NestingIsCappedAtTwoHundred) {
    // Wraps one comparison in depth copies of open and close. An empty close suits NOT, which has
    // no closing part, and with "(" it leaves the parentheses unclosed.
    auto nested = [](int depth, std::string_view open, std::string_view close) {
        std::string s = "SELECT * FROM [Unit] WHERE ";
        for (int i = 0; i < depth; ++i) s += open;
        s += "[CPU ID] = 1";
        for (int i = 0; i < depth; ++i) s += close;
        return s;
    };
    const Translation t = TranslateJet(nested(200, "(", ")"));
    EXPECT_EQ(t.sql, kUnitHead + " WHERE " + std::string(200, '(') + R"("CPU ID" = ?1)" + std::string(200, ')') +
                         " ORDER BY rowid");
    EXPECT_EQ(ErrorOf(nested(201, "(", ")")), kSyntaxErrorInExpression);
    EXPECT_EQ(ErrorOf(nested(200, "NOT ", "")), 0);
    EXPECT_EQ(ErrorOf(nested(201, "NOT ", "")), kSyntaxErrorInExpression);
    // NOT and the parenthesis each use one level: 100 pairs reach exactly 200 and pass, while 101
    // pairs need 202 and are refused.
    EXPECT_EQ(ErrorOf(nested(100, "NOT (", ")")), 0);
    EXPECT_EQ(ErrorOf(nested(101, "NOT (", ")")), kSyntaxErrorInExpression);
    // The parentheses are never closed here, but a reader that recursed once per level without a
    // limit would run out of stack before it could notice that.
    EXPECT_EQ(ErrorOf(nested(1000000, "(", "")), kSyntaxErrorInExpression);
    EXPECT_EQ(ErrorOf(nested(1000000, "NOT ", "")), kSyntaxErrorInExpression);
}

TEST(JetSqlTest, LongInputsStayFlat) {
    // A long chain of conditions is read without recursion.
    std::string chain = "SELECT * FROM [Unit] WHERE [CPU ID] = 0";
    // The condition for 0 is already in the string, so the loop adds 19999 more. Number i is bound
    // to placeholder i + 1, which makes the last value 19999 and its placeholder ?20000. The SQL
    // is checked as text; SQLite's default expression depth limit of 1000 would reject a chain
    // this long.
    for (int i = 1; i < 20000; ++i) chain += " OR [CPU ID] = " + std::to_string(i);
    const Translation t = TranslateJet(chain);
    ASSERT_EQ(t.parameters.size(), 20000U);
    EXPECT_EQ(t.parameters.back().integer, 19999);
    EXPECT_NE(t.sql.find("?20000 ORDER BY rowid"), std::string::npos);

    // One mebibyte of input in four roles. As a bracketed name it is well formed and merely
    // unknown, as an unclosed literal or a run of digits it is a syntax error, and as a closed
    // literal it must come back whole.
    const std::string big(1 << 20, 'x');
    EXPECT_EQ(ErrorOf("SELECT * FROM [Unit] WHERE [" + big + "] = 1"), kTooFewParameters);
    EXPECT_EQ(ErrorOf("SELECT * FROM [Station] WHERE [Cpu Type Name] = '" + big), kSyntaxErrorInExpression);
    EXPECT_EQ(ErrorOf("SELECT * FROM [Unit] WHERE [CPU ID] = " + std::string(1 << 20, '9')), kSyntaxErrorInExpression);
    EXPECT_EQ(TranslateJet("SELECT * FROM [Station] WHERE [Cpu Type Name] = '" + big + "'").parameters.at(0).text, big);
}

// Run against stored rows: Boolean comparisons and sorts select what Jet's
// -1/0 would, Null never matches, and ties keep insertion order.
TEST(JetSqlTest, ResultsMatchJetOnStoredRows) {
    Sqlite db;
    // No row key is given, so SQLite numbers the rows 1 to 5 in this order, equal to their CPU ID.
    // The expected lists below can be read as either. Valid holds the stored form, 1 for true and
    // 0 for false.
    db.Exec(R"(INSERT INTO "Station"("CPU ID", "Valid", "Cpu Type Name") VALUES)"
            R"((1, 1, 'a'), (2, 0, 'b'), (3, 1, NULL), (4, 0, 'A'), (5, 1, 'b'))");
    auto rows = [&](std::string_view where) {
        return db.Rows(TranslateJet("SELECT * FROM [Station] " + std::string(where)));
    };
    using R = std::vector<std::int64_t>;
    EXPECT_EQ(rows("WHERE [Valid] = True"), (R{1, 3, 5}));
    EXPECT_EQ(rows("WHERE [Valid] <> True"), (R{2, 4}));
    EXPECT_EQ(rows("WHERE -1 = [Valid]"), (R{1, 3, 5}));
    // True is -1 to Jet, so 1 matches no row. The translator negates the literal and compares the
    // stored value with -1, which neither 0 nor 1 equals.
    EXPECT_EQ(rows("WHERE [Valid] = 1"), R{});
    // False is 0, and the mirrored comparison becomes "Valid" > 0, which picks the rows stored as
    // 1.
    EXPECT_EQ(rows("WHERE [Valid] < False"), (R{1, 3, 5}));
    // Negating this number would overflow 64 bits. As the BooleanColumns cases show, it is clamped
    // to 2 instead, and both stored values lie below that.
    EXPECT_EQ(rows("WHERE [Valid] >= -9223372036854775808"), (R{1, 2, 3, 4, 5}));
    EXPECT_EQ(rows("WHERE [Valid] > 0"), R{});
    // -[Valid] against a Long column: CPU ID 1 is not -1, nothing matches; 0 matches False rows.
    db.Exec(R"(UPDATE "Station" SET "Relay UNIT ID" = -"Valid")");
    // Negating the stored Boolean gives -1 for rows 1, 3 and 5 and 0 for rows 2 and 4, exactly
    // what the update wrote, so all five match.
    EXPECT_EQ(rows("WHERE [Valid] = [Relay UNIT ID]"), (R{1, 2, 3, 4, 5}));
    EXPECT_EQ(rows("WHERE [Valid] = [CPU ID]"), R{});
    // A comparison with NULL yields NULL, and NOT of NULL is still NULL, so neither side of the OR
    // becomes true for any row.
    EXPECT_EQ(rows("WHERE [Cpu Type Name] = Null OR NOT ([Cpu Type Name] <> Null)"), R{});
    EXPECT_EQ(rows("ORDER BY [Valid]"), (R{1, 3, 5, 2, 4}));
    // Descending order reverses the Boolean key but not the row key added behind it: the false
    // rows come first, and each group still runs upward, 2, 4 and then 1, 3, 5.
    EXPECT_EQ(rows("ORDER BY [Valid] DESC"), (R{2, 4, 1, 3, 5}));
    // Row 1 is filtered out. Both 'b' rows tie and fall back to the row key, giving 2, 5; then
    // comes 'A' in row 4, and the NULL of row 3 is last because SQLite ranks NULL below other
    // values.
    EXPECT_EQ(rows("WHERE [CPU ID] > 1 ORDER BY [Cpu Type Name] DESC"), (R{2, 5, 4, 3}));
}

// Every cut of a valid statement, and every single-byte change to it, either
// translates or is refused with a syntax or name error: never anything else.
TEST(JetSqlTest, DamagedStatementsAreRefusedCleanly) {
    // Packs many parts of the grammar into one statement, among them qualifiers, nesting, NOT, a
    // doubled quote, a Boolean, a sort direction and the semicolon, so that damage lands in each
    // clause.
    const std::string base =
        "SELECT * FROM [Station] WHERE (((Station.[CPU ID])=7) AND NOT ([Cpu Type Name] <> 'a''b' OR "
        "[Valid] = True)) ORDER BY Station.[Cnct Station Number] DESC;";
    const std::vector<std::int32_t> allowed = {0,
                                               kSyntaxErrorInFrom,
                                               kSyntaxErrorInWhere,
                                               kSyntaxErrorInExpression,
                                               kSyntaxErrorInOrderBy,
                                               kTableNotFound,
                                               kTooFewParameters,
                                               kTypeMismatch};
    auto check = [&](const std::string& s) {
        const std::int32_t code = ErrorOf(s);
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), code), allowed.end()) << s << " -> " << code;
    };
    // The undamaged statement has to translate, otherwise the trials below would start from a text
    // that is already refused.
    ASSERT_EQ(ErrorOf(base), 0);
    // The bounds are inclusive: n = 0 tests the empty string and n = base.size() the whole
    // statement.
    for (std::size_t n = 0; n <= base.size(); ++n) check(base.substr(0, n));
    static const char kBytes[] = "\0 ()[]'\".;,*=<>-+9aZ\xFF";
    // kBytes starts with a NUL, so a string built from the pointer alone would be empty. The size
    // is taken from the array, less one for the terminator the compiler appends.
    const std::string replacements(kBytes, sizeof kBytes - 1);
    for (std::size_t i = 0; i < base.size(); ++i) {
        for (char r : replacements) {
            // A fresh copy for each trial keeps the damage to one byte. Where the replacement
            // equals the byte already there, the statement is simply the intact one again, which 0
            // in the allowed list covers.
            std::string s = base;
            s[i] = r;
            check(s);
        }
    }
}

}  // namespace
