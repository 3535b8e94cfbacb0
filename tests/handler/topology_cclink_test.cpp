// CC-Link queries: a CPU's CC-Link units, a network's total station count,
// the stations behind a CC-Link unit. Arrays handed over are released here,
// as a host does, with delete[].

#include <memory>
#include <vector>

#include <VarnelDao/JetError.h>

#include "TopologyFixture.h"

namespace {

class TopologyCCLink : public TopologyTest {
protected:
    // A CC-Link unit of "Station Type" 9 that the existence check returns.
    static _STDBUNITINFO Listed(std::int32_t unit, std::int32_t cpu, std::int32_t unitNumber) {
        return {.lUnitID = unit, .lCpuID = cpu, .lLinkType = 1, .lStationType = 9, .lUnitNumber = unitNumber};
    }
};

TEST_F(TopologyCCLink, ExistenceCheckLooksOnlyAtSeriesThree) {
    AddStation({.lCpuID = 1, .nCpuSeries = 2, .szCpuTypeName = "VX-600"});
    AddUnit(Listed(10, 1, 0));
    _STDBUNITINFO sentinel{};
    for (std::int32_t cpu : {1, 99}) {  // series 2; no Station row
        _STDBUNITINFO* units = &sentinel;
        std::int32_t count = -1;
        EXPECT_EQ(api().GetCCLinkExistenceCheck(cpu, &count, &units), 0u);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(units, &sentinel) << "pointer left as it was";
    }
}

TEST_F(TopologyCCLink, ExistenceCheckReturnsQualifyingUnitsByUnitNumber) {
    AddStation({.lCpuID = 1, .nCpuSeries = 3, .szCpuTypeName = "VX-600"});
    AddUnit(Listed(10, 1, 5));
    AddUnit({.lUnitID = 11, .lCpuID = 1, .lLinkType = 0, .lStationType = 9});  // Zenring
    AddUnit({.lUnitID = 12, .lCpuID = 1, .lLinkType = 1, .lStationType = 8});  // other station type
    AddUnit(Listed(13, 1, 2));
    AddUnit(Listed(14, 1, 2));  // same "Unit Number": after 13, as stored
    AddUnit(Listed(20, 2, 1));  // another CPU

    {
        HandedOver out;
        std::int32_t count = -1;
        ASSERT_EQ(api().GetCCLinkExistenceCheck(1, &count, &out.units), 0u);
        ASSERT_EQ(count, 3);
        ASSERT_NE(out.units, nullptr);
        EXPECT_EQ(Field(out.units[0].lUnitID), 13);
        EXPECT_EQ(Field(out.units[1].lUnitID), 14);
        EXPECT_EQ(Field(out.units[2].lUnitID), 10);
        EXPECT_TRUE(SameRecord(out.units[2], UnitWithID(10)));
    }

    // "Limit" 1 takes a unit out; the array is handed over even when empty.
    ASSERT_EQ(api().SetDataToLimitInUnit(-1, 1), 0u);
    HandedOver out;
    std::int32_t count = -1;
    ASSERT_EQ(api().GetCCLinkExistenceCheck(1, &count, &out.units), 0u);
    EXPECT_EQ(count, 0);
    EXPECT_NE(out.units, nullptr);
}

// More units than a read commonly meets: all of them, still in order.
TEST_F(TopologyCCLink, ExistenceCheckOfCpuWithManyUnits) {
    AddStation({.lCpuID = 1, .nCpuSeries = 3, .szCpuTypeName = "VX-600"});
    constexpr std::int32_t kUnits = 40;
    std::vector<_STDBUNITINFO> units;
    units.reserve(kUnits);
    for (std::int32_t i = 0; i < kUnits; ++i) units.push_back(Listed(100 + i, 1, kUnits - i));
    ASSERT_EQ(api().SetShareDBData(kUnit, units.data(), kUnits), 0u);

    HandedOver out;
    std::int32_t count = -1;
    ASSERT_EQ(api().GetCCLinkExistenceCheck(1, &count, &out.units), 0u);
    ASSERT_EQ(count, kUnits);
    for (std::int32_t i = 0; i < kUnits; ++i) EXPECT_EQ(Field(out.units[i].lUnitNumber), i + 1) << "entry " << i;
}

TEST_F(TopologyCCLink, ExistenceCheckOfCpuWithoutUnits) {
    AddStation({.lCpuID = 1, .nCpuSeries = 3, .szCpuTypeName = "VX-600"});
    HandedOver out;
    std::int32_t count = -1;
    EXPECT_EQ(api().GetCCLinkExistenceCheck(1, &count, &out.units), 0u);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(out.units, nullptr);
}

TEST_F(TopologyCCLink, TotalStationCount) {
    AddUnit({.lUnitID = 10, .lCpuID = 1, .lLinkType = 1, .lAllStationNumber = 16});
    AddUnit({.lUnitID = 11, .lCpuID = 1, .lLinkType = 0, .lAllStationNumber = 24});
    struct Case {
        std::int32_t unit;
        std::int32_t total;
    };
    for (const Case c : {Case{10, 16}, Case{99, 0}, Case{11, -7} /* not CC-Link: left as it was */}) {
        std::int32_t total = -7;
        EXPECT_EQ(api().GetCCLinkTotalStationCount(c.unit, &total), 0u) << "unit " << c.unit;
        EXPECT_EQ(total, c.total) << "unit " << c.unit;
    }
}

// Entry 0 is the unit with its CPU's station; then the stations behind it
// in ascending "Cnct Station Number", each with its own CC-Link unit.
TEST_F(TopologyCCLink, StationListSkipsStationsWithoutOwnUnitOrConnection) {
    AddStation({.lCpuID = 1, .szCpuTypeName = "Master"});
    AddUnit({.lUnitID = 12, .lCpuID = 1, .lLinkType = 1, .lStationNumber = 0});

    // Behind unit 12, stored out of order.
    AddConnectedStation({.lCpuID = 2, .szCpuTypeName = "VX-600", .lRelayUnitID = 12, .lCnctStationNumber = 3});
    AddUnit({.lUnitID = 20, .lCpuID = 2, .lLinkType = 1, .lStationNumber = 3});
    // Its units hold station 1 only as a Zenring unit, and a CC-Link one at 2.
    AddConnectedStation({.lCpuID = 3, .szCpuTypeName = "VX-600", .lRelayUnitID = 12, .lCnctStationNumber = 1});
    AddUnit({.lUnitID = 30, .lCpuID = 3, .lLinkType = 0, .lStationNumber = 1});
    AddUnit({.lUnitID = 31, .lCpuID = 3, .lLinkType = 1, .lStationNumber = 2});
    // Its own unit exists, but its CPU has no "Cnct" row.
    AddStation({.lCpuID = 4, .szCpuTypeName = "VX-600", .lRelayUnitID = 12, .lCnctStationNumber = 2});
    AddUnit({.lUnitID = 40, .lCpuID = 4, .lLinkType = 1, .lStationNumber = 2});
    AddConnectedStation({.lCpuID = 5, .szCpuTypeName = "VX-600", .lRelayUnitID = 12, .lCnctStationNumber = 0});
    AddUnit({.lUnitID = 50, .lCpuID = 5, .lLinkType = 1, .lStationNumber = 0});

    HandedOver out;
    std::int32_t count = -1;
    ASSERT_EQ(api().GetStationOfCCLinkInformation(12, &count, &out.stations, &out.units), 0u);
    ASSERT_EQ(count, 3);
    ASSERT_NE(out.stations, nullptr);
    ASSERT_NE(out.units, nullptr);
    const std::int32_t units[] = {12, 50, 20};
    const std::int32_t cpus[] = {1, 5, 2};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(SameRecord(out.units[i], UnitWithID(units[i]))) << "entry " << i;
        EXPECT_TRUE(SameRecord(out.stations[i], StationOf(cpus[i]))) << "entry " << i;
    }
}

TEST_F(TopologyCCLink, StationListOfAnUnrelayedUnitAndOfNone) {
    AddStation({.lCpuID = 1, .szCpuTypeName = "Master"});
    AddUnit({.lUnitID = 12, .lCpuID = 1, .lLinkType = 0});  // its link type is not looked at
    {
        HandedOver out;
        std::int32_t count = -1;
        ASSERT_EQ(api().GetStationOfCCLinkInformation(12, &count, &out.stations, &out.units), 0u);
        ASSERT_EQ(count, 1);
        EXPECT_TRUE(SameRecord(out.units[0], UnitWithID(12)));
        EXPECT_TRUE(SameRecord(out.stations[0], StationOf(1)));
    }
    AddUnit({.lUnitID = 13, .lCpuID = 2, .lLinkType = 1});  // its CPU has no Station row
    for (std::int32_t unit : {13, 99}) {
        HandedOver out;
        std::int32_t count = -1;
        EXPECT_EQ(api().GetStationOfCCLinkInformation(unit, &count, &out.stations, &out.units), 0u);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(out.stations, nullptr);
        EXPECT_EQ(out.units, nullptr);
    }
}

TEST_F(TopologyCCLink, EngineErrorsAreReturnedWithNothingHandedOver) {
    AddStation({.lCpuID = 1, .nCpuSeries = 3, .szCpuTypeName = "VX-600"});
    AddUnit(Listed(10, 1, 0));
    RemoveDatabaseFile();
    const auto missing = static_cast<std::uint32_t>(dao::jet::kFileNotFound);
    HandedOver out;
    std::int32_t count = -1;
    EXPECT_EQ(api().GetCCLinkExistenceCheck(1, &count, &out.units), missing);
    EXPECT_EQ(count, 0);
    std::int32_t total = -1;
    EXPECT_EQ(api().GetCCLinkTotalStationCount(10, &total), missing);
    EXPECT_EQ(total, 0);
    count = -1;
    EXPECT_EQ(api().GetStationOfCCLinkInformation(10, &count, &out.stations, &out.units), missing);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(out.stations, nullptr);
    EXPECT_EQ(out.units, nullptr);
}

}  // namespace
