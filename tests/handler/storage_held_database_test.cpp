// A topology question runs all its queries on one open of the share
// database; when that open fails, every query fails with its status at once,
// without trying the file again.
#include <stdlib.h>

#include <cstdint>
#include <functional>

#include <sqlite3.h>

#include <VarnelDao/DaoConstants.h>
#include <VarnelDao/JetError.h>
#include "TopologyFixture.h"

#include "platform/dao/ConnectionPool.h"
#include "schema/Catalogue.h"

namespace {

// Calls into the core behind the handler.
CDaoDatabase* database(GCVarnelShareDBHandler& h) {
    return varnel::SessionOf(h).m_pDataBase;
}

class StorageHeldDatabase : public TopologyTest {
protected:
    // CPU 1 (series 3): Zenring unit 10 (station 1, total 3) and the CC-Link
    // master unit 20. CPUs 2 and 3, of one type, are reached through unit 20
    // and have a Zenring and a CC-Link unit each.
    void SetUp() override {
        TopologyTest::SetUp();
        AddConnectedStation({.lCpuID = 1, .nCpuSeries = 3, .szCpuTypeName = "M", .lRelayUnitID = -1});
        AddConnectedStation({.lCpuID = 2, .szCpuTypeName = "R", .lRelayUnitID = 20, .lCnctStationNumber = 1});
        AddConnectedStation({.lCpuID = 3, .szCpuTypeName = "R", .lRelayUnitID = 20, .lCnctStationNumber = 2});
        AddUnit({.lUnitID = 10, .lCpuID = 1, .lNetworkNumber = 1, .lStationNumber = 1, .lAllStationNumber = 3});
        AddUnit({.lUnitID = 11, .lCpuID = 2, .lNetworkNumber = 1, .lStationNumber = 2});
        AddUnit({.lUnitID = 12, .lCpuID = 3, .lNetworkNumber = 1, .lStationNumber = 3});
        AddUnit({.lUnitID = 20, .lCpuID = 1, .lLinkType = 1, .lStationType = 9, .lNetworkNumber = -1});
        AddUnit({.lUnitID = 21, .lCpuID = 2, .lLinkType = 1, .lNetworkNumber = -1, .lStationNumber = 1});
        AddUnit({.lUnitID = 22, .lCpuID = 3, .lLinkType = 1, .lNetworkNumber = -1, .lStationNumber = 2});
        // Without kept connections every open of the file is a fresh one. A
        // handler reads the engine's settings when it initialises.
        setenv(dao::kEnvPool, "0", 1);
        handler.Terminate();
        ASSERT_EQ(handler.Initialize(), 0u);
    }
    void TearDown() override {
        unsetenv(dao::kEnvPool);
        TopologyTest::TearDown();
    }
};

// Each call and the count it gives back; the arrays handed over are released.
struct Call {
    const char* name;
    std::function<std::uint32_t(GCVarnelShareDBHandler_Abstruct&, std::int32_t&)> run;
    std::int32_t count;
};

std::uint32_t Stations(std::uint32_t (GCVarnelShareDBHandler_Abstruct::*list)(std::int32_t, std::int32_t*,
                                                                              _STDBSTATIONINFO**, _STDBUNITINFO**),
                       GCVarnelShareDBHandler_Abstruct& db, std::int32_t unit, std::int32_t& count) {
    _STDBSTATIONINFO* stations = nullptr;
    _STDBUNITINFO* units = nullptr;
    const std::uint32_t status = (db.*list)(unit, &count, &stations, &units);
    delete[] stations;
    delete[] units;
    return status;
}

std::uint32_t Units(std::uint32_t (GCVarnelShareDBHandler_Abstruct::*check)(std::int32_t, std::int32_t*,
                                                                            _STDBUNITINFO**),
                    GCVarnelShareDBHandler_Abstruct& db, std::int32_t cpu, std::int32_t& count) {
    _STDBUNITINFO* units = nullptr;
    const std::uint32_t status = (db.*check)(cpu, &count, &units);
    delete[] units;
    return status;
}

using H = GCVarnelShareDBHandler_Abstruct;

const Call kCalls[] = {
    {"clones", [](H& db, std::int32_t& n) { return db.GetCloneCpuID(2, nullptr, &n); }, 1},
    {"Zenring stations", [](H& db, std::int32_t& n) { return Stations(&H::GetStationOfZenringInformation, db, 10, n); },
     3},
    {"CC-Link stations", [](H& db, std::int32_t& n) { return Stations(&H::GetStationOfCCLinkInformation, db, 20, n); },
     3},
    {"Zenring units", [](H& db, std::int32_t& n) { return Units(&H::GetZENRINGExistenceCheck, db, 1, n); }, 1},
    {"CC-Link units", [](H& db, std::int32_t& n) { return Units(&H::GetCCLinkExistenceCheck, db, 1, n); }, 1},
    {"Zenring total", [](H& db, std::int32_t& n) { return db.GetZenringTotalStationCount(11, &n); }, 3},
};

TEST_F(StorageHeldDatabase, EveryQueryOfACallRunsOnOneOpenOfTheFile) {
    for (const Call& call : kCalls) {
        SCOPED_TRACE(call.name);
        const std::uint64_t before = dao::pool::FreshOpens();
        std::int32_t count = -1;
        EXPECT_EQ(call.run(api(), count), 0u);
        EXPECT_EQ(count, call.count);
        EXPECT_EQ(dao::pool::FreshOpens() - before, 1u);
        EXPECT_EQ(database(handler), nullptr) << "closed again";
    }
}

TEST_F(StorageHeldDatabase, WithoutTheFileEveryCallFailsAsItsFirstQuery) {
    RemoveDatabaseFile();
    for (const Call& call : kCalls) {
        SCOPED_TRACE(call.name);
        std::int32_t count = -1;
        EXPECT_EQ(call.run(api(), count), static_cast<std::uint32_t>(dao::jet::kFileNotFound));
    }
}

TEST_F(StorageHeldDatabase, ABusyFileIsWaitedForOncePerCall) {
    // Another connection holds the file's exclusive lock for the whole test.
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(DatabasePath().c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    setenv(dao::kEnvBusyTimeout, "20", 1);
    for (const Call& call : kCalls) {
        SCOPED_TRACE(call.name);
        const std::uint64_t before = dao::pool::FreshOpens();
        std::int32_t count = -1;
        EXPECT_EQ(call.run(api(), count), static_cast<std::uint32_t>(dao::jet::kTableLocked));
        EXPECT_EQ(dao::pool::FreshOpens() - before, 1u) << "the file was tried again";
        EXPECT_EQ(database(handler), nullptr);
    }
    unsetenv(dao::kEnvBusyTimeout);
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
}

}  // namespace
