// Peak memory of a host process that loads the plug-in, selects a project of
// 4096 CPUs (or the number given) and runs every topology query once.
//
// The project is built by a child process first, so that the figure is that
// of a process which only reads it. Prints the resident set before the
// queries and its peak (VmRSS and VmHWM of /proc/self/status), in MiB.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "PluginHost.h"
#include "ProjectFixture.h"

namespace {

double StatusMiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) return std::strtod(line.c_str() + key.size(), nullptr) / 1024.0;  // kB
    }
    return 0;
}

void BuildInChild(const std::string& folder, int cpus) {
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        int code = 0;
        try {
            bench::BuildProject(folder, cpus);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "building the project failed: %s\n", e.what());
            code = 1;
        }
        std::_Exit(code);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the project could not be built");
}

// Every topology query once; the arrays handed over are released as a host does.
void RunTopologyQueries(GCVarnelShareDBHandler_Abstruct& db, const bench::ProjectShape& shape) {
    std::vector<std::int32_t> cpus(static_cast<std::size_t>(shape.cpus));
    auto count = static_cast<std::int32_t>(cpus.size());
    bench::Require(db.GetCpuIDInStationFromRlyUnitID(shape.ccLinkMaster, cpus.data(), &count), "relay CPUs");
    bench::Require(db.GetCloneCpuID(shape.cloneCpu, cpus.data(), &count), "GetCloneCpuID");
    std::int32_t total = 0;
    bench::Require(db.GetCCLinkTotalStationCount(shape.ccLinkMaster, &total), "GetCCLinkTotalStationCount");
    bench::Require(db.GetZenringTotalStationCount(shape.zenringUnit, &total), "GetZenringTotalStationCount");
    const std::int32_t master = (shape.ccLinkMaster - 1) / bench::kUnitsPerCpu + 1;
    for (auto check : {&GCVarnelShareDBHandler_Abstruct::GetCCLinkExistenceCheck,
                       &GCVarnelShareDBHandler_Abstruct::GetZENRINGExistenceCheck}) {
        _STDBUNITINFO* units = nullptr;
        const std::uint32_t status = (db.*check)(master, &count, &units);
        delete[] units;
        bench::Require(status, "existence check");
    }
    for (auto [list, unit] :
         {std::pair{&GCVarnelShareDBHandler_Abstruct::GetStationOfCCLinkInformation, shape.ccLinkMaster},
          std::pair{&GCVarnelShareDBHandler_Abstruct::GetStationOfZenringInformation, shape.zenringUnit}}) {
        _STDBSTATIONINFO* stations = nullptr;
        _STDBUNITINFO* units = nullptr;
        const std::uint32_t status = (db.*list)(unit, &count, &stations, &units);
        delete[] stations;
        delete[] units;
        bench::Require(status, "station list");
    }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const int cpus = argc > 1 ? std::atoi(argv[1]) : 4096;
        const bench::ProjectShape shape = bench::ShapeOf(cpus);
        const std::string folder = bench::NewFolder("memory");
        BuildInChild(folder, cpus);

        bench::HostSession host(folder);
        const double before = StatusMiB("VmRSS");
        RunTopologyQueries(host.db(), shape);
        std::printf(
            "peak RSS of a host running every topology query once on %d CPUs: %.1f MiB "
            "(%.1f MiB with the plug-in loaded, before the queries)\n",
            cpus, StatusMiB("VmHWM"), before);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "netdb_memory_peak: %s\n", e.what());
        return 1;
    }
}
