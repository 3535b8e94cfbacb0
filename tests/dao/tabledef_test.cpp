// Tables made through CDaoTableDef: what the file shows other tools, the
// domains the file enforces itself, and the refused definitions.
#include <gtest/gtest.h>

#include <functional>

#include "DaoTestSupport.h"

namespace {

using daotest::JetCode;

// Every test gets its own temporary folder with a fresh sample database, so rows and tables added
// by one test never reach another. m_dir is declared before m_path because the path is built from
// it.
class TableDef : public ::testing::Test {
protected:
    void SetUp() override { daotest::CreateSample(m_path); }
    TempDir m_dir;
    std::string m_path = m_dir.file("NetworkInformation.mdb");
};

TEST_F(TableDef, ColumnsKeepCreationOrderTypesAndChecks) {
    daotest::RawDb raw(m_path);
    // The cid is the column's position in the table, so this compares order as well as names. The
    // types are the words written in the table definition, not SQLite's storage classes.
    EXPECT_EQ(raw.Column("SELECT name || ' ' || type FROM pragma_table_info('Unit') ORDER BY cid"),
              (std::vector<std::string>{"CPU ID LONG", "Name TEXT(20)", "Flag BIT", "Count SHORT"}));
    const std::string sql = raw.Scalar("SELECT sql FROM sqlite_schema WHERE name = 'Unit'");
    EXPECT_NE(sql.find("\"Name\" TEXT(20) COLLATE NOCASE CHECK (length(\"Name\") <= 20)"), std::string::npos) << sql;
    EXPECT_NE(sql.find("\"Flag\" BIT CHECK (\"Flag\" IN (0, 1))"), std::string::npos) << sql;
    // SQLite itself would store any 64-bit integer in a LONG or SHORT column. The 32-bit and
    // 16-bit limits hold for other tools only because the table definition carries these checks.
    EXPECT_NE(sql.find("BETWEEN -32768 AND 32767"), std::string::npos) << sql;
    EXPECT_NE(sql.find("BETWEEN -2147483648 AND 2147483647"), std::string::npos) << sql;
    // No key; the engine's own index on the column it selects rows by.
    EXPECT_EQ(raw.Column("SELECT name || ': ' || sql FROM sqlite_schema WHERE type = 'index' AND tbl_name = 'Unit'"),
              (std::vector<std::string>{"Unit.CPU ID: CREATE INDEX \"Unit.CPU ID\" ON \"Unit\" (\"CPU ID\")"}));
}

TEST_F(TableDef, TheFileEnforcesTheJetDomainsForOtherTools) {
    struct Case {
        const char* values;  // CPU ID, Name, Flag, Count
        bool accepted;
    };
    // Numbers are tried at a limit and one past it: 32767 is taken and 32768 refused. The NULL row
    // passes because SQLite treats a CHECK that yields NULL as met. The digit string has 21
    // characters, one more than Name allows.
    const Case cases[] = {
        {"2147483647, 'x', 1, 32767", true},
        {"-2147483648, NULL, 0, -32768", true},
        {"NULL, NULL, NULL, NULL", true},
        {"2147483648, 'x', 0, 0", false},
        {"1.5, 'x', 0, 0", false},
        {"'abc', 'x', 0, 0", false},
        {"0, 'x', 0, 32768", false},
        {"0, 'x', -1, 0", false},
        {"0, 'x', 2, 0", false},
        {"0, '123456789012345678901', 0, 0", false},
        {"0, '\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9', 0, 0",
         true},  // 12 characters in 24 bytes: the width counts characters
    };
    daotest::RawDb raw(m_path);
    for (const Case& c : cases) {
        const int rc = raw.Exec(std::string("INSERT INTO Unit VALUES (") + c.values + ")");
        EXPECT_EQ(rc == SQLITE_OK, c.accepted) << c.values;
    }
    // Of the rows inserted with 'x', only the first was accepted, so one match for 'X' shows both
    // the NOCASE collation and that the refused rows left nothing behind.
    EXPECT_EQ(raw.Scalar("SELECT count(*) FROM Unit WHERE Name = 'X'"), "1") << "text compares without case";
}

TEST_F(TableDef, RefusesBadDefinitions) {
    CDaoDatabase db;
    db.Open(m_path.c_str());
    // The steps stop at the first call that throws, and its code is compared. A case without
    // Append therefore shows that Create or CreateField refuses the definition at once.
    struct Case {
        const char* what;
        std::int32_t error;
        std::function<void(CDaoTableDef&)> steps;
    };
    const Case cases[] = {
        {"existing table, other case", 3010,
         [](CDaoTableDef& d) {
             d.Create("UNIT");
             d.CreateField("A", dao::kTypeLong, 4);
             d.Append();
         }},
        {"engine's own table", 3125,
         [](CDaoTableDef& d) {
             d.Create("_VarnelDaoProperties");
             d.CreateField("A", dao::kTypeLong, 4);
             d.Append();
         }},
        {"sqlite name", 3125,
         [](CDaoTableDef& d) {
             d.Create("sqlite_stuff");
             d.CreateField("A", dao::kTypeLong, 4);
             d.Append();
         }},
        {"duplicate field, other case", 3380,
         [](CDaoTableDef& d) {
             d.Create("T");
             d.CreateField("Id", dao::kTypeLong, 4);
             // Type and width differ from the first field, so only the name can clash.
             d.CreateField("ID", dao::kTypeText, 5);
         }},
        {"unknown type", 3464,
         [](CDaoTableDef& d) {
             d.Create("T");
             d.CreateField("A", 7, 8);
         }},
        {"text too wide", 3001,
         [](CDaoTableDef& d) {
             d.Create("T");
             d.CreateField("A", dao::kTypeText, 256);
         }},
        {"text of no width", 3001,
         [](CDaoTableDef& d) {
             d.Create("T");
             d.CreateField("A", dao::kTypeText, 0);
         }},
        {"no fields", 3264,
         [](CDaoTableDef& d) {
             d.Create("T");
             // Create("T") passes, as the cases that go on to CreateField rely on, so this error
             // comes from Append finding no field.
             d.Append();
         }},
        {"name with a dot", 3125, [](CDaoTableDef& d) { d.Create("A.B"); }},
        {"name with a bracket", 3125,
         [](CDaoTableDef& d) {
             d.Create("T");
             d.CreateField("A]", dao::kTypeLong, 4);
         }},
        {"leading space", 3125, [](CDaoTableDef& d) { d.Create(" T"); }},
        {"empty name", 3125, [](CDaoTableDef& d) { d.Create(""); }},
        {"attributes", 3001, [](CDaoTableDef& d) { d.Create("T", 2); }},
    };
    for (const Case& c : cases) {
        // A new definition for each case keeps the state of a refused one out of the next, while
        // all share the open database.
        CDaoTableDef def(&db);
        EXPECT_EQ(JetCode([&] { c.steps(def); }), c.error) << c.what;
    }
    db.Close();
    daotest::RawDb raw(m_path);
    // The two tables are Unit and the engine's _VarnelDaoProperties. A "T" left by a refused
    // definition would raise the count.
    EXPECT_EQ(raw.Scalar("SELECT count(*) FROM sqlite_schema WHERE type = 'table'"), "2") << "nothing was created";
}

TEST_F(TableDef, NamesNeedNoQuotingByTheCaller) {
    CDaoDatabase db;
    db.Open(m_path.c_str());
    CDaoTableDef def(&db);
    // Pasted into SQL without quoting, this name would end the statement early and go on to drop
    // Unit.
    def.Create("Odd \"Name\"; DROP TABLE Unit");
    def.CreateField("It's", dao::kTypeLong, 4);
    def.Append();
    CDaoRecordset rs(&db);
    // Within brackets the double quotes stand as they are. The raw SQLite query below has to
    // double them instead.
    rs.Open(dao::kOpenDynaset, "SELECT * FROM [Odd \"Name\"; DROP TABLE Unit]", dao::kInconsistent);
    rs.AddNew();
    rs.SetFieldValue(0, COleVariant(std::int32_t(3)));
    rs.Update();
    // Changes stay uncommitted while the dynaset is open, so it is closed before another
    // connection looks for the row.
    rs.Close();
    db.Close();
    daotest::RawDb raw(m_path);
    EXPECT_EQ(raw.Scalar("SELECT \"It's\" FROM \"Odd \"\"Name\"\"; DROP TABLE Unit\""), "3");
    EXPECT_EQ(raw.Scalar("SELECT count(*) FROM sqlite_schema WHERE name = 'Unit'"), "1");
}

TEST_F(TableDef, AReadOnlyDatabaseTakesNoTable) {
    CDaoDatabase db;
    db.Open(m_path.c_str(), false, true);
    CDaoTableDef def(&db);
    def.Create("T");
    def.CreateField("A", dao::kTypeLong, 4);
    // Create and CreateField run outside JetCode, so an error from them would fail the test. Only
    // Append, which has to write to the file, is expected to be refused.
    EXPECT_EQ(JetCode([&] { def.Append(); }), 3027);
}

}  // namespace
