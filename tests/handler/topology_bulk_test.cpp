// Single-field updates: "Limit" and "All Station Number" of units, "Relay
// UNIT ID" of stations, on one row or on every row.

#include <VarnelDao/JetError.h>

#include "TopologyFixture.h"

namespace {

// Calls into the core behind the handler.
bool EngineObjectsClosed(GCVarnelShareDBHandler& h) {
    return varnel::SessionOf(h).m_pDataBase == nullptr && varnel::SessionOf(h).m_pRecordset == nullptr;
}

class TopologyBulk : public TopologyTest {
protected:
    void SetUp() override {
        TopologyTest::SetUp();
        // Units of CPU 1, stored in this order; UNIT ID -2 is an ordinary key.
        for (std::int32_t id : {7, -2, 9})
            AddUnit({.lUnitID = id,
                     .lCpuID = 1,
                     .lHeadIONumber = id * 32,
                     .lNetworkNumber = 3,
                     .lLimit = 0,
                     .lAllStationNumber = 8});
        for (std::int32_t cpu : {3, 4}) AddStation({.lCpuID = cpu, .szCpuTypeName = "VX-600", .lRelayUnitID = 7});
    }
};

TEST_F(TopologyBulk, KeyMinusOneWritesEveryRow) {
    ASSERT_EQ(api().SetDataToLimitInUnit(-1, 1), 0u);
    for (const auto& unit : UnitsOfCpu(1)) EXPECT_EQ(Field(unit.lLimit), 1);
    ASSERT_EQ(api().SetDataToLimitInUnit(-1, 0), 0u);
    for (const auto& unit : UnitsOfCpu(1)) EXPECT_EQ(Field(unit.lLimit), 0);

    ASSERT_EQ(api().SetDataToAllStationNumberInUnit(-1, -1), 0u);
    for (const auto& unit : UnitsOfCpu(1)) EXPECT_EQ(Field(unit.lAllStationNumber), -1);

    ASSERT_EQ(api().SetDataToRlyUnitIDInStation(-1, 12), 0u);
    EXPECT_EQ(Field(StationOf(3).lRelayUnitID), 12);
    EXPECT_EQ(Field(StationOf(4).lRelayUnitID), 12);
    EXPECT_TRUE(EngineObjectsClosed(handler));
}

TEST_F(TopologyBulk, OneKeyChangesOnlyThatFieldOfThatRow) {
    const auto before = UnitsOfCpu(1);
    ASSERT_EQ(api().SetDataToAllStationNumberInUnit(7, 16), 0u);
    ASSERT_EQ(api().SetDataToLimitInUnit(-2, 5), 0u);
    auto expected = before;
    // The units come back as stored, 7, -2, 9: index 0 is key 7 and index 1 is key -2. Unit 9
    // stays as it was in the expected copy.
    expected[0].lAllStationNumber = 16;
    expected[1].lLimit = 5;
    const auto after = UnitsOfCpu(1);
    ASSERT_EQ(after.size(), expected.size());
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_TRUE(SameRecord(after[i], expected[i])) << "unit " << i;

    // Here -1 is the value and 3 the key, so station 4 must keep its 7.
    ASSERT_EQ(api().SetDataToRlyUnitIDInStation(3, -1), 0u);
    EXPECT_EQ(Field(StationOf(3).lRelayUnitID), -1);
    EXPECT_EQ(Field(StationOf(4).lRelayUnitID), 7);
}

// A key no row carries: the engine's "no current record", nothing written,
// engine objects closed.
TEST_F(TopologyBulk, MissingKeyReturnsEngineErrorAndWritesNothing) {
    const auto units = UnitsOfCpu(1);
    const auto station = StationOf(3);
    struct Case {
        const char* name;
        std::uint32_t (*call)(GCVarnelShareDBHandler_Abstruct&);
    };
    const Case cases[] = {
        {"Limit, key 99", [](GCVarnelShareDBHandler_Abstruct& a) { return a.SetDataToLimitInUnit(99, 1); }},
        {"All Station Number, key -3",
         [](GCVarnelShareDBHandler_Abstruct& a) { return a.SetDataToAllStationNumberInUnit(-3, 1); }},
        {"Relay UNIT ID, key -2",
         [](GCVarnelShareDBHandler_Abstruct& a) { return a.SetDataToRlyUnitIDInStation(-2, 1); }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(api()), static_cast<std::uint32_t>(dao::jet::kNoCurrentRecord)) << c.name;
        EXPECT_TRUE(EngineObjectsClosed(handler)) << c.name;
    }
    const auto after = UnitsOfCpu(1);
    ASSERT_EQ(after.size(), units.size());
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_TRUE(SameRecord(after[i], units[i]));
    EXPECT_TRUE(SameRecord(StationOf(3), station));
}

TEST_F(TopologyBulk, SeveralRowsWithTheKeyChangeOnlyTheFirstStored) {
    // CPU 2 has no units from SetUp, so reading its units later gives just this pair in stored
    // order.
    AddUnit({.lUnitID = 20, .lCpuID = 2});
    AddUnit({.lUnitID = 20, .lCpuID = 2});
    ASSERT_EQ(api().SetDataToLimitInUnit(20, 1), 0u);
    const auto units = UnitsOfCpu(2);
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(Field(units[0].lLimit), 1);
    EXPECT_EQ(Field(units[1].lLimit), 0);
}

using TopologyBulkEmpty = TopologyTest;

// The alias is the base fixture, so the rows that TopologyBulk adds are absent. Key -1 then
// succeeds with nothing to write, whereas a single key without a row gives kNoCurrentRecord.
TEST_F(TopologyBulkEmpty, EveryRowOfAnEmptyTableIsNothingToDo) {
    EXPECT_EQ(api().SetDataToLimitInUnit(-1, 1), 0u);
    EXPECT_EQ(api().SetDataToRlyUnitIDInStation(-1, 1), 0u);
}

TEST_F(TopologyBulk, DatabaseThatCannotBeOpenedGivesTheEngineError) {
    RemoveDatabaseFile();
    EXPECT_EQ(api().SetDataToLimitInUnit(-1, 1), static_cast<std::uint32_t>(dao::jet::kFileNotFound));
    EXPECT_EQ(api().SetDataToRlyUnitIDInStation(3, 1), static_cast<std::uint32_t>(dao::jet::kFileNotFound));
    EXPECT_TRUE(EngineObjectsClosed(handler));
}

}  // namespace
