// Making a new share database.

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <VarnelDao/CDaoDatabase.h>
#include <VarnelDao/DaoConstants.h>
#include <VarnelDao/JetError.h>

#include "HandlerFixture.h"
#include "schema/Catalogue.h"

namespace {

// Calls into the core behind the handler.
using H = GCVarnelShareDBHandler;
std::int32_t FieldCount(H& h, std::uint16_t kind) {
    return varnel::SessionOf(h).GetFieldCount(kind);
}
int FieldAt(H& h, std::uint16_t kind, std::int32_t position, _STFIELDDATA* field) {
    return varnel::SessionOf(h).GetFieldData(kind, position, field);
}
CDaoDatabase* database(H& h) {
    return varnel::SessionOf(h).m_pDataBase;
}

using namespace varnel;

// In table kind order, so the index is the kind. kIndexedColumns follows the same order.
const char* const kTables[] = {"Station", "Unit", "Drive", "File", "Cnct", "Overlap", "Host", "ID Master"};

// Names such as ID Master contain a space and need quoting in SQL. A quote inside the name is not
// escaped, so this suits only names without one.
std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// The engine's indexes of each table, by name.
const std::vector<const char*> kIndexedColumns[] = {{"CPU ID", "Cpu Type Name", "Relay UNIT ID"},
                                                    {"CPU ID", "Network Number", "UNIT ID"},
                                                    {"CPU ID", "DRIVE ID"},
                                                    {"DRIVE ID"},
                                                    {"CPU ID", "Network Number"},
                                                    {"CPU ID"},
                                                    {"CPU ID"},
                                                    {"CPU ID", "DRIVE ID", "UNIT ID"}};

// The file read directly, without the engine.
class RawFile {
public:
    // Opening read-only also means that a missing file is an error and is not created. The check
    // is an EXPECT because a constructor cannot use the ASSERT macros, so after a failure the
    // object still exists and its queries fail in turn.
    explicit RawFile(const std::string& path) {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    }
    // SQLite can hand back a connection even when opening fails, and it needs closing too; closing
    // a null one does nothing. Copying is disabled so that the connection is closed once.
    ~RawFile() { sqlite3_close(m_db); }
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    // Every row of a statement, each column as text ("NULL" for Null).
    std::vector<std::vector<std::string>> Rows(const std::string& sql) {
        std::vector<std::vector<std::string>> rows;
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        // After a failed prepare the statement is null, so the loop is skipped and an empty result
        // is returned; finalizing null is harmless.
        while (st != nullptr && sqlite3_step(st) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                // The text belongs to SQLite and lasts only until the next step, so it is copied
                // into the row at once. Numbers arrive as text too, which is why expected values
                // are written like "-1".
                const auto* text = sqlite3_column_text(st, i);
                row.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
            }
            rows.push_back(row);
        }
        sqlite3_finalize(st);
        return rows;
    }

private:
    sqlite3* m_db = nullptr;
};

// Builds the type as it is declared in the file's schema. Only text carries its size, for example
// TEXT(20); an unknown type gives a question mark, which matches no real column and so fails the
// comparison.
std::string DeclaredType(const _STFIELDDATA& field) {
    switch (field.nFieldType) {
        case kFieldTypeBoolean:
            return "BIT";
        case kFieldTypeInteger:
            return "SHORT";
        case kFieldTypeLong:
            return "LONG";
        case kFieldTypeText:
            return "TEXT(" + std::to_string(field.lFieldSize) + ")";
        default:
            return "?";
    }
}

// Binary mode keeps each byte as stored, zeros and line ends included, so two results can be
// compared for exact equality.
std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CreationTest : public HandlerTest {};

TEST_F(CreationTest, NewFileHasTheEightTablesWithColumnsInCatalogueOrder) {
    ASSERT_EQ(api().CreateShareDataBase(0), 0u);
    EXPECT_EQ(Selector(), 0);
    EXPECT_EQ(database(handler), nullptr);
    EXPECT_EQ(recordset(handler), nullptr);

    RawFile file(DatabasePath());
    // Besides the engine's own table, the catalogue's eight and nothing else.
    std::vector<std::vector<std::string>> expected;
    for (const char* table : kTables) expected.push_back({table});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(file.Rows(std::string("SELECT name FROM sqlite_master WHERE type = 'table' AND name <> '") +
                        dao::kPropertiesTable + "' ORDER BY name"),
              expected);
    for (std::uint16_t kind = 0; kind < 8; ++kind) {
        SCOPED_TRACE(kTables[kind]);
        const auto columns = file.Rows("PRAGMA table_info(" + Quoted(kTables[kind]) + ")");
        ASSERT_EQ(columns.size(), static_cast<std::size_t>(FieldCount(handler, kind)));
        for (std::size_t p = 0; p < columns.size(); ++p) {
            _STFIELDDATA field{};
            ASSERT_EQ(FieldAt(handler, kind, static_cast<std::int32_t>(p), &field), 1);
            EXPECT_EQ(columns[p][1], field.szFieldName) << "column " << p;
            EXPECT_EQ(columns[p][2], DeclaredType(field)) << field.szFieldName;
        }
        // No key; the engine's own indexes on the columns rows are selected by.
        std::vector<std::vector<std::string>> indexes;
        for (const char* column : kIndexedColumns[kind]) indexes.push_back({std::string(kTables[kind]) + "." + column});
        EXPECT_EQ(file.Rows("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = '" +
                            std::string(kTables[kind]) + "' ORDER BY name"),
                  indexes);
    }
    // The text widths the records rely on.
    const auto station = file.Rows("PRAGMA table_info(\"Station\")");
    EXPECT_EQ(station[3][1] + " " + station[3][2], "Cpu Type Name TEXT(20)");
    const auto fileColumns = file.Rows("PRAGMA table_info(\"File\")");
    EXPECT_EQ(fileColumns[2][1] + " " + fileColumns[2][2], "File Name TEXT(13)");
    EXPECT_EQ(fileColumns[7][1] + " " + fileColumns[7][2], "File Title TEXT(33)");
    const auto cnct = file.Rows("PRAGMA table_info(\"Cnct\")");
    EXPECT_EQ(cnct[33][1] + " " + cnct[33][2], "IP Address TEXT(100)");
}

TEST_F(CreationTest, OnlyTheOneRecordTablesHoldARowOfDefaults) {
    ASSERT_EQ(api().CreateShareDataBase(0), 0u);
    RawFile file(DatabasePath());
    using Rows = std::vector<std::vector<std::string>>;
    // Comparing the whole result also fixes the number of rows at one. The values are the
    // catalogue defaults, -1 for Host and 1 for each ID Master column.
    EXPECT_EQ(file.Rows("SELECT * FROM \"Host\""), (Rows{{"-1"}}));
    EXPECT_EQ(file.Rows("SELECT * FROM \"ID Master\""), (Rows{{"1", "1", "1"}}));
    for (const char* table : {"Station", "Unit", "Drive", "File", "Cnct", "Overlap"}) {
        EXPECT_EQ(file.Rows(std::string("SELECT count(*) FROM ") + Quoted(table)), (Rows{{"0"}})) << table;
    }
}

TEST_F(CreationTest, NewFileCarriesTheLocaleAndFormatVersion) {
    ASSERT_EQ(api().CreateShareDataBase(0), 0u);
    // These two properties are read back through the engine, since they are what it reports to
    // whoever opens the file.
    CDaoDatabase database;
    database.Open(DatabasePath().c_str(), false, true, "");
    EXPECT_EQ(database.GetConnectLocale(), ";LANGID=0x0409;CP=1252;COUNTRY=0");
    EXPECT_EQ(database.GetVersion(), 32);
}

struct ExistingCase {
    const char* name;
    bool database;  // a share database rather than an arbitrary file
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const ExistingCase& c, std::ostream* os) {
    *os << c.name;
}

class CreationOverExisting : public CreationTest, public ::testing::WithParamInterface<ExistingCase> {};

TEST_P(CreationOverExisting, ExistingFileIsLeftByteForByteAndTheSelectorUnchanged) {
    if (GetParam().database) {
        ASSERT_EQ(api().CreateShareDataBase(0), 0u);
        ASSERT_EQ(api().CloseShareDataBase(), 0u);
        // A row, so that the file differs from a fresh one.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(DatabasePath().c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "INSERT INTO \"Station\" (\"CPU ID\") VALUES (5)", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    } else {
        std::ofstream(DatabasePath(), std::ios::binary) << std::string("not a database\0\x01\xFF", 17);
    }
    const std::string before = Contents(DatabasePath());

    EXPECT_EQ(api().CreateShareDataBase(0), static_cast<std::uint32_t>(dao::jet::kDatabaseExists));
    EXPECT_EQ(Contents(DatabasePath()), before);
    EXPECT_EQ(Selector(), varnel::kNoKind);
    EXPECT_EQ(database(handler), nullptr);
}

// The lambda uses the case name as the test's suffix in place of an index; GoogleTest accepts only
// letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Creation, CreationOverExisting,
                         ::testing::Values(ExistingCase{"ShareDatabase", true}, ExistingCase{"OtherFile", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CreationTest, FailuresBeforeTheFileExistsCreateNothingAndKeepTheSelector) {
    // A kind the catalogue lacks: the path is the bare folder.
    EXPECT_NE(api().CreateShareDataBase(1), 0u);
    EXPECT_EQ(Selector(), varnel::kNoKind);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    // A folder that does not exist.
    manager->SetNetInfoPath((dir.path() + "/missing").c_str());
    EXPECT_EQ(api().CreateShareDataBase(0), static_cast<std::uint32_t>(dao::jet::kInvalidPath));
    EXPECT_EQ(Selector(), varnel::kNoKind);

    // A path too long for the path buffer.
    manager->SetNetInfoPath((dir.path() + "/" + std::string(300, 'f')).c_str());
    EXPECT_EQ(api().CreateShareDataBase(0), static_cast<std::uint32_t>(dao::jet::kInvalidPath));
    EXPECT_EQ(Selector(), varnel::kNoKind);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    EXPECT_EQ(database(handler), nullptr);
}

TEST_F(CreationTest, WithoutASelectorToRecordNothingIsCreated) {
    // The selected kind is stored with the active quessor, so without one there is nowhere to
    // record it. Creation then returns 1 before making a file.
    manager->SetActiveQuessor(nullptr);
    EXPECT_EQ(api().CreateShareDataBase(0), 1u);

    // A handler that was given no manager still initializes, but creation gives the same answer as
    // with a manager that has no active quessor.
    GCVarnelShareDBHandler unbound;
    EXPECT_EQ(unbound.Initialize(), 0u);
    EXPECT_EQ(unbound.CreateShareDataBase(0), 1u);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
