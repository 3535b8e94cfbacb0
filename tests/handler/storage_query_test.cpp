// Queries as values: their Jet SQL is the text a recordset over them would
// be opened on, and their rows convert every stored value exactly as a
// recordset's field reads do (the services' own statements, through
// GetShareDBDataSQL, are the reference).

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "RecordsFixture.h"
#include "storage/Query.h"
#include "topology/Reads.h"

namespace {

using varnel::kTableStation;
using varnel::kTableUnit;
using varnel::storage::JetHead;
using varnel::storage::JetSql;
using varnel::storage::Query;
namespace queries = varnel::topology::queries;

// Passed as the first argument of every rendering below, so all the cases are looked up in the
// same way.
constexpr std::uint16_t kNetworkInformation = 0;

// Each condition takes one pointer, and the field's type decides how the value behind it is read
// and printed: a Long as digits, a Boolean as True, a Text in double quotes.
TEST(StorageQuery, RendersAsTheServicesJetSql) {
    const std::int32_t three = 3;
    const std::int32_t twelve = 12;
    const std::int32_t five = 5;
    const std::int32_t ccLink = 1;
    const std::int32_t two = 2;
    const std::int32_t twentyFive = 25;
    // Any nonzero value does for a Boolean; the rendered text says True and not 7.
    const std::int32_t yes = 7;
    const std::array<const void*, 1> cpu3 = {&three};
    const std::array<const void*, 1> unit12 = {&twelve};
    const std::array<const void*, 1> unit25 = {&twentyFive};
    const std::array<const void*, 1> valid = {&yes};
    // The order has to match the conditions of the query: CPU ID 5, Link Type 1, Station Number 2.
    const std::array<const void*, 3> own = {&five, &ccLink, &two};
    // For a text the pointer leads to the characters themselves. The quote inside VX"300 is
    // doubled in the statement, so it does not end the literal.
    const std::array<const void*, 1> text = {"VX\"300"};
    struct Case {
        std::string rendered;
        const char* expected;
    };
    // FIELD_END marks an unused condition slot. An order value of 2 gives DESC, and 0 with
    // FIELD_END gives no ORDER BY at all. In the last case the column list does not narrow the
    // star, and kTitle changes only the spelling of the keywords.
    const Case cases[] = {
        {JetSql(kNetworkInformation, queries::kUnitsOfCpu(FIELD_HEAD_IO_NUMBER), cpu3),
         "SELECT * FROM [Unit] WHERE Unit.[CPU ID] = 3 ORDER BY Unit.[Head IO Number]"},
        {JetSql(kNetworkInformation, queries::kStationsBehind, unit12),
         "SELECT * FROM [Station] WHERE Station.[Relay UNIT ID] = 12 ORDER BY Station.[Cnct Station Number]"},
        {JetSql(kNetworkInformation, queries::kStationsOnRelay, unit12),
         "SELECT * FROM [Station] WHERE Station.[Relay UNIT ID] = 12"},
        {JetSql(kNetworkInformation, queries::kUnitsWithID, unit25), "SELECT * FROM [Unit] WHERE Unit.[UNIT ID] = 25"},
        {JetSql(kNetworkInformation, queries::kOwnCCLinkUnit, own),
         "SELECT * FROM [Unit] WHERE (((Unit.[CPU ID])=5) AND ((Unit.[Link Type])=1) AND "
         "((Unit.[Station Number])=2))"},
        {JetSql(kNetworkInformation, queries::kStationsOfType, text),
         R"(SELECT * FROM [Station] WHERE Station.[Cpu Type Name] = "VX""300")"},
        {JetSql(kNetworkInformation, Query{kTableStation, {FIELD_VALID, FIELD_END, FIELD_END}}, valid),
         "SELECT * FROM [Station] WHERE Station.[Valid] = True"},
        {JetSql(kNetworkInformation, Query{kTableUnit, {FIELD_END, FIELD_END, FIELD_END}, 2, FIELD_UNIT_ID}, {}),
         "SELECT * FROM [Unit] ORDER BY Unit.[UNIT ID] DESC"},
        // GetAllID's listing.
        {JetSql(kNetworkInformation,
                Query{kTableUnit, {FIELD_END, FIELD_END, FIELD_END}, 0, FIELD_END, {FIELD_UNIT_ID, FIELD_END}}, {},
                JetHead::kTitle),
         "Select * From [Unit]"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.rendered, c.expected);
    // A name the catalogue lacks has no text.
    EXPECT_EQ(JetSql(kNetworkInformation, Query{kTableUnit, {FIELD_FILE_NAME, FIELD_END, FIELD_END}}, cpu3), "");
}

// Reads the same row by two routes, once as a query value and once as SQL text over a recordset,
// and compares the outcomes byte by byte.
class StorageQueryRows : public RecordsTest {
protected:
    // Sets one column of CPU 1's Station row past the engine's checks, as
    // another tool could.
    void StoreRaw(const char* column, const char* value) {
        ExecRaw(std::string(R"(PRAGMA ignore_check_constraints=1; UPDATE "Station" SET ")") + column + "\" = " + value +
                " WHERE \"CPU ID\" = 1");
    }
    // Every call uses a connection of its own and closes it before returning, so the change is
    // committed when the handler reads next. The statement is checked with EXPECT so that the
    // close is still reached after a failure.
    void ExecRaw(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(DatabasePath().c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    // The status and count are kept beside the bytes, so two routes that fail differently are told
    // apart even if both leave the record alone.
    struct Read {
        std::uint32_t status;
        std::int32_t count;
        std::vector<unsigned char> bytes;
    };
    // CPU 1's Station row into a record filled with 0xCD first.
    Read ByQuery() {
        // Both routes start from the same filling, so a member that one of them writes and the
        // other leaves shows up as a difference.
        _STDBSTATIONINFO station;
        std::memset(&station, 0xCD, sizeof station);
        std::int32_t count = 1;
        const std::uint32_t status = api().GetShareDBData(kTableStation, varnel::kIDKindCpu, 1, &station, &count);
        return Read{status, count, Bytes(station)};
    }
    // The statement has to pick the same row as the CPU identifier 1 in ByQuery, or the comparison
    // would mean nothing.
    Read ByRecordset() {
        _STDBSTATIONINFO station;
        std::memset(&station, 0xCD, sizeof station);
        std::int32_t count = 1;
        const std::uint32_t status =
            varnel::GetShareDBDataSQL(varnel::SessionOf(handler), kTableStation,
                                      "SELECT * FROM [Station] WHERE Station.[CPU ID] = 1", &station, &count)
                .ToHost();
        return Read{status, count, Bytes(station)};
    }
    // Takes the whole record, so no member can be left out of the comparison.
    static std::vector<unsigned char> Bytes(const _STDBSTATIONINFO& station) {
        const auto* p = reinterpret_cast<const unsigned char*>(&station);
        return {p, p + sizeof station};
    }
};

// No expected value is spelled out: for a stored 70000 the test asks only that both routes make
// the same of it, be it a value or an error.
TEST_F(StorageQueryRows, ConvertEveryStoredValueAsARecordsetDoes) {
    struct Case {
        const char* column;
        const char* value;
    };
    const Case cases[] = {
        {"Cpu Series", "70000"},                            // beyond 16 bits
        {"Cpu Series", "'three'"},                          // text in a number column
        {"Cpu Series", "2.5"},                              // a real
        {"Relay UNIT ID", "8589934592"},                    // beyond 32 bits
        {"Relay UNIT ID", "NULL"},                          // Null leaves the member
        {"Valid", "5"},                                     // any nonzero Boolean
        {"Valid", "-1"},                                    // Jet's True
        {"Cpu Type Name", "NULL"},                          // Null text
        {"Cpu Type Name", "'VX-' || char(196) || '00'"},    // beyond ASCII: code page 1252
        {"Cpu Type Name", "'ABCDEFGHIJKLMNOPQRSTUVWXYZ'"},  // wider than the member
        {"Cpu Type Name", "12345"},                         // a number in a text column
        {"Cpu Type Name", "'VX' || char(0) || 'R'"},        // an inner NUL
        {"Cpu Type Name", "x'FF41'"},                       // not UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " = " + c.value);
        // Every case starts from a fresh, valid row and spoils a single column, so a difference
        // points to that column.
        Store<_STDBSTATIONINFO>(kTableStation, {Station(1, "VX-300", 1, 2)});
        StoreRaw(c.column, c.value);
        const Read query = ByQuery();
        const Read recordset = ByRecordset();
        EXPECT_EQ(query.status, recordset.status);
        EXPECT_EQ(query.count, recordset.count);
        EXPECT_EQ(query.bytes, recordset.bytes);
        // The table is emptied so that the next case can store CPU 1 again.
        ExecRaw("DELETE FROM \"Station\"");
    }
}

TEST_F(StorageQueryRows, AnotherProcesssCommitIsSeenByTheNextCall) {
    Store<_STDBSTATIONINFO>(kTableStation, {Station(1, "VX-300", 1, 2)});
    // This first read matters: anything the handler keeps from it must not hide the change that
    // the separate connection commits next.
    EXPECT_EQ(ByQuery().status, 0u);
    StoreRaw("Cpu Series", "3");
    _STDBSTATIONINFO station{};
    std::int32_t count = 1;
    ASSERT_EQ(api().GetShareDBData(kTableStation, varnel::kIDKindCpu, 1, &station, &count), 0u);
    EXPECT_EQ(station.nCpuSeries, 3);
}

}  // namespace
