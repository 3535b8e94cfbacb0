// Zenring queries: a CPU's Zenring units, a network's total station count,
// and the units of a network one per station number. Arrays handed over are
// released here, as a host does, with delete[].

#include <vector>

#include <VarnelDao/JetError.h>

#include "TopologyFixture.h"

namespace {

using TopologyZenring = TopologyTest;

TEST_F(TopologyZenring, ExistenceCheckReturnsUnlimitedZenringUnitsByNetwork) {
    AddUnit({.lUnitID = 10, .lCpuID = 1, .lLinkType = 0, .lNetworkNumber = 3});
    AddUnit({.lUnitID = 11, .lCpuID = 1, .lLinkType = 1, .lNetworkNumber = 0});  // CC-Link
    AddUnit({.lUnitID = 12, .lCpuID = 1, .lLinkType = 0, .lNetworkNumber = 1});
    AddUnit({.lUnitID = 13, .lCpuID = 1, .lLinkType = 0, .lNetworkNumber = 2, .lLimit = 1});
    AddUnit({.lUnitID = 14, .lCpuID = 1, .lLinkType = 0, .lNetworkNumber = 1});  // tie: after 12, as stored

    HandedOver out;
    std::int32_t count = -1;
    ASSERT_EQ(api().GetZENRINGExistenceCheck(1, &count, &out.units), 0u);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(Field(out.units[0].lUnitID), 12);
    EXPECT_EQ(Field(out.units[1].lUnitID), 14);
    EXPECT_EQ(Field(out.units[2].lUnitID), 10);
    EXPECT_TRUE(SameRecord(out.units[2], UnitWithID(10)));

    HandedOver none;
    EXPECT_EQ(api().GetZENRINGExistenceCheck(2, &count, &none.units), 0u);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(none.units, nullptr) << "a CPU without units gets no array";
}

// The first "All Station Number" that is neither -1 nor 0, in stored order,
// among the units of any CPU and link type on the unit's network.
TEST_F(TopologyZenring, TotalStationCount) {
    AddUnit({.lUnitID = 10, .lCpuID = 1, .lNetworkNumber = 5, .lAllStationNumber = -1});
    AddUnit({.lUnitID = 11, .lCpuID = 2, .lNetworkNumber = 5, .lAllStationNumber = 0});
    AddUnit({.lUnitID = 12, .lCpuID = 3, .lLinkType = 1, .lNetworkNumber = 5, .lAllStationNumber = 24});
    AddUnit({.lUnitID = 13, .lCpuID = 4, .lNetworkNumber = 5, .lAllStationNumber = 30});
    AddUnit({.lUnitID = 20, .lCpuID = 1, .lNetworkNumber = 6, .lAllStationNumber = 0});
    AddUnit({.lUnitID = 21, .lCpuID = 1, .lNetworkNumber = 6, .lAllStationNumber = -1});
    struct Case {
        std::int32_t unit;
        std::int32_t total;
    };
    for (const Case c : {Case{10, 24}, Case{13, 24}, Case{20, -1}, Case{99, -1}}) {
        std::int32_t total = 7;
        EXPECT_EQ(api().GetZenringTotalStationCount(c.unit, &total), 0u) << "unit " << c.unit;
        EXPECT_EQ(total, c.total) << "unit " << c.unit;
    }
}

class TopologyZenringStations : public TopologyTest {
protected:
    static constexpr std::int32_t kNetwork = 4;

    // A Zenring unit on the network, with a Station row for its CPU.
    void AddStationUnit(std::int32_t unit, std::int32_t cpu, std::int32_t stationNumber, bool connected = true,
                        std::int32_t stationType = 0) {
        _STDBSTATIONINFO station{.lCpuID = cpu, .szCpuTypeName = "VX-600", .lCnctStationNumber = stationNumber};
        if (connected)
            AddConnectedStation(station);
        else
            AddStation(station);
        AddUnit({.lUnitID = unit,
                 .lCpuID = cpu,
                 .lLinkType = 0,
                 .lStationType = stationType,
                 .lNetworkNumber = kNetwork,
                 .lStationNumber = stationNumber,
                 .lAllStationNumber = 16});
    }

    struct Listed {
        std::int32_t unit;
        std::int32_t cpu;
    };
    // Runs the list for `unit` and checks every entry against the stored rows.
    void ExpectList(std::int32_t unit, const std::vector<Listed>& expected) {
        HandedOver out;
        std::int32_t count = -1;
        ASSERT_EQ(api().GetStationOfZenringInformation(unit, &count, &out.stations, &out.units), 0u);
        ASSERT_EQ(count, static_cast<std::int32_t>(expected.size()));
        ASSERT_NE(out.units, nullptr);
        ASSERT_NE(out.stations, nullptr);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_TRUE(SameRecord(out.units[i], UnitWithID(expected[i].unit))) << "entry " << i;
            EXPECT_TRUE(SameRecord(out.stations[i], StationOf(expected[i].cpu))) << "entry " << i;
        }
    }
};

TEST_F(TopologyZenringStations, NetworkWithoutTotalListsNothing) {
    AddUnit({.lUnitID = 10, .lCpuID = 1, .lNetworkNumber = kNetwork, .lStationNumber = 1, .lAllStationNumber = 0});
    AddConnectedStation({.lCpuID = 1, .szCpuTypeName = "VX-600"});
    for (std::int32_t unit : {10, 99}) {
        HandedOver out;
        std::int32_t count = -1;
        EXPECT_EQ(api().GetStationOfZenringInformation(unit, &count, &out.stations, &out.units), 0u);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(out.stations, nullptr);
        EXPECT_EQ(out.units, nullptr);
    }
}

TEST_F(TopologyZenringStations, EntriesComeInAscendingStationNumber) {
    AddStationUnit(30, 3, 3);
    AddStationUnit(10, 1, 1);
    AddStationUnit(20, 2, 2);
    AddUnit({.lUnitID = 40, .lCpuID = 5, .lNetworkNumber = kNetwork + 1, .lStationNumber = 0});  // other network
    ExpectList(30, {{10, 1}, {20, 2}, {30, 3}});
}

// Of several units with one station number the lowest "CPU ID" wins; units
// that are never listed take no number.
TEST_F(TopologyZenringStations, OneUnitPerStationNumber) {
    AddStationUnit(90, 9, 2);
    AddStationUnit(40, 4, 2);
    AddStationUnit(10, 1, 5, true, 8);  // Station Type 8
    AddStationUnit(20, 2, 5, false);    // no "Cnct" row
    AddStationUnit(60, 6, 5);
    AddStationUnit(70, 7, 5);
    ExpectList(90, {{40, 4}, {60, 6}});
}

TEST_F(TopologyZenringStations, UnitsThatCannotHoldAStationAreLeftOut) {
    AddStationUnit(30, 3, 65);  // outside 0 to 64
    AddStationUnit(31, 31, -1);
    AddStationUnit(10, 1, 64);
    AddStationUnit(11, 11, 0);
    // A CC-Link unit on the same network number takes no station number.
    AddConnectedStation({.lCpuID = 2, .szCpuTypeName = "VX-600"});
    AddUnit({.lUnitID = 20, .lCpuID = 2, .lLinkType = 1, .lNetworkNumber = kNetwork, .lStationNumber = 7});
    AddStationUnit(50, 5, 7);
    ExpectList(10, {{11, 11}, {50, 5}, {10, 1}});
}

TEST_F(TopologyZenringStations, ListedUnitWithoutStationRowGetsZeroStation) {
    AddStationUnit(10, 1, 1);
    AddCnct(2);  // CPU 2 has a connection but no Station row
    AddUnit({.lUnitID = 20, .lCpuID = 2, .lLinkType = 0, .lNetworkNumber = kNetwork, .lStationNumber = 2});
    HandedOver out;
    std::int32_t count = -1;
    ASSERT_EQ(api().GetStationOfZenringInformation(10, &count, &out.stations, &out.units), 0u);
    ASSERT_EQ(count, 2);
    EXPECT_TRUE(SameRecord(out.units[1], UnitWithID(20)));
    EXPECT_TRUE(IsAllZero(out.stations[1]));
    EXPECT_TRUE(SameRecord(out.stations[0], StationOf(1)));
}

// A total that cannot be learnt is a failure, not an empty network.
TEST_F(TopologyZenringStations, EngineErrorsAreReturnedWithNothingHandedOver) {
    AddStationUnit(10, 1, 1);
    RemoveDatabaseFile();
    const auto missing = static_cast<std::uint32_t>(dao::jet::kFileNotFound);
    HandedOver out;
    std::int32_t count = -1;
    EXPECT_EQ(api().GetStationOfZenringInformation(10, &count, &out.stations, &out.units), missing);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(out.stations, nullptr);
    EXPECT_EQ(out.units, nullptr);
    std::int32_t total = 7;
    EXPECT_EQ(api().GetZenringTotalStationCount(10, &total), missing);
    EXPECT_EQ(total, -1);
    EXPECT_EQ(api().GetZENRINGExistenceCheck(1, &count, &out.units), missing);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(out.units, nullptr);
}

}  // namespace
