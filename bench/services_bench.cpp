// Speed of the services a host calls most, on a project of realistic size.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include <VarnelHost/GCDataQuessor.h>
#include <VarnelHost/GCDataQuessorManager.h>
#include <VarnelNetDB/GCVarnelShareDBHandler.h>

#include "TempDir.h"

namespace {

// A share database with `cpus` stations, each with `unitsPerCpu` units on
// one Zenring network and a connection row.
class Project {
public:
    Project(int cpus, int unitsPerCpu) : m_manager(m_dir.path().c_str()) {
        m_manager.SetActiveQuessor(&m_quessor);
        GCVarnelShareDBHandler_Abstruct* handler = nullptr;
        GetVarnelShareDBObject(&handler);
        m_handler.reset(handler);
        m_handler->SetTarnManagerAddr(&m_manager);
        m_handler->Initialize();
        m_handler->CreateShareDataBase(0);
        std::vector<_STDBSTATIONINFO> stations(cpus);
        std::vector<_STDBUNITINFO> units;
        std::vector<_STDBCNCTINFO> cncts(cpus);
        for (int c = 0; c < cpus; ++c) {
            stations[c] = {};
            stations[c].lCpuID = c + 1;
            std::snprintf(stations[c].szCpuTypeName, sizeof stations[c].szCpuTypeName, "CPU%d", c % 4);
            cncts[c] = {};
            cncts[c].lCpuID = c + 1;
            std::snprintf(cncts[c].szIPAddress, sizeof cncts[c].szIPAddress, "192.168.0.%d", c + 1);
            for (int u = 0; u < unitsPerCpu; ++u) {
                _STDBUNITINFO unit{};
                unit.lUnitID = c * unitsPerCpu + u + 1;
                unit.lCpuID = c + 1;
                unit.lNetworkNumber = 1;
                unit.lStationNumber = c % 65;
                unit.lHeadIONumber = u * 32;
                unit.lAllStationNumber = u == 0 && c == 0 ? cpus : 0;
                units.push_back(unit);
            }
        }
        m_handler->SetShareDBData(0, stations.data(), cpus);
        m_handler->SetShareDBData(1, units.data(), static_cast<std::int32_t>(units.size()));
        m_handler->SetShareDBData(4, cncts.data(), cpus);
    }
    ~Project() {
        m_handler->CloseShareDataBase();
        m_handler->Terminate();
    }

    GCVarnelShareDBHandler_Abstruct& db() { return *m_handler; }

private:
    TempDir m_dir;
    GCDataQuessor m_quessor;
    GCDataQuessorManager m_manager;
    std::unique_ptr<GCVarnelShareDBHandler_Abstruct> m_handler;
};

void BM_GetUnitsOfCpu(benchmark::State& state) {
    Project project(64, 4);
    _STDBUNITINFO units[8];
    for (auto _ : state) {
        std::int32_t count = 8;
        project.db().GetShareDBData(1, 0, 17, units, &count);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_GetUnitsOfCpu);

void BM_StoreUnits(benchmark::State& state) {
    Project project(1, 0);
    std::vector<_STDBUNITINFO> units(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < units.size(); ++i) units[i].lUnitID = static_cast<std::int32_t>(i);
    for (auto _ : state) {
        project.db().SetShareDBData(1, units.data(), static_cast<std::int32_t>(units.size()));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StoreUnits)->Arg(1)->Arg(100);

void BM_GetNewID(benchmark::State& state) {
    Project project(1, 0);
    for (auto _ : state) {
        std::int32_t id = 0;
        project.db().GetNewID(1, 1, &id);
        benchmark::DoNotOptimize(id);
    }
}
BENCHMARK(BM_GetNewID);

void BM_ZenringStationList(benchmark::State& state) {
    Project project(static_cast<int>(state.range(0)), 2);
    for (auto _ : state) {
        std::int32_t count = 0;
        _STDBSTATIONINFO* stations = nullptr;
        _STDBUNITINFO* units = nullptr;
        project.db().GetStationOfZenringInformation(1, &count, &stations, &units);
        delete[] stations;
        delete[] units;
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_ZenringStationList)->Arg(16)->Arg(64);

void BM_CloneCpus(benchmark::State& state) {
    Project project(64, 4);
    for (auto _ : state) {
        std::int32_t count = 0;
        project.db().GetCloneCpuID(1, nullptr, &count);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_CloneCpus);

}  // namespace
