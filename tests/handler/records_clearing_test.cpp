// Clearing tables: the guarded table's password, selection by identifier,
// whole tables, and one-record tables.

#include <stdlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "RecordsFixture.h"

namespace {

// The clearing password is read once per process, so it is set before any
// test runs. The handler tests of every module share this value.
constexpr const char* kTestPassword = "test-clear-password";
const bool kPasswordConfigured = setenv(varnel::kClearPasswordVariable, kTestPassword, 1) == 0;

using varnel::kAllRows;
using varnel::kTableHost;
using varnel::kTableIDMaster;
using varnel::kTableStation;
using varnel::kTableUnit;

class RecordsClearingTest : public RecordsTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(kPasswordConfigured);
        RecordsTest::SetUp();
    }

    std::uint32_t Clear(std::uint16_t table, const char* password, std::uint16_t idKind, std::int32_t id) {
        std::string copy = password ? password : "";
        return api().ClearShareDBData(table, password ? copy.data() : nullptr, idKind, id);
    }

    // Moves every counter off its default.
    void AdvanceCounters() {
        std::int32_t id = 0;
        for (std::uint16_t kind = 0; kind < 3; ++kind) ASSERT_EQ(api().GetNewID(kind, 5, &id), 0u);
    }
    std::int32_t Counter(std::uint16_t kind) {
        std::int32_t id = -99;
        EXPECT_EQ(api().GetNewID(kind, 0, &id), 0u);
        return id;
    }
    std::int32_t Host() {
        std::int32_t host = -99;
        EXPECT_EQ(api().GetHostStation(&host), 0u);
        return host;
    }
    std::int32_t OneRecordRows(std::uint16_t table) {
        // Both one-record tables carry "CPU ID"; count rows whatever it holds.
        std::int32_t total = 0;
        Direct(table == kTableHost ? "SELECT * FROM [Host]" : "SELECT * FROM [ID Master]", [&](CDaoRecordset& rs) {
            for (; !rs.IsEOF(); rs.MoveNext()) ++total;
        });
        return total;
    }
};

TEST_F(RecordsClearingTest, GuardedTableNeedsItsExactPassword) {
    AdvanceCounters();
    for (const char* wrong : {static_cast<const char*>(nullptr), "", "TEST-CLEAR-PASSWORD", "test-clear-passwor",
                              "test-clear-password ", "test-clear-password\xff", "x"}) {
        EXPECT_EQ(Clear(kTableIDMaster, wrong, 0, kAllRows), 1u) << (wrong ? wrong : "(null)");
    }
    EXPECT_EQ(Counter(0), 6);
    EXPECT_EQ(Counter(2), 6);

    EXPECT_EQ(Clear(kTableIDMaster, kTestPassword, 0, kAllRows), 0u);
    for (std::uint16_t kind = 0; kind < 3; ++kind) EXPECT_EQ(Counter(kind), 1) << kind;
    EXPECT_EQ(OneRecordRows(kTableIDMaster), 1);
}

TEST_F(RecordsClearingTest, PasswordIsIgnoredForUnguardedTables) {
    Store<_STDBSTATIONINFO>(kTableStation, {Station(1), Station(2)});
    EXPECT_EQ(Clear(kTableStation, "whatever", 0, 1), 0u);
    EXPECT_EQ(Clear(kTableStation, nullptr, 0, 2), 0u);
    EXPECT_EQ(CountRows(kTableStation, 0, 1) + CountRows(kTableStation, 0, 2), 0);
}

TEST_F(RecordsClearingTest, ClearsByIdentifierOrWholeTableAndNothingCascades) {
    Store<_STDBSTATIONINFO>(kTableStation, {Station(5), Station(6)});
    Store<_STDBUNITINFO>(kTableUnit, {Unit(1, 5), Unit(2, 6), Unit(3, 5), Unit(4, 7)});

    EXPECT_EQ(Clear(kTableUnit, nullptr, 0, 5), 0u);
    EXPECT_EQ(CountRows(kTableUnit, 0, 5), 0);
    EXPECT_EQ(CountRows(kTableUnit, 0, 6), 1);
    EXPECT_EQ(CountRows(kTableUnit, 0, 7), 1);
    EXPECT_EQ(CountRows(kTableStation, 0, 5), 1);  // the station stays

    EXPECT_EQ(Clear(kTableUnit, nullptr, 1, 4), 0u);  // by its own identifier
    EXPECT_EQ(CountRows(kTableUnit, 0, 7), 0);
    EXPECT_EQ(CountRows(kTableUnit, 0, 6), 1);

    // -1 clears everything, whatever the identifier kind says.
    EXPECT_EQ(Clear(kTableStation, nullptr, 0xFFFF, kAllRows), 0u);
    EXPECT_EQ(CountRows(kTableStation, 0, 5) + CountRows(kTableStation, 0, 6), 0);
    EXPECT_EQ(CountRows(kTableUnit, 0, 6), 1);  // units stay

    // An empty table, and a selection that matches nothing.
    EXPECT_EQ(Clear(kTableStation, nullptr, 0, kAllRows), 0u);
    EXPECT_EQ(Clear(kTableUnit, nullptr, 0, 99), 0u);
}

TEST_F(RecordsClearingTest, OneRecordTablesAlwaysKeepExactlyOneRow) {
    ASSERT_EQ(api().ChangeHostStation(7), 0u);
    // A selective clear that removes nothing leaves the row as it was.
    EXPECT_EQ(Clear(kTableHost, nullptr, 0, 3), 0u);
    EXPECT_EQ(OneRecordRows(kTableHost), 1);
    EXPECT_EQ(Host(), 7);
    // One that removes the row refills it with the defaults.
    EXPECT_EQ(Clear(kTableHost, nullptr, 0, 7), 0u);
    EXPECT_EQ(OneRecordRows(kTableHost), 1);
    EXPECT_EQ(Host(), -1);

    ASSERT_EQ(api().ChangeHostStation(8), 0u);
    EXPECT_EQ(Clear(kTableHost, nullptr, 0, kAllRows), 0u);
    EXPECT_EQ(OneRecordRows(kTableHost), 1);
    EXPECT_EQ(Host(), -1);

    // "ID Master" is no bare word, so the selection clause names it in a form
    // the engine rejects: the counters are left as they were.
    AdvanceCounters();
    const std::uint32_t status = Clear(kTableIDMaster, kTestPassword, 0, 6);
    EXPECT_NE(status, 0u);
    EXPECT_NE(status, 1u);
    EXPECT_EQ(OneRecordRows(kTableIDMaster), 1);
    EXPECT_EQ(Counter(1), 6);
}

TEST_F(RecordsClearingTest, SelectionOnAColumnTheTableLacksIsTheEnginesError) {
    Store<_STDBUNITINFO>(kTableUnit, {Unit(1, 5)});
    // "Unit" has no "DRIVE ID"; kind 3 has no name at all.
    for (std::uint16_t kind : {std::uint16_t{2}, std::uint16_t{3}}) {
        const std::uint32_t status = Clear(kTableUnit, nullptr, kind, 1);
        EXPECT_NE(status, 0u) << kind;
        EXPECT_NE(status, 1u) << kind;
    }
    EXPECT_EQ(CountRows(kTableUnit, 0, 5), 1);
}

}  // namespace
