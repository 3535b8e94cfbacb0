// The network topology services as a host sees them: the plug-in loaded by
// path, every operation called through the virtual interface, and the
// arrays it hands over released here with delete[].

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include <VarnelHost/GCDataQuessor.h>
#include <VarnelHost/GCDataQuessorManager.h>
#include <VarnelNetDB/GCVarnelShareDBHandler.h>
#include <VarnelNetDB/ShareDBKinds.h>

#include "TempDir.h"

namespace {

using varnel::kTableCnct;
using varnel::kTableStation;
using varnel::kTableUnit;

using Factory = std::int32_t (*)(GCVarnelShareDBHandler_Abstruct**);

// Loads the plug-in when constructed and gives each test a handler with an empty share database.
// The handler must be gone before the plug-in is unloaded, because its code lives there: TearDown
// deletes it, and the destructor, which runs later, calls dlclose.
class TopologyHost : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(m_plugin, nullptr) << dlerror();
        auto make = reinterpret_cast<Factory>(dlsym(m_plugin, "GetVarnelShareDBObject"));
        ASSERT_NE(make, nullptr);
        // The factory reports success with 1, whereas the handler's own operations report it with
        // 0.
        ASSERT_EQ(make(&m_handler), 1);
        m_manager.SetActiveQuessor(&m_quessor);
        // The manager is handed over before Initialize, and the database is created only after
        // that.
        m_handler->SetTarnManagerAddr(&m_manager);
        ASSERT_EQ(m_handler->Initialize(), 0u);
        ASSERT_EQ(m_handler->CreateShareDataBase(0), 0u);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when an assertion in SetUp failed, so the handler can
        // still be null here.
        if (m_handler) {
            m_handler->CloseShareDataBase();
            m_handler->Terminate();
            delete m_handler;
        }
    }
    ~TopologyHost() override {
        if (m_plugin) dlclose(m_plugin);
    }

    // Stores a station together with a connection row for the same CPU, because units of a CPU
    // without one are not listed. A failed ASSERT leaves only this helper; the calling test goes
    // on.
    void AddStation(std::int32_t cpu, std::int16_t series, std::int32_t relayUnit, std::int32_t cnctStation) {
        _STDBSTATIONINFO station{};
        station.lCpuID = cpu;
        station.nCpuSeries = series;
        std::strcpy(station.szCpuTypeName, "VX-600");
        station.lRelayUnitID = relayUnit;
        station.lCnctStationNumber = cnctStation;
        ASSERT_EQ(m_handler->SetShareDBData(kTableStation, &station, 1), 0u);
        _STDBCNCTINFO cnct{};
        cnct.lCpuID = cpu;
        ASSERT_EQ(m_handler->SetShareDBData(kTableCnct, &cnct, 1), 0u);
    }
    void AddUnit(std::int32_t unit, std::int32_t cpu, std::int32_t linkType, std::int32_t network,
                 std::int32_t stationNumber) {
        _STDBUNITINFO record{};
        record.lUnitID = unit;
        record.lCpuID = cpu;
        record.lLinkType = linkType;
        // CC-Link units (link type 1) get station type 9, Zenring units 0.
        record.lStationType = linkType == 1 ? 9 : 0;
        record.lNetworkNumber = network;
        record.lStationNumber = stationNumber;
        ASSERT_EQ(m_handler->SetShareDBData(kTableUnit, &record, 1), 0u);
    }

    void* m_plugin = dlopen(VARNEL_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    TempDir m_dir;
    // Built from the folder's path, so m_dir has to be declared before it.
    GCDataQuessorManager m_manager{m_dir.path().c_str()};
    GCDataQuessor m_quessor;
    GCVarnelShareDBHandler_Abstruct* m_handler = nullptr;
};

// The setters run first because the queries after them read the values they store.
TEST_F(TopologyHost, EveryOperationThroughThePlugin) {
    // CPU 1 carries CC-Link unit 10 (station 0) and Zenring unit 11 (network
    // 5, station 1); CPU 2 is reached through unit 10 and carries CC-Link
    // unit 20 (station 1) and Zenring unit 21 (network 5, station 2).
    AddStation(1, 3, -1, 0);
    AddStation(2, 3, 10, 1);
    AddUnit(10, 1, 1, -1, 0);
    AddUnit(11, 1, 0, 5, 1);
    AddUnit(20, 2, 1, -1, 1);
    AddUnit(21, 2, 0, 5, 2);

    EXPECT_EQ(m_handler->SetDataToAllStationNumberInUnit(10, 16), 0u);
    // Stored through unit 21 but asked for below through unit 11, which was stored with 0. The
    // total of 2 is therefore found by way of their common network 5.
    EXPECT_EQ(m_handler->SetDataToAllStationNumberInUnit(21, 2), 0u);
    // Every unit was stored with limit 0, so whichever rows -1 reaches, the lists below stay the
    // same.
    EXPECT_EQ(m_handler->SetDataToLimitInUnit(-1, 0), 0u);
    // CPU 2 already has relay unit 10 from AddStation; the query that follows finds only that CPU,
    // as CPU 1 has -1.
    EXPECT_EQ(m_handler->SetDataToRlyUnitIDInStation(2, 10), 0u);

    std::int32_t ids[2] = {};
    std::int32_t count = 2;
    EXPECT_EQ(m_handler->GetCpuIDInStationFromRlyUnitID(10, ids, &count), 0u);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(ids[0], 2);

    count = -1;
    // A null array asks for the count alone.
    EXPECT_EQ(m_handler->GetCloneCpuID(1, nullptr, &count), 0u);
    EXPECT_EQ(count, 1);  // CPU 2's units differ

    _STDBUNITINFO* units = nullptr;
    EXPECT_EQ(m_handler->GetCCLinkExistenceCheck(1, &count, &units), 0u);
    EXPECT_EQ(count, 1);
    ASSERT_NE(units, nullptr);
    // The braces copy the field into a temporary, so EXPECT_EQ binds its reference to that and not
    // to the record's member.
    EXPECT_EQ(std::int32_t{units[0].lUnitID}, 10);
    delete[] units;

    // Reset to null after each release, so that the check below proves this call handed over a new
    // array.
    units = nullptr;
    EXPECT_EQ(m_handler->GetZENRINGExistenceCheck(1, &count, &units), 0u);
    EXPECT_EQ(count, 1);
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(std::int32_t{units[0].lUnitID}, 11);
    delete[] units;

    std::int32_t total = 0;
    EXPECT_EQ(m_handler->GetCCLinkTotalStationCount(10, &total), 0u);
    EXPECT_EQ(total, 16);
    EXPECT_EQ(m_handler->GetZenringTotalStationCount(11, &total), 0u);
    EXPECT_EQ(total, 2);

    _STDBSTATIONINFO* stations = nullptr;
    units = nullptr;
    EXPECT_EQ(m_handler->GetStationOfCCLinkInformation(10, &count, &stations, &units), 0u);
    EXPECT_EQ(count, 2);
    ASSERT_NE(units, nullptr);
    ASSERT_NE(stations, nullptr);
    // Entry i of both arrays describes the same station: unit 20 at index 1 goes with CPU 2, which
    // is reached through unit 10.
    EXPECT_EQ(std::int32_t{units[1].lUnitID}, 20);
    EXPECT_EQ(std::int32_t{stations[1].lCpuID}, 2);
    delete[] stations;
    delete[] units;

    stations = nullptr;
    units = nullptr;
    EXPECT_EQ(m_handler->GetStationOfZenringInformation(11, &count, &stations, &units), 0u);
    EXPECT_EQ(count, 2);
    ASSERT_NE(units, nullptr);
    ASSERT_NE(stations, nullptr);
    // Entries come in ascending station number: unit 11 is station 1, unit 21 station 2. Both
    // arrays are released, each on its own.
    EXPECT_EQ(std::int32_t{units[0].lUnitID}, 11);
    EXPECT_EQ(std::int32_t{units[1].lUnitID}, 21);
    EXPECT_EQ(std::int32_t{stations[1].lCpuID}, 2);
    delete[] stations;
    delete[] units;
}

}  // namespace
