// Reading rows: the count protocol, selection by identifier kind and by each
// field type, sorting, and refusals.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "RecordsFixture.h"
#include "records/Statement.h"

namespace {

// Calls into the core behind the handler.
std::uint32_t Ex(GCVarnelShareDBHandler& h, std::uint16_t table, _FieldID select, void* value, std::int32_t order,
                 _FieldID sort, void* data, std::int32_t* count) {
    return varnel::GetShareDBDataEx(varnel::SessionOf(h), table, select, value, order, sort, data, count).ToHost();
}

using varnel::kTableFile;
using varnel::kTableIDMaster;
using varnel::kTableStation;
using varnel::kTableUnit;

class RecordsReadTest : public RecordsTest {
protected:
    // Rows of a table selected on one field by the query engine.
    template <typename Record>
    std::vector<Record> Select(std::uint16_t table, _FieldID field, const void* value, std::int32_t order = 0,
                               _FieldID sort = FIELD_END) {
        void* v = const_cast<void*>(value);
        std::int32_t count = 0;
        EXPECT_EQ(Ex(handler, table, field, v, order, sort, nullptr, &count), 0u);
        std::vector<Record> rows(static_cast<std::size_t>(count));
        EXPECT_EQ(Ex(handler, table, field, v, order, sort, rows.data(), &count), 0u);
        return rows;
    }

    static std::vector<std::int32_t> UnitIDs(const std::vector<_STDBUNITINFO>& units) {
        std::vector<std::int32_t> ids;
        ids.reserve(units.size());
        for (const auto& u : units) ids.push_back(std::int32_t{u.lUnitID});
        return ids;
    }
};

TEST(RecordsStatement, ComposesTheEngineTexts) {
    using namespace varnel::records;
    std::string sql = SelectAllFrom("Unit");
    AppendClause(sql, WhereEquals("Unit", "CPU ID", 3));
    AppendClause(sql, OrderBy("Unit", "Head IO Number", false));
    EXPECT_EQ(sql, "SELECT * FROM [Unit] WHERE Unit.[CPU ID] = 3 ORDER BY Unit.[Head IO Number]");

    EXPECT_EQ(WhereEquals("Unit", "CPU ID", -5), "WHERE Unit.[CPU ID] = -5");
    EXPECT_EQ(OrderBy("Unit", "Limit", true), "ORDER BY Unit.[Limit] DESC");
    EXPECT_EQ(SelectAllFromTable("ID Master"), "Select * From [ID Master]");
    EXPECT_EQ(BooleanLiteral(0x10000), "True");
    EXPECT_EQ(BooleanLiteral(0), "False");
    EXPECT_EQ(TextLiteral("Q\"03\"\""), "\"Q\"\"03\"\"\"\"\"");
    EXPECT_EQ(TextLiteral(""), "\"\"");
}

TEST_F(RecordsReadTest, CountProtocol) {
    Store<_STDBUNITINFO>(kTableUnit, {Unit(1, 3), Unit(2, 3), Unit(3, 3), Unit(4, 3), Unit(5, 3), Unit(6, 4)});

    // A null array: the entry value is no capacity, all rows are counted.
    std::int32_t count = 0;
    EXPECT_EQ(api().GetShareDBData(kTableUnit, 0, 3, nullptr, &count), 0u);
    EXPECT_EQ(count, 5);

    // Capacity 2 over 5 rows: two elements filled, the third untouched.
    _STDBUNITINFO units[3];
    std::memset(units, 0xAB, sizeof units);
    count = 2;
    EXPECT_EQ(api().GetShareDBData(kTableUnit, 0, 3, units, &count), 0u);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(units[0].lUnitID, 1);
    EXPECT_EQ(units[1].lUnitID, 2);
    EXPECT_EQ(units[1].lCpuID, 3);
    EXPECT_EQ(units[2].lUnitID, static_cast<std::int32_t>(0xABABABAB));

    // A capacity below 1 stores nothing but still counts.
    count = -1;
    EXPECT_EQ(api().GetShareDBData(kTableUnit, 0, 3, units, &count), 0u);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(units[2].lUnitID, static_cast<std::int32_t>(0xABABABAB));

    // An empty result.
    count = 42;
    EXPECT_EQ(api().GetShareDBData(kTableUnit, 0, 99, units, &count), 0u);
    EXPECT_EQ(count, 0);
}

TEST_F(RecordsReadTest, SelectsByIdentifierKind) {
    Store<_STDBUNITINFO>(kTableUnit, {Unit(1, 3, 30), Unit(2, 3), Unit(3, -1), Unit(4, 5, 30)});
    _STDBDRIVEINFO drives[2] = {{7, 3, 0, 0, 0}, {8, 5, 0, 0, 0}};
    ASSERT_EQ(api().SetShareDBData(varnel::kTableDrive, drives, 2), 0u);
    _STDBFILEINFO files[2] = {};
    files[0].lDriveID = 8;
    files[1].lDriveID = 7;
    std::strcpy(files[1].szFileName, "MAIN.QPG");
    ASSERT_EQ(api().SetShareDBData(kTableFile, files, 2), 0u);

    EXPECT_EQ(UnitIDs(Read<_STDBUNITINFO>(kTableUnit, 0, 3)), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(UnitIDs(Read<_STDBUNITINFO>(kTableUnit, 1, 4)), (std::vector<std::int32_t>{4}));
    // -1 is an ordinary value here.
    EXPECT_EQ(UnitIDs(Read<_STDBUNITINFO>(kTableUnit, 0, -1)), (std::vector<std::int32_t>{3}));
    // A kind outside the identifier kinds names a (numeric) field directly.
    EXPECT_EQ(UnitIDs(Read<_STDBUNITINFO>(kTableUnit, FIELD_HEAD_IO_NUMBER, 30)), (std::vector<std::int32_t>{1, 4}));

    auto byCpu = Read<_STDBDRIVEINFO>(varnel::kTableDrive, 0, 5);
    ASSERT_EQ(byCpu.size(), 1u);
    EXPECT_EQ(byCpu[0].lDriveID, 8);
    auto byDrive = Read<_STDBFILEINFO>(kTableFile, 2, 7);
    ASSERT_EQ(byDrive.size(), 1u);
    EXPECT_STREQ(byDrive[0].szFileName, "MAIN.QPG");
}

// What a read leaves kept for the next (the connection, its statements and
// translations, the columns its rows were read for) never hides another
// process's commit from the very next read.
TEST_F(RecordsReadTest, AnotherProcesssCommitIsSeenByTheVeryNextRead) {
    Store<_STDBUNITINFO>(kTableUnit, {Unit(1, 7, 10), Unit(2, 7, 20)});
    auto allUnitIds = [this] {
        std::vector<std::int32_t> ids(8);
        auto count = static_cast<std::int32_t>(ids.size());
        EXPECT_EQ(api().GetAllID(1, ids.data(), &count), 0u);
        ids.resize(static_cast<std::size_t>(std::min<std::int32_t>(count, 8)));
        return ids;
    };
    // The second round runs on what the first kept.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(UnitIDs(Read<_STDBUNITINFO>(kTableUnit, 0, 7)), (std::vector<std::int32_t>{1, 2}));
        ASSERT_EQ(allUnitIds(), (std::vector<std::int32_t>{1, 2}));
    }

    // Another process adds a unit and changes one in place, and ends.
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        _STDBUNITINFO added = Unit(3, 7, 30);
        const bool done = api().SetShareDBData(kTableUnit, &added, 1) == 0 && api().SetDataToLimitInUnit(1, 5) == 0;
        _exit(done ? 0 : 1);
    }
    int waited = 0;
    ASSERT_EQ(waitpid(writer, &waited, 0), writer);
    ASSERT_TRUE(WIFEXITED(waited) && WEXITSTATUS(waited) == 0);

    EXPECT_EQ(allUnitIds(), (std::vector<std::int32_t>{1, 2, 3}));
    const std::vector<_STDBUNITINFO> units = Read<_STDBUNITINFO>(kTableUnit, 0, 7);
    EXPECT_EQ(UnitIDs(units), (std::vector<std::int32_t>{1, 2, 3}));
    ASSERT_FALSE(units.empty());
    EXPECT_EQ(units[0].lLimit, 5);
}

TEST_F(RecordsReadTest, SelectionByEachFieldType) {
    Store<_STDBSTATIONINFO>(kTableStation, {Station(1, "VX-300", 1, -1), Station(2, "VX-400", 0, 3),
                                            Station(3, "VX-300", 1, 3), Station(-5, "VX-500", 0, 0)});
    auto cpuIDs = [](const std::vector<_STDBSTATIONINFO>& rows) {
        std::vector<std::int32_t> ids;
        ids.reserve(rows.size());
        for (const auto& r : rows) ids.push_back(std::int32_t{r.lCpuID});  // a copy: the member is packed
        return ids;
    };

    // Boolean: any nonzero 32-bit value is True, even with zero low bits.
    const std::int32_t highBitOnly = 0x10000;
    const std::int32_t no = 0;
    EXPECT_EQ(cpuIDs(Select<_STDBSTATIONINFO>(kTableStation, FIELD_VALID, &highBitOnly)),
              (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(cpuIDs(Select<_STDBSTATIONINFO>(kTableStation, FIELD_VALID, &no)), (std::vector<std::int32_t>{2, -5}));

    // Integer: 16 bits taken as unsigned, so all bits set compares with 65535
    // and finds no row, not even the one whose column holds -1.
    const std::uint16_t allOnes = 0xFFFF;
    const std::int16_t three = 3;
    EXPECT_TRUE(Select<_STDBSTATIONINFO>(kTableStation, FIELD_CPU_SERIES, &allOnes).empty());
    EXPECT_EQ(cpuIDs(Select<_STDBSTATIONINFO>(kTableStation, FIELD_CPU_SERIES, &three)),
              (std::vector<std::int32_t>{2, 3}));

    // Long, negative.
    const std::int32_t minusFive = -5;
    EXPECT_EQ(cpuIDs(Select<_STDBSTATIONINFO>(kTableStation, FIELD_CPU_ID, &minusFive)),
              (std::vector<std::int32_t>{-5}));

    // Text: exact match only.
    EXPECT_EQ(cpuIDs(Select<_STDBSTATIONINFO>(kTableStation, FIELD_CPU_TYPE_NAME, "VX-300")),
              (std::vector<std::int32_t>{1, 3}));
    EXPECT_TRUE(Select<_STDBSTATIONINFO>(kTableStation, FIELD_CPU_TYPE_NAME, "VX-30").empty());
}

TEST_F(RecordsReadTest, TextSelectionMatchesQuotesBracketsAndSqlWordsLiterally) {
    const std::vector<std::string> names = {"Q\"03",    "\"",         "\"\"", "a\"\"b", "[Unit]", R"(x" OR "1"="1)",
                                            "' OR 1=1", "VX-300] --", "Null", "True",   "%",      "VX-300"};
    std::vector<_STDBSTATIONINFO> stations;
    for (std::size_t i = 0; i < names.size(); ++i)
        stations.push_back(Station(static_cast<std::int32_t>(i + 1), names[i].c_str()));
    Store(kTableStation, stations);

    for (std::size_t i = 0; i < names.size(); ++i) {
        auto rows = Select<_STDBSTATIONINFO>(kTableStation, FIELD_CPU_TYPE_NAME, names[i].c_str());
        ASSERT_EQ(rows.size(), 1u) << names[i];
        EXPECT_EQ(rows[0].lCpuID, static_cast<std::int32_t>(i + 1)) << names[i];
        EXPECT_EQ(rows[0].szCpuTypeName, names[i]);
    }
}

TEST_F(RecordsReadTest, SortOrders) {
    Store<_STDBUNITINFO>(kTableUnit, {Unit(1, 3, 30), Unit(2, 3, 10), Unit(3, 3, 20), Unit(4, 9, 0)});
    const std::int32_t cpu = 3;
    EXPECT_EQ(UnitIDs(Select<_STDBUNITINFO>(kTableUnit, FIELD_CPU_ID, &cpu, 1, FIELD_HEAD_IO_NUMBER)),
              (std::vector<std::int32_t>{2, 3, 1}));
    EXPECT_EQ(UnitIDs(Select<_STDBUNITINFO>(kTableUnit, FIELD_CPU_ID, &cpu, 2, FIELD_HEAD_IO_NUMBER)),
              (std::vector<std::int32_t>{1, 3, 2}));
    // No sort: the sort field is not looked up (FIELD_END names none), and the
    // rows come in the order they were stored.
    EXPECT_EQ(UnitIDs(Select<_STDBUNITINFO>(kTableUnit, FIELD_CPU_ID, &cpu, 0, FIELD_END)),
              (std::vector<std::int32_t>{1, 2, 3}));
    // No selection, descending over the whole table.
    EXPECT_EQ(UnitIDs(Select<_STDBUNITINFO>(kTableUnit, FIELD_END, nullptr, 2, FIELD_UNIT_ID)),
              (std::vector<std::int32_t>{4, 3, 2, 1}));
}

TEST_F(RecordsReadTest, FieldsTheTableLacksAreRefusedBeforeAnythingIsOpened) {
    // Without the file, anything that opened it would fail with an engine error.
    std::filesystem::remove(DatabasePath());
    std::int32_t count = 0;
    ASSERT_NE(api().GetShareDBData(kTableUnit, 0, 3, nullptr, &count), 0u);
    ASSERT_NE(api().GetShareDBData(kTableUnit, 0, 3, nullptr, &count), 1u);

    const std::int32_t value = 3;
    _STDBFILEINFO files[1];
    std::memset(files, 0xCD, sizeof files);
    count = 77;
    // "File" has no "CPU ID".
    EXPECT_EQ(api().GetShareDBData(kTableFile, 0, 3, files, &count), 1u);
    // A kind naming no field at all.
    EXPECT_EQ(api().GetShareDBData(kTableUnit, 0xFFFF, 3, files, &count), 1u);
    // A kind naming a text field: the identifier is a number, not a string.
    EXPECT_EQ(api().GetShareDBData(kTableStation, FIELD_CPU_TYPE_NAME, 0x41414141, files, &count), 1u);
    // A sort field the table lacks.
    EXPECT_EQ(
        Ex(handler, kTableUnit, FIELD_CPU_ID, const_cast<std::int32_t*>(&value), 1, FIELD_FILE_NAME, files, &count),
        1u);
    EXPECT_EQ(count, 77);
    EXPECT_EQ(files[0].lDriveID, static_cast<std::int32_t>(0xCDCDCDCD));
}

TEST_F(RecordsReadTest, EngineErrorsAndTablesWithoutRecordType) {
    // A table kind the catalogue lacks names no table: the engine refuses the
    // statement and the count is left alone.
    std::int32_t count = 77;
    const std::uint32_t status = Ex(handler, 9, FIELD_END, nullptr, 0, FIELD_END, nullptr, &count);
    EXPECT_NE(status, 0u);
    EXPECT_NE(status, 1u);
    EXPECT_EQ(count, 77);

    // "ID Master" has rows but no record type: rows are counted, none stored.
    std::int32_t untouched[4] = {5, 5, 5, 5};
    count = 4;
    EXPECT_EQ(Ex(handler, kTableIDMaster, FIELD_END, nullptr, 0, FIELD_END, untouched, &count), 0u);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(untouched[0], 5);
}

}  // namespace
