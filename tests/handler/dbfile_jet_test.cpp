// Jet copies of the share database: an upload from a folder holding one
// converts it, a check tests it, and a Jet 3.0 share database's columns
// (Boolean, Integer, Long, Text(n)) come out exactly as the catalogue's.
//
// No Jet copy of a share database exists among the test files (and no tool
// here writes Jet files), so the two halves are shown apart: real Jet files
// go through the whole path (header, reader process, import); and the
// import of exactly what the reader hands over for a Jet share database
// (built here from a share database of ours) gives the same schema and a
// database the services work on.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>

#include <VarnelDao/JetError.h>

#include "JetFixtures.h"
#include "handler/dbfile_support.h"
#include "platform/dao/CodePage.h"
#include "platform/dao/Connection.h"
#include "platform/dao/jet/JetChild.h"
#include "platform/dao/jet/JetImport.h"
#include "platform/dao/jet/JetStream.h"

using namespace dbfile_test;

namespace {

// `name` of the Jet fixtures placed in `folder` as the share database's copy.
void PlaceJetCopy(const std::string& name, const std::string& folder) {
    std::filesystem::copy_file(jettest::FixtureFile("jet", name), folder + "/" + kDBName,
                               std::filesystem::copy_options::overwrite_existing);
}

// SQL of the schema (tables and indexes) of a database file, by name.
std::map<std::string, std::string> Schema(const std::string& path) {
    sqlite3* db = nullptr;
    std::map<std::string, std::string> schema;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT name, sql FROM sqlite_schema WHERE sql IS NOT NULL", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            schema[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] =
                reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return schema;
}

template <typename T>
std::string Le(T value) {
    std::string out(sizeof(T), '\0');
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out[i] = static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF);
    return out;
}

// The Jet column for a column of the share database, by its declared type.
dao::jetfile::StreamColumn ColumnOf(const char* name, const std::string& type) {
    dao::jetfile::StreamColumn c;
    c.name = name;
    if (type == "BIT") {
        c.jetType = dao::kTypeBoolean;
    } else if (type == "SHORT") {
        c.jetType = dao::kTypeInteger;
        c.size = 2;
    } else if (type == "LONG") {
        c.jetType = dao::kTypeLong;
        c.size = 4;
    } else {
        c.jetType = dao::kTypeText;
        c.size = static_cast<std::uint16_t>(std::stoi(type.substr(5)));
    }
    return c;
}

std::vector<dao::jetfile::StreamColumn> ColumnsOf(sqlite3* db, const std::string& table) {
    std::vector<dao::jetfile::StreamColumn> columns;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name, type FROM pragma_table_info(?1) ORDER BY cid", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) {
        columns.push_back(ColumnOf(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                   reinterpret_cast<const char*>(sqlite3_column_text(st, 1))));
    }
    sqlite3_finalize(st);
    return columns;
}

// One value of the current row in Jet's bytes.
void WriteValue(dao::jetfile::StreamWriter& w, sqlite3_stmt* st, int col, const dao::jetfile::StreamColumn& column) {
    if (sqlite3_column_type(st, col) == SQLITE_NULL) {
        // A Jet Boolean is never Null.
        if (column.jetType == dao::kTypeBoolean)
            w.Value(std::string(1, '\0'));
        else
            w.Null();
        return;
    }
    const std::int64_t n = sqlite3_column_int64(st, col);
    switch (column.jetType) {
        case dao::kTypeBoolean:
            w.Value(std::string(1, n != 0 ? '\1' : '\0'));
            break;
        case dao::kTypeInteger:
            w.Value(Le(static_cast<std::int16_t>(n)));
            break;
        case dao::kTypeLong:
            w.Value(Le(static_cast<std::int32_t>(n)));
            break;
        default:
            w.Value(dao::codepage::Utf8ToCp1252(reinterpret_cast<const char*>(sqlite3_column_text(st, col))));
    }
}

// What the Jet reader hands over for a Jet 3.0 file (code page 1252) with
// the tables, columns and rows of the share database at `path`: Jet types
// and sizes, values in Jet's bytes.
std::string JetStreamOf(const std::string& path) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    dao::jetfile::StreamWriter w;
    w.File(dao::jetfile::StreamFile{0, 1252, 0x0409});
    for (const std::string& table : kTables) {
        const std::vector<dao::jetfile::StreamColumn> columns = ColumnsOf(db, table);
        w.Table(table, static_cast<std::uint16_t>(columns.size()));
        for (const auto& c : columns) w.Column(c);

        const std::string select = "SELECT * FROM \"" + table + "\" ORDER BY rowid";
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, select.c_str(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            w.BeginRow();
            for (std::size_t i = 0; i < columns.size(); ++i) WriteValue(w, st, static_cast<int>(i), columns[i]);
        }
        sqlite3_finalize(st);
    }
    w.End();
    sqlite3_close(db);
    return w.bytes();
}

class DbFileJet : public HandlerTest {};

TEST_F(DbFileJet, UploadFromAFolderHoldingAJetCopyConvertsIt) {
    JET_REQUIRE_FIXTURES("jet");
    if (!dao::jetfile::ReaderAvailable()) GTEST_SKIP() << "engine built without libmdb";
    CreateDatabase();
    Project copy;
    for (const char* name : {"testV1997.mdb", "test2V2000.mdb"}) {
        PlaceJetCopy(name, copy.dir.path());
        const std::string jetBytes = FileBytes(copy.Path());
        ASSERT_EQ(api().UpLoadDataBase(0, std::string(copy.dir.path()).data()), 0u) << name;
        // The share database is now a database of ours with the Jet file's
        // tables (and so none of the catalogue's: the services say so).
        EXPECT_FALSE(dao::jetfile::IsJetFile(DatabasePath())) << name;
        const auto schema = Schema(DatabasePath());
        EXPECT_EQ(schema.count(std::string(name) == "testV1997.mdb" ? "Table1" : "MSP_PROJECTS"), 1u) << name;
        EXPECT_EQ(schema.count("Unit"), 0u) << name;
        std::int32_t count = 0;
        EXPECT_EQ(api().GetShareDBData(varnel::kTableUnit, varnel::kIDKindCpu, 1, nullptr, &count),
                  std::uint32_t{dao::jet::kTableNotFound});
        EXPECT_EQ(FileBytes(copy.Path()), jetBytes) << "the Jet copy is only read";
        EXPECT_EQ(Entries(dir.path()), std::set<std::string>{kDBName});
        EXPECT_EQ(Entries(copy.dir.path()), std::set<std::string>{kDBName});
    }
}

TEST_F(DbFileJet, ADamagedJetCopyIsRefusedAndChangesNothing) {
    JET_REQUIRE_FIXTURES("jet-bad");
    CreateDatabase();
    AddUnits(api(), 1, 3, 100);
    const std::string before = FileBytes(DatabasePath());
    Project copy;
    std::filesystem::copy_file(jettest::FixtureFile("jet-bad", "usage-map-null-crash.mdb"), copy.Path());
    EXPECT_EQ(api().UpLoadDataBase(0, std::string(copy.dir.path()).data()),
              std::uint32_t{dao::jet::kUnrecognizedFormat});
    EXPECT_EQ(FileBytes(DatabasePath()), before);
    EXPECT_EQ(Entries(dir.path()), std::set<std::string>{kDBName});
}

TEST_F(DbFileJet, CheckTestsAJetCopyWithoutChangingIt) {
    JET_REQUIRE_FIXTURES("jet");
    Project copy;
    const struct {
        const char* folder;
        const char* name;
    } cases[] = {{"jet", "testV1997.mdb"}, {"jet-bad", "props-hang-jet3.mdb"}, {"jet-bad", "ver7.mdb"}};
    for (const auto& c : cases) {
        if (jettest::FixtureFolder(c.folder).empty()) continue;
        std::filesystem::remove(copy.Path());
        std::filesystem::copy_file(jettest::FixtureFile(c.folder, c.name), copy.Path());
        const std::string bytes = FileBytes(copy.Path());
        std::int32_t sound = -7;
        // A sound Jet file without a "Host" table, and damaged ones: unsound.
        EXPECT_EQ(api().CheckDataBase(0, std::string(copy.dir.path()).data(), &sound), 0u) << c.name;
        EXPECT_EQ(sound, 0) << c.name;
        EXPECT_EQ(FileBytes(copy.Path()), bytes) << c.name;
        EXPECT_EQ(Entries(copy.dir.path()), std::set<std::string>{kDBName}) << c.name;
    }
}

TEST_F(DbFileJet, AJetShareDatabaseGivesTheCataloguesColumnsAndServes) {
    CreateDatabase();
    AddUnits(api(), 7, 3, 100);
    ASSERT_EQ(api().ChangeHostStation(7), 0u);
    std::int32_t id = 0;
    ASSERT_EQ(api().GetNewID(varnel::kIDKindCpu, 5, &id), 0u);
    ASSERT_EQ(handler.CloseShareDataBase(), 0u);

    // The share database as a Jet 3.0 file would hand it over, imported.
    auto imported = dao::jetfile::ImportJetStream(JetStreamOf(DatabasePath()), kDBName, false);
    Project converted;
    {
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(imported->handle(), "VACUUM INTO ?1", -1, &st, nullptr), SQLITE_OK);
        sqlite3_bind_text(st, 1, converted.Path().c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
    }
    imported.reset();

    // Exactly the columns (names, order, declared types, constraints) and
    // indexes that creation from the catalogue makes, and the same rows.
    auto ours = Schema(DatabasePath());
    auto theirs = Schema(converted.Path());
    ASSERT_GT(ours.size(), kTables.size());  // the tables, the properties, indexes
    EXPECT_EQ(theirs, ours);
    EXPECT_EQ(Contents(converted.Path()), Contents(DatabasePath()));

    // The services read and write it.
    ASSERT_EQ(converted.handler.OpenShareDataBase(0, 0), 0u);
    EXPECT_EQ(UnitCount(converted.handler, 7), 3);
    std::int32_t host = 0;
    EXPECT_EQ(converted.handler.GetHostStation(&host), 0u);
    EXPECT_EQ(host, 7);
    std::int32_t next = 0;
    EXPECT_EQ(converted.handler.GetNewID(varnel::kIDKindCpu, 1, &next), 0u);
    EXPECT_EQ(next, id + 5);
    AddUnits(converted.handler, 8, 2, 300);
    EXPECT_EQ(UnitCount(converted.handler, 8), 2);
}

}  // namespace
