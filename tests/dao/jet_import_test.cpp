// Building a database of ours from a Jet reader's stream: the types and
// sizes of the columns, the values, Null against empty text, and the names
// a Jet file may hold.
#include <gtest/gtest.h>

#include <VarnelDao/JetError.h>

#include "Connection.h"
#include "JetTestSupport.h"
#include "jet/JetImport.h"

namespace {

using dao::jetfile::ImportJetStream;
using daotest::JetCode;
using jettest::Col;
using jettest::Le;
using jettest::TableSpec;

// Puts the tables through the same stream form that the importer reads. Version 0 stands for Jet 3
// and 1 for Jet 4, and the closing true asks for a read-only database.
std::unique_ptr<dao::Connection> Import(const std::vector<TableSpec>& tables, unsigned char version = 0,
                                        std::uint16_t codePage = 1252) {
    return ImportJetStream(jettest::Stream(tables, version, codePage), "test.mdb", true);
}

// Rows of a query on the connection, each as "v1|v2|...", Null as NULL and
// text quoted.
std::vector<std::string> Rows(dao::Connection& db, const std::string& sql) {
    dao::Statement st(db.handle(), sql);
    std::vector<std::string> rows;
    while (st.Step()) {
        std::string row;
        for (int i = 0; i < st.ColumnCount(); ++i) {
            if (i > 0) row += "|";
            // The choice follows the type of each value as stored, not the declared type of its
            // column, so one column can print NULL in one row and text in the next. Quoting keeps
            // an empty text, '', apart from NULL.
            switch (st.ColumnType(i)) {
                case SQLITE_NULL:
                    row += "NULL";
                    break;
                case SQLITE_INTEGER:
                    row += std::to_string(st.ColumnInteger(i));
                    break;
                default:
                    row += "'" + std::string(st.ColumnText(i)) + "'";
                    break;
            }
        }
        rows.push_back(row);
    }
    return rows;
}

// Rows point at their cell values instead of holding them, with nullptr for Null, so the values
// need names and must outlive the specs. kByte is 200, which would come out as -56 if it were read
// as signed.
const std::string kTrue(1, '\1'), kFalse(1, '\0'), kByte = "\xC8", kEmpty;
// -2 shows that the sign is kept, and 70000 does not fit in 16 bits, so a Long that was cut short
// would show.
const std::string kInt = Le<std::int16_t>(-2), kLong = Le<std::int32_t>(70000);
// The byte E9 is é in code page 1252. Currency is stored as a count of ten-thousandths, so 12345
// must come out as 1.2345.
const std::string kText = "abc", kMemo = "M\xE9mo", kMoney = Le<std::int64_t>(12345);

// Boolean, Byte, Integer, Long and Text get declared types of their own. The others become
// TEXT_JET(n), where n is the Jet type number, so the type survives in the declaration alone.
TEST(JetImport, ColumnsTakeOurTypesAndSizesInOrder) {
    auto db =
        Import({{"All",
                 {Col("bool", dao::kTypeBoolean), Col("byte", dao::kTypeByte, 1), Col("int", dao::kTypeInteger, 2),
                  Col("long", dao::kTypeLong, 4), Col("text", dao::kTypeText, 50), Col("money", dao::kTypeCurrency, 8),
                  Col("single", dao::kTypeSingle, 4), Col("double", dao::kTypeDouble, 8),
                  Col("date", dao::kTypeDateTime, 8), Col("binary", dao::kTypeBinary, 8), Col("ole", dao::kTypeOle),
                  Col("memo", dao::kTypeMemo), Col("guid", dao::kTypeGuid, 16), Col("numeric", dao::kTypeNumeric, 17)},
                 {}}});
    EXPECT_EQ(Rows(*db, "SELECT name, type FROM pragma_table_info('All') ORDER BY cid"),
              (std::vector<std::string>{"'bool'|'BIT'", "'byte'|'SHORT'", "'int'|'SHORT'", "'long'|'LONG'",
                                        "'text'|'TEXT(50)'", "'money'|'TEXT_JET(5)'", "'single'|'TEXT_JET(6)'",
                                        "'double'|'TEXT_JET(7)'", "'date'|'TEXT_JET(8)'", "'binary'|'TEXT_JET(9)'",
                                        "'ole'|'TEXT_JET(11)'", "'memo'|'TEXT_JET(12)'", "'guid'|'TEXT_JET(15)'",
                                        "'numeric'|'TEXT_JET(16)'"}));
    // The engine reads them back with their Jet types.
    const dao::sql::TableInfo* table = db->FindTable("all");
    // The table was created as All and is looked up as all, so this also checks that case is
    // ignored. The assertion ends the test before the pointer is used.
    ASSERT_NE(table, nullptr);
    std::vector<std::int16_t> types;
    std::vector<std::int32_t> sizes;
    for (const auto& c : table->columns) {
        types.push_back(c.jetType);
        sizes.push_back(c.size);
    }
    // Byte comes back as 3, the number of Integer, because both are declared SHORT. Its size
    // accordingly grows from the 1 byte given to 2.
    EXPECT_EQ(types, (std::vector<std::int16_t>{1, 3, 3, 4, 10, 5, 6, 7, 8, 9, 11, 12, 15, 16}));
    // Text keeps its length of 50, while each TEXT_JET column reports size 0 whatever size the Jet
    // file gave.
    EXPECT_EQ(sizes, (std::vector<std::int32_t>{1, 2, 2, 4, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// The second and third rows differ only in their text and memo cells: pointers to an empty string
// in one and nullptr in the other. They must come back as '' and NULL. True is stored as 1, not as
// Jet's -1.
TEST(JetImport, ValuesKeepNullEmptyTextAndTrueAsOne) {
    auto db = Import({{"T",
                       {Col("b", dao::kTypeBoolean), Col("y", dao::kTypeByte, 1), Col("i", dao::kTypeInteger, 2),
                        Col("l", dao::kTypeLong, 4), Col("t", dao::kTypeText, 10), Col("m", dao::kTypeMemo),
                        Col("c", dao::kTypeCurrency, 8)},
                       {{&kTrue, &kByte, &kInt, &kLong, &kText, &kMemo, &kMoney},
                        {&kFalse, nullptr, nullptr, nullptr, &kEmpty, &kEmpty, nullptr},
                        {&kFalse, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}}}});
    EXPECT_EQ(Rows(*db, "SELECT * FROM \"T\" ORDER BY rowid"),
              (std::vector<std::string>{"1|200|-2|70000|'abc'|'Mémo'|'1.2345'", "0|NULL|NULL|NULL|''|''|NULL",
                                        "0|NULL|NULL|NULL|NULL|NULL|NULL"}));
}

TEST(JetImport, Jet4TextIsUnicodeAndItsSizeCountsCharacters) {
    // Three characters of two bytes fill the column's 6 bytes exactly, and the column is declared
    // TEXT(3).
    const std::string cyrillic("\x1C\x04\x38\x04\x40\x04", 6);  // "Мир" in UTF-16LE
    // FF FE marks text stored with one byte for each character. The literal is split because a, b
    // and c are hex digits and would otherwise be taken into the escape.
    const std::string compressed =
        "\xFF\xFE"
        "abc";
    auto db = Import({{jettest::Utf16("Tab"), {Col("t", dao::kTypeText, 6)}, {{&cyrillic}, {&compressed}}}}, 1);
    EXPECT_EQ(Rows(*db, "SELECT name, type FROM pragma_table_info('Tab')"), std::vector<std::string>{"'t'|'TEXT(3)'"});
    EXPECT_EQ(Rows(*db, "SELECT * FROM \"Tab\""), (std::vector<std::string>{"'Мир'", "'abc'"}));
    // Four characters take 8 bytes, more than the 6 the column allows. The import is refused
    // instead of cutting the text or storing it too long.
    const std::string four = jettest::Utf16("abcd");
    EXPECT_EQ(JetCode([&] {
                  Import({{jettest::Utf16("Tab"), {Col("t", dao::kTypeText, 6)}, {{&four}}}}, 1);
              }),
              dao::jet::kUnrecognizedFormat);
}

// The same bytes mean other letters in code page 1252, so both the table name and the cell must be
// decoded with the stream's own code page. The query then finds the table by its decoded name.
TEST(JetImport, Jet3TextAndNamesFollowTheCodePage) {
    const std::string text = "\xCC\xE8\xF0";  // "Мир" in code page 1251
    auto db = Import({{"\xD2\xE0\xE1", {Col("t", dao::kTypeText, 3)}, {{&text}}}}, 0, 1251);
    EXPECT_EQ(Rows(*db, "SELECT * FROM \"Таб\""), std::vector<std::string>{"'Мир'"});
    EXPECT_EQ(db->locale(), ";LANGID=0x0409;CP=1251;COUNTRY=0");
    EXPECT_EQ(db->version(), dao::kVersion30);
    // A stream without tables is valid and still gives a database of the right version.
    EXPECT_EQ(Import({}, 1)->version(), dao::kVersion40);
}

TEST(JetImport, TheDatabaseIsReadOnlyUnlessItIsACopySource) {
    auto db = Import({{"T", {Col("l", dao::kTypeLong, 4)}, {{&kLong}}}});
    // Making the claim is enough to be refused; no write has to be tried.
    EXPECT_EQ(JetCode([&] { dao::Connection::WriteClaim claim(*db); }), dao::jet::kReadOnly);
    // With false as the last argument the database stays writable, which a copy source needs.
    auto source = ImportJetStream(jettest::Stream({{"T", {Col("l", dao::kTypeLong, 4)}, {}}}), "s.mdb", false);
    EXPECT_FALSE(source->readOnly());
}

// Names that the database keeps for itself give kInvalidName, and everything else here is treated
// as a damaged file. SQLite reserves the prefix sqlite_. T and t, like c and C, count as one name
// because names are compared without case.
TEST(JetImport, RefusesNamesAndSizesAJetFileCannotHold) {
    // One character over the limit of 64.
    const std::string longName(65, 'n');
    const struct {
        const char* name;
        std::vector<TableSpec> tables;
        std::int32_t code;
    } cases[] = {
        {"table of a reserved name", {{"sqlite_x", {Col("c", dao::kTypeLong, 4)}, {}}}, dao::jet::kInvalidName},
        {"the properties table", {{"_VarnelDaoProperties", {Col("c", dao::kTypeLong, 4)}, {}}}, dao::jet::kInvalidName},
        {"two tables of one name",
         {{"T", {Col("c", dao::kTypeLong, 4)}, {}}, {"t", {Col("c", dao::kTypeLong, 4)}, {}}},
         dao::jet::kUnrecognizedFormat},
        {"two columns of one name",
         {{"T", {Col("c", dao::kTypeLong, 4), Col("C", dao::kTypeLong, 4)}, {}}},
         dao::jet::kUnrecognizedFormat},
        {"a name with a dot", {{"a.b", {Col("c", dao::kTypeLong, 4)}, {}}}, dao::jet::kUnrecognizedFormat},
        {"a column name with a bracket", {{"T", {Col("c]", dao::kTypeLong, 4)}, {}}}, dao::jet::kUnrecognizedFormat},
        {"a name with a control character",
         {{"a\tb", {Col("c", dao::kTypeLong, 4)}, {}}},
         dao::jet::kUnrecognizedFormat},
        {"a name of a leading space", {{" T", {Col("c", dao::kTypeLong, 4)}, {}}}, dao::jet::kUnrecognizedFormat},
        {"a name of 65 characters", {{longName, {Col("c", dao::kTypeLong, 4)}, {}}}, dao::jet::kUnrecognizedFormat},
        {"a column name not UTF-8", {{"T", {Col("\xC3", dao::kTypeLong, 4)}, {}}}, dao::jet::kUnrecognizedFormat},
        {"Text(0)", {{"T", {Col("c", dao::kTypeText, 0)}, {}}}, dao::jet::kUnrecognizedFormat},
        {"Text(256)", {{"T", {Col("c", dao::kTypeText, 256)}, {}}}, dao::jet::kUnrecognizedFormat},
    };
    for (const auto& c : cases) EXPECT_EQ(JetCode([&] { Import(c.tables); }), c.code) << c.name;
    // 64 characters are allowed, also when they take more bytes.
    const std::string wide = [] {
        // In UTF-8 each é takes two bytes, so this name has 64 characters but 128 bytes. A limit
        // counted in bytes would refuse it.
        std::string s;
        for (int i = 0; i < 64; ++i) s += "\xE9";
        return s;
    }();
    EXPECT_EQ(JetCode([&] { Import({{wide, {Col("c", dao::kTypeLong, 4)}, {}}}); }), 0);
}

}  // namespace
