#include "ProjectFixture.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>

#include <VarnelNetDB/ShareDBKinds.h>

#include "PluginHost.h"
#include "TempDir.h"

namespace bench {
namespace {

using varnel::kIDKindCpu;
using varnel::kIDKindDrive;
using varnel::kIDKindUnit;
using varnel::kTableCnct;
using varnel::kTableDrive;
using varnel::kTableFile;
using varnel::kTableStation;
using varnel::kTableUnit;

constexpr std::int32_t kZenring = 0;
constexpr std::int32_t kCCLink = 1;
constexpr std::int32_t kNoNetwork = -1;
constexpr std::int32_t kStationTypeUnlisted = 8;  // never in a Zenring station list
constexpr std::int32_t kStationTypeMaster = 9;    // the CC-Link unit others are reached through
constexpr std::int32_t kStationTypeRemote = 2;
constexpr std::int16_t kSeriesMaster = 3;
constexpr std::int16_t kSeriesRemote = 2;
constexpr std::int32_t kNoRelay = -1;

// Numbers units from 1 without gaps, with k from 0 to 3: CPU 1 owns units 1 to 4, CPU 2 owns 5 to
// 8.
std::int32_t UnitId(std::int32_t cpu, int k) {
    return (cpu - 1) * kUnitsPerCpu + k + 1;
}
int GroupOf(std::int32_t cpu) {
    return (cpu - 1) / kCpusPerGroup;
}
// Place 0 is the group's master: CPU 65 gives 64 % 64 = 0 and opens group 1.
int PlaceOf(std::int32_t cpu) {
    return (cpu - 1) % kCpusPerGroup;
}
std::int32_t MasterOf(int group) {
    return group * kCpusPerGroup + 1;
}

template <std::size_t N>
void CopyText(char (&target)[N], const char* text) {
    std::snprintf(target, N, "%s", text);
}

_STDBUNITINFO Unit(std::int32_t id, std::int32_t cpu, std::int32_t linkType, std::int32_t stationType,
                   std::int32_t headIO, std::int32_t network, std::int32_t stationNumber, std::int32_t unitNumber,
                   std::int32_t total) {
    _STDBUNITINFO u{};
    u.lUnitID = id;
    u.lCpuID = cpu;
    u.lLinkType = linkType;
    u.lStationType = stationType;
    u.lHeadIONumber = headIO;
    u.lNetworkNumber = network;
    u.lStationNumber = stationNumber;
    u.lUnitNumber = unitNumber;
    u.lAllStationNumber = total;
    return u;
}

TempDir& Root() {
    static TempDir root;
    return root;
}

}  // namespace

ProjectShape ShapeOf(int cpus) {
    if (cpus <= 0 || cpus % kCpusPerGroup != 0) throw std::invalid_argument("CPUs must be a multiple of 64");
    const int groups = cpus / kCpusPerGroup;
    // The last CPU number before the middle group. For 512 CPUs there are 8 groups, so base is
    // 256, the sample CPU 258, its first unit 257 * 4 + 1 = 1029 and the CC-Link master unit 1026.
    const std::int32_t base = (groups / 2) * kCpusPerGroup;
    ProjectShape shape;
    shape.cpus = cpus;
    shape.sampleCpu = base + 2;
    shape.sampleUnit = UnitId(shape.sampleCpu, 0);
    shape.zenringUnit = UnitId(base + kCpusPerGroup / 2, 0);
    shape.ccLinkMaster = UnitId(base + 1, 1);
    shape.cloneCpu = base + 2;
    shape.cloneCandidates = groups * (kCpusPerGroup - 1);
    shape.unitRows = cpus * kUnitsPerCpu;
    return shape;
}

ProjectRows RowsOf(int cpus) {
    ProjectRows rows;
    for (std::int32_t cpu = 1; cpu <= cpus; ++cpu) {
        const int group = GroupOf(cpu);
        const int place = PlaceOf(cpu);
        const bool master = place == 0;
        const std::int32_t network = group + 1;

        _STDBSTATIONINFO station{};
        station.lCpuID = cpu;
        station.bValid = 1;
        station.nCpuSeries = master ? kSeriesMaster : kSeriesRemote;
        CopyText(station.szCpuTypeName, master ? "VX-500" : "VX-R10");
        // The other CPUs point at the second unit of their group's master: CPU 66 gets unit 64 * 4
        // + 2 = 258.
        station.lRelayUnitID = master ? kNoRelay : UnitId(MasterOf(group), 1);
        station.lCnctStationNumber = place;
        rows.stations.push_back(station);

        const std::int32_t total = master ? kCpusPerGroup : 0;
        rows.units.push_back(Unit(UnitId(cpu, 0), cpu, kZenring, 1, 0, network, place + 1, 0, total));
        // The station number equals the lCnctStationNumber set above, which is how the baseline's
        // CC-Link query finds this unit.
        rows.units.push_back(Unit(UnitId(cpu, 1), cpu, kCCLink, master ? kStationTypeMaster : kStationTypeRemote, 32,
                                  kNoNetwork, place, 1, total));
        rows.units.push_back(Unit(UnitId(cpu, 2), cpu, kZenring, kStationTypeUnlisted, 64, network, place + 1, 2, 0));
        // Starting at 100 keeps these numbers clear of the places 0 to 63, so this unit is not
        // mistaken for the one the CPU is reached by.
        rows.units.push_back(Unit(UnitId(cpu, 3), cpu, kCCLink, kStationTypeRemote, 96, kNoNetwork, 100 + place, 3, 0));

        rows.drives.push_back(_STDBDRIVEINFO{cpu, cpu, 2, 1, 2048});
        for (int f = 0; f < kFilesPerDrive; ++f) {
            _STDBFILEINFO file{};
            file.lDriveID = cpu;
            file.lFileType = f + 1;
            CopyText(file.szFileName, f == 0 ? "MAIN" : "PARAM");
            file.lFileSize = f == 0 ? 18432 : 2048;
            CopyText(file.szFileTitle, f == 0 ? "Line control program" : "Parameters");
            rows.files.push_back(file);
        }

        _STDBCNCTINFO cnct{};
        cnct.lCpuID = cpu;
        cnct.lStructSize = sizeof(_STDBCNCTINFO);
        cnct.lNetworkNumber = network;
        cnct.lStationNumber = place + 1;
        cnct.lPortNumber = 5000 + place;
        cnct.lTimeOut = 10;
        // The remainder keeps the third part within an octet; it repeats after 256 groups.
        std::snprintf(cnct.szIPAddress, sizeof cnct.szIPAddress, "192.168.%d.%d", group % 256, place + 1);
        rows.cncts.push_back(cnct);
    }
    return rows;
}

std::vector<_STDBUNITINFO> NewUnits(std::int32_t count, std::int32_t firstUnit, std::int32_t cpu) {
    std::vector<_STDBUNITINFO> units;
    units.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        // Link types alternate between 0 and 1, and head IO numbers cycle from 0 to 992 in steps
        // of 32.
        units.push_back(
            Unit(firstUnit + i, cpu, i % 2, kStationTypeRemote, 32 * (i % 32), kNoNetwork, i % 64, i % 16, 0));
    }
    return units;
}

void BuildProject(const std::string& folder, int cpus) {
    ProjectRows rows = RowsOf(cpus);
    // The session ends with this function, so the database is closed before a WorkingCopy can copy
    // the file.
    HostSession session(folder, true);
    GCVarnelShareDBHandler_Abstruct& db = session.db();
    auto store = [&db](std::uint16_t table, auto& records) {
        Require(db.SetShareDBData(table, records.data(), static_cast<std::int32_t>(records.size())), "SetShareDBData");
    };
    store(kTableStation, rows.stations);
    store(kTableUnit, rows.units);
    store(kTableDrive, rows.drives);
    store(kTableFile, rows.files);
    store(kTableCnct, rows.cncts);
    Require(db.ChangeHostStation(1), "ChangeHostStation");
    // The rows carry identifiers computed here rather than drawn from the counters, so the same
    // quantities are requested afterwards. The returned first identifiers are not needed.
    std::int32_t first = 0;
    Require(db.GetNewID(kIDKindCpu, cpus, &first), "GetNewID");
    Require(db.GetNewID(kIDKindUnit, cpus * kUnitsPerCpu, &first), "GetNewID");
    Require(db.GetNewID(kIDKindDrive, cpus, &first), "GetNewID");
}

std::string NewFolder(const std::string& label) {
    static std::mutex mutex;
    static int next = 0;
    std::lock_guard<std::mutex> lock(mutex);
    std::string folder = Root().path() + "/" + label + "-" + std::to_string(next++);
    std::filesystem::create_directory(folder);
    return folder;
}

// m_shape is declared first and so initialised first: an unsupported size throws before a folder
// is made.
Project::Project(int cpus) : m_shape(ShapeOf(cpus)), m_folder(NewFolder("project" + std::to_string(cpus))) {
    BuildProject(m_folder, cpus);
}

const Project& Project::Of(int cpus) {
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<Project>> projects;
    // Held during the build too, so a second thread asking for the same size waits instead of
    // building it again. A build that throws leaves a null entry, which the next call fills.
    // References stay valid because entries are never erased.
    std::lock_guard<std::mutex> lock(mutex);
    std::unique_ptr<Project>& project = projects[cpus];
    if (!project) project = std::make_unique<Project>(cpus);
    return *project;
}

WorkingCopy::WorkingCopy(const Project& project) : m_project(project), m_folder(NewFolder("copy")) {
    Restore();
}

WorkingCopy::~WorkingCopy() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_folder, ec);
}

void WorkingCopy::Restore() {
    namespace fs = std::filesystem;
    const std::string staged = m_folder + "/.restore";
    // The copy is finished under another name, so the database's own name never refers to a
    // half-copied file.
    fs::copy_file(m_project.file(), staged, fs::copy_options::overwrite_existing);
    fs::rename(staged, file());
    std::error_code ec;
    // A rollback journal left by the replaced file does not belong to the new one, and SQLite
    // could try to roll it back into it.
    fs::remove(file() + "-journal", ec);
}

}  // namespace bench
