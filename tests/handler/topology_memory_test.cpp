// Exhausted memory in the network queries: reported as a status, never as
// an exception reaching the host; arrays already handed over stay the
// host's, and everything else is released (the sanitizer build checks it).
//
// This file replaces the program's array allocation so that a test can make
// the n-th array allocation of one call fail. Unarmed, it is plain malloc.

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>

#include "TopologyFixture.h"
#include "module/Gate.h"

namespace {

// Array allocations still allowed before they start failing; -1 = never.
std::atomic<int> g_arrayAllocationsLeft{-1};

}  // namespace

void* operator new[](std::size_t size) {
    int left = g_arrayAllocationsLeft.load();
    while (left > 0 && !g_arrayAllocationsLeft.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 0) throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

class TopologyMemory : public TopologyTest {
protected:
    void SetUp() override {
        TopologyTest::SetUp();
        // CPU 1 (series 3) with a CC-Link unit 10, and a station behind it;
        // a Zenring network 4 of two connected CPUs.
        AddConnectedStation({.lCpuID = 1, .nCpuSeries = 3, .szCpuTypeName = "VX-600"});
        AddUnit({.lUnitID = 10, .lCpuID = 1, .lLinkType = 1, .lStationType = 9, .lStationNumber = 0});
        AddConnectedStation({.lCpuID = 2, .szCpuTypeName = "VX-600", .lRelayUnitID = 10, .lCnctStationNumber = 1});
        AddUnit({.lUnitID = 20, .lCpuID = 2, .lLinkType = 1, .lStationNumber = 1});
        AddUnit({.lUnitID = 30, .lCpuID = 1, .lNetworkNumber = 4, .lStationNumber = 1, .lAllStationNumber = 2});
        AddUnit({.lUnitID = 31, .lCpuID = 2, .lNetworkNumber = 4, .lStationNumber = 2, .lAllStationNumber = 2});
    }
    void TearDown() override {
        g_arrayAllocationsLeft = -1;
        TopologyTest::TearDown();
    }

    // Runs `call` with the array allocations after the first `allowed` failing.
    static std::uint32_t WithArraysFailingAfter(int allowed, const std::function<std::uint32_t()>& call) {
        g_arrayAllocationsLeft = allowed;
        const std::uint32_t status = call();
        g_arrayAllocationsLeft = -1;
        return status;
    }
};

TEST_F(TopologyMemory, ExistenceChecks) {
    // The temporary array the units are read into (1st) or the host's array
    // (2nd) cannot be had. The count is left unwritten and no array is
    // handed over: the host's array comes last.
    for (int allowed : {0, 1}) {
        HandedOver out;
        std::int32_t count = -7;
        EXPECT_EQ(WithArraysFailingAfter(allowed, [&] { return api().GetCCLinkExistenceCheck(1, &count, &out.units); }),
                  1u);
        EXPECT_EQ(count, -7);
        EXPECT_EQ(out.units, nullptr) << "allowed " << allowed;

        HandedOver zenring;
        count = -7;
        EXPECT_EQ(
            WithArraysFailingAfter(allowed, [&] { return api().GetZENRINGExistenceCheck(1, &count, &zenring.units); }),
            1u);
        EXPECT_EQ(count, -7);
        EXPECT_EQ(zenring.units, nullptr) << "allowed " << allowed;
    }
}

TEST_F(TopologyMemory, TotalStationCounts) {
    std::int32_t total = 5;
    EXPECT_EQ(WithArraysFailingAfter(0, [&] { return api().GetCCLinkTotalStationCount(10, &total); }), 1u);
    EXPECT_EQ(total, 0);
    total = 5;
    EXPECT_EQ(WithArraysFailingAfter(0, [&] { return api().GetZenringTotalStationCount(30, &total); }),
              varnel::kZenringTotalNoMemory);
    EXPECT_EQ(total, -1);
}

TEST_F(TopologyMemory, CCLinkStationList) {
    // Allocations: the temporary stations, the host's units, the host's stations.
    struct Case {
        int allowed;
        bool unitsHandedOver;
    };
    for (const Case c : {Case{0, false}, Case{1, false}, Case{2, true}}) {
        HandedOver out;
        std::int32_t count = -7;
        EXPECT_EQ(
            WithArraysFailingAfter(
                c.allowed, [&] { return api().GetStationOfCCLinkInformation(10, &count, &out.stations, &out.units); }),
            1u);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(out.stations, nullptr) << "allowed " << c.allowed;
        EXPECT_EQ(out.units != nullptr, c.unitsHandedOver) << "allowed " << c.allowed;
    }
}

TEST_F(TopologyMemory, ZenringStationList) {
    // Allocations: the total's temporary units, the network's temporary
    // units, the host's units, the host's stations.
    struct Case {
        int allowed;
        bool unitsHandedOver;
    };
    for (const Case c : {Case{0, false}, Case{1, false}, Case{2, false}, Case{3, true}}) {
        HandedOver out;
        std::int32_t count = -7;
        EXPECT_EQ(
            WithArraysFailingAfter(
                c.allowed, [&] { return api().GetStationOfZenringInformation(30, &count, &out.stations, &out.units); }),
            1u)
            << "allowed " << c.allowed;
        EXPECT_EQ(count, 0);
        EXPECT_EQ(out.stations, nullptr) << "allowed " << c.allowed;
        EXPECT_EQ(out.units != nullptr, c.unitsHandedOver) << "allowed " << c.allowed;
    }
    // Unarmed, the same call lists both stations.
    HandedOver out;
    std::int32_t count = -7;
    EXPECT_EQ(api().GetStationOfZenringInformation(30, &count, &out.stations, &out.units), 0u);
    EXPECT_EQ(count, 2);
}

TEST_F(TopologyMemory, CpuResolution) {
    std::int32_t ids[4] = {};
    std::int32_t count = 4;
    EXPECT_EQ(WithArraysFailingAfter(0, [&] { return api().GetCpuIDInStationFromRlyUnitID(10, ids, &count); }), 1u);
    EXPECT_EQ(count, 0);

    // Two stations of one type: the candidates' array is the first.
    count = -7;
    EXPECT_EQ(WithArraysFailingAfter(0, [&] { return api().GetCloneCpuID(1, nullptr, &count); }), 1u);
    EXPECT_EQ(count, 0);
}

}  // namespace
