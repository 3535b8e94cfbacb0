// CPU resolution: the CPUs behind a relay unit and the clones of a CPU.

#include <functional>
#include <vector>

#include <VarnelDao/JetError.h>

#include "TopologyFixture.h"

namespace {

constexpr std::int32_t kUntouched = 777;

// ---- CPUs behind a relay unit ----

class TopologyRelayCpus : public TopologyTest {
protected:
    void SetUp() override {
        TopologyTest::SetUp();
        // Stored order 30, 10, 20 behind unit 50; 40 behind unit 60.
        for (std::int32_t cpu : {30, 10, 20})
            AddStation({.lCpuID = cpu, .szCpuTypeName = "VX-600", .lRelayUnitID = 50});
        AddStation({.lCpuID = 40, .szCpuTypeName = "VX-600", .lRelayUnitID = 60});
    }
};

TEST_F(TopologyRelayCpus, NullArrayOnlyCounts) {
    std::int32_t count = -5;  // never read without an array
    EXPECT_EQ(api().GetCpuIDInStationFromRlyUnitID(50, nullptr, &count), 0u);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(api().GetCpuIDInStationFromRlyUnitID(99, nullptr, &count), 0u);
    EXPECT_EQ(count, 0);
}

// Every entry below the capacity is written (0 past the stations); none
// beyond it; the count is the number of stations.
TEST_F(TopologyRelayCpus, FillsTheCapacityInStoredOrder) {
    struct Case {
        std::int32_t relayUnit;
        std::int32_t capacity;
        std::vector<std::int32_t> entries;  // the first capacity entries
        std::int32_t count;
    };
    const Case cases[] = {
        {60, 4, {40, 0, 0, 0}, 1}, {50, 4, {30, 10, 20, 0}, 3}, {50, 1, {30}, 3}, {50, 0, {}, 3},
        {50, -3, {}, 3},  // a negative capacity is none
    };
    for (const Case& c : cases) {
        std::vector<std::int32_t> ids(5, kUntouched);
        std::int32_t count = c.capacity;
        EXPECT_EQ(api().GetCpuIDInStationFromRlyUnitID(c.relayUnit, ids.data(), &count), 0u);
        EXPECT_EQ(count, c.count) << "capacity " << c.capacity;
        std::vector<std::int32_t> expected = c.entries;
        expected.resize(ids.size(), kUntouched);
        EXPECT_EQ(ids, expected) << "capacity " << c.capacity;
    }
}

TEST_F(TopologyRelayCpus, EngineErrorIsReturned) {
    RemoveDatabaseFile();
    std::int32_t count = 0;
    EXPECT_EQ(api().GetCpuIDInStationFromRlyUnitID(50, nullptr, &count),
              static_cast<std::uint32_t>(dao::jet::kFileNotFound));
}

// ---- Clone CPUs ----

class TopologyClones : public TopologyTest {
protected:
    // The clones by the documented protocol: count with a null array, then
    // read into an array of that size; both calls must agree.
    std::vector<std::int32_t> Clones(std::int32_t cpu) {
        std::int32_t count = -1;
        EXPECT_EQ(api().GetCloneCpuID(cpu, nullptr, &count), 0u);
        std::vector<std::int32_t> ids(static_cast<std::size_t>(count > 0 ? count : 0) + 1, kUntouched);
        std::int32_t again = -1;
        EXPECT_EQ(api().GetCloneCpuID(cpu, ids.data(), &again), 0u);
        EXPECT_EQ(again, count);
        EXPECT_EQ(ids.back(), kUntouched) << "wrote past the reported count";
        ids.pop_back();
        return ids;
    }

    // A CPU of type "VX-600" with the two networked units of the reference
    // configuration, stored in descending "Head IO Number"; `change` alters
    // the second unit (Head IO 32).
    void AddNetworkedCpu(std::int32_t cpu, const std::function<void(_STDBUNITINFO&)>& change = {},
                         const char* typeName = "VX-600") {
        _STDBSTATIONINFO station{.lCpuID = cpu};
        std::strcpy(station.szCpuTypeName, typeName);
        AddStation(station);
        _STDBUNITINFO high = ReferenceUnit(cpu * 100 + 2, cpu, 32);
        if (change) change(high);
        AddUnit(high);
        AddUnit(ReferenceUnit(cpu * 100 + 1, cpu, 0));
    }

    static _STDBUNITINFO ReferenceUnit(std::int32_t unit, std::int32_t cpu, std::int32_t headIO) {
        return {.lUnitID = unit,
                .lCpuID = cpu,
                .lLinkType = 0,
                .lStationType = 2,
                .lHeadIONumber = headIO,
                .lNetworkNumber = 1,
                .lGroupNumber = 3,
                .lStationNumber = 4,
                .lUnitNumber = 5,
                .lMultiCpuNumber = 6,
                .lTopology = 7,
                .lLimit = 0,
                .lAllStationNumber = 8,
                .lRouteRelayNWNumber = 9,
                .lRouteRelaySTNumber = 10};
    }
};

TEST_F(TopologyClones, EmptyAndSingleResults) {
    EXPECT_TRUE(Clones(1).empty()) << "no Station row";

    AddStation({.lCpuID = 1, .szCpuTypeName = "Unique"});
    EXPECT_EQ(Clones(1), std::vector<std::int32_t>{1}) << "sole station of its type, even without units";

    AddStation({.lCpuID = 2, .szCpuTypeName = "Shared"});
    AddStation({.lCpuID = 3, .szCpuTypeName = "Shared"});
    EXPECT_TRUE(Clones(2).empty()) << "shared type name but no unit: not even itself";
}

// With a networked unit the CPUs' own units are compared, in "Head IO
// Number" order, on every field but the identifiers, "Limit" and "All
// Station Number". Every failing candidate leaves the later ones their chance.
TEST_F(TopologyClones, NetworkedCpuComparesItsOwnUnits) {
    using Change = std::function<void(_STDBUNITINFO&)>;
    struct Candidate {
        std::int32_t cpu;
        Change change;
        bool clone;
    };
    const std::vector<Candidate> candidates = {
        {2, [](_STDBUNITINFO&) {}, true},  // stored before the CPU itself
        {3, [](_STDBUNITINFO& u) { u.lLinkType = 1; }, false},
        {4, [](_STDBUNITINFO& u) { u.lStationType += 1; }, false},
        {5, [](_STDBUNITINFO& u) { u.lHeadIONumber = 48; }, false},
        {6, [](_STDBUNITINFO& u) { u.lNetworkNumber = 2; }, false},
        {7, [](_STDBUNITINFO& u) { u.lGroupNumber += 1; }, false},
        {8, [](_STDBUNITINFO& u) { u.lStationNumber += 1; }, false},
        {9, [](_STDBUNITINFO& u) { u.lUnitNumber += 1; }, false},
        {10, [](_STDBUNITINFO& u) { u.lMultiCpuNumber += 1; }, false},
        {11, [](_STDBUNITINFO& u) { u.lTopology += 1; }, false},
        {12, [](_STDBUNITINFO& u) { u.lRouteRelayNWNumber += 1; }, false},
        {13, [](_STDBUNITINFO& u) { u.lRouteRelaySTNumber += 1; }, false},
        {14, [](_STDBUNITINFO& u) { u.lLimit = 1; }, true},
        {15, [](_STDBUNITINFO& u) { u.lAllStationNumber = 64; }, true},
    };
    AddNetworkedCpu(candidates[0].cpu, candidates[0].change);
    AddNetworkedCpu(1);
    for (std::size_t i = 1; i < candidates.size(); ++i) AddNetworkedCpu(candidates[i].cpu, candidates[i].change);
    // Same type, one unit more: no clone.
    AddNetworkedCpu(16);
    AddUnit(ReferenceUnit(1603, 16, 64));
    // Same type and units, but stored in ascending "Head IO Number": a clone.
    AddStation({.lCpuID = 17, .szCpuTypeName = "VX-600"});
    AddUnit(ReferenceUnit(1701, 17, 0));
    AddUnit(ReferenceUnit(1702, 17, 32));
    // Another type with the very same units: no candidate.
    AddStation({.lCpuID = 18, .szCpuTypeName = "VX-R12"});
    AddUnit(ReferenceUnit(1801, 18, 0));
    AddUnit(ReferenceUnit(1802, 18, 32));

    std::vector<std::int32_t> expected = {2, 1};
    for (std::size_t i = 1; i < candidates.size(); ++i)
        if (candidates[i].clone) expected.push_back(candidates[i].cpu);
    expected.push_back(17);
    EXPECT_EQ(Clones(1), expected);
}

// The type names are compared as the engine compares text: without regard
// to letter case.
TEST_F(TopologyClones, TypeNamesMatchWhateverTheirCase) {
    AddNetworkedCpu(1);
    AddNetworkedCpu(2, {}, "vx-600");
    EXPECT_EQ(Clones(1), (std::vector<std::int32_t>{1, 2}));
}

// Without a networked unit the units of the relay CPUs are compared, on
// every field but the identifiers.
class TopologyRelayClones : public TopologyClones {
protected:
    void SetUp() override {
        TopologyClones::SetUp();
        // Relay CPUs 100, 200, 300, 400 with their units (relay units 101,
        // 201, 301, 401 among them).
        for (std::int32_t relayCpu : {100, 200, 300, 400}) {
            AddStation({.lCpuID = relayCpu, .szCpuTypeName = "Relay"});
            AddUnit(ReferenceUnit(relayCpu + 1, relayCpu, 0));
            _STDBUNITINFO second = ReferenceUnit(relayCpu + 2, relayCpu, 32);
            if (relayCpu == 300) second.lLimit = 1;
            AddUnit(second);
        }
        AddUnit(ReferenceUnit(403, 400, 64));  // relay CPU 400 has one unit more
    }

    void AddLocalCpu(std::int32_t cpu, std::int32_t relayUnit) {
        AddStation({.lCpuID = cpu, .szCpuTypeName = "VX-200", .lRelayUnitID = relayUnit});
        _STDBUNITINFO local = ReferenceUnit(cpu * 10, cpu, 0);
        local.lNetworkNumber = -1;
        AddUnit(local);
    }
};

TEST_F(TopologyRelayClones, RelayCpusDecide) {
    AddLocalCpu(1, 101);
    AddLocalCpu(2, 201);  // relay CPU with the same units: clone
    AddLocalCpu(3, 301);  // relay CPU differing only in "Limit": no clone
    AddLocalCpu(4, 999);  // relay unit missing: no clone, the search goes on
    AddLocalCpu(5, 401);  // relay CPU with one unit more: no clone
    AddLocalCpu(6, 102);  // another unit of the same relay CPU: clone
    EXPECT_EQ(Clones(1), (std::vector<std::int32_t>{1, 2, 6}));
    EXPECT_EQ(Clones(3), (std::vector<std::int32_t>{3})) << "judged from candidate 3 itself";
    EXPECT_TRUE(Clones(4).empty()) << "the CPU's own relay unit is missing";
}

TEST_F(TopologyClones, EngineErrorEndsWithCountZero) {
    AddNetworkedCpu(1);
    RemoveDatabaseFile();
    std::int32_t count = 5;
    EXPECT_EQ(api().GetCloneCpuID(1, nullptr, &count), static_cast<std::uint32_t>(dao::jet::kFileNotFound));
    EXPECT_EQ(count, 0);
}

}  // namespace
