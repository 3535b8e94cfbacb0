// The projects the benchmarks run on, built through the library once per
// size and reused by every case of the process.
//
// A project of n CPUs (a multiple of 64) is made of n / 64 groups of 64 CPUs.
// Every CPU has a Station row, four units, a drive with two files and a
// "Cnct" row. In each group:
// - every CPU has a Zenring unit on the group's network, at station numbers
//   1 to 64 (a full network; the first unit holds the total 64), and a
//   second Zenring unit on that network of station type 8 (never listed);
// - the group's first CPU (series 3, "VX-500") has a CC-Link master unit
//   (station type 9), through which the other 63 CPUs are reached: their
//   "Relay UNIT ID" names it and each has its own CC-Link unit at its
//   "Cnct Station Number";
// - the other 63 CPUs share the type "VX-R10", so a clone search for one of
//   them has 63 of every 64 CPUs of the project as candidates.
// The host station is CPU 1; the counters stand after the identifiers used.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <VarnelNetDB/ShareDBRecords.h>

namespace bench {

constexpr int kCpusPerGroup = 64;
constexpr int kUnitsPerCpu = 4;
constexpr int kFilesPerDrive = 2;
constexpr const char* kShareDatabaseName = "NetworkInformation.mdb";

// The identifiers the cases ask about, all in the middle group.
struct ProjectShape {
    int cpus = 0;
    std::int32_t sampleCpu = 0;     // a CPU with four units, a drive, files and a "Cnct" row
    std::int32_t sampleUnit = 0;    // its first unit
    std::int32_t zenringUnit = 0;   // a unit of a full 64-station Zenring network
    std::int32_t ccLinkMaster = 0;  // the CC-Link unit 63 stations are reached through
    std::int32_t cloneCpu = 0;      // a CPU of the type most CPUs share
    std::int32_t cloneCandidates = 0;
    std::int32_t unitRows = 0;
};

ProjectShape ShapeOf(int cpus);

// The rows of a project, as the host hands them to SetShareDBData.
struct ProjectRows {
    std::vector<_STDBSTATIONINFO> stations;
    std::vector<_STDBUNITINFO> units;
    std::vector<_STDBDRIVEINFO> drives;
    std::vector<_STDBFILEINFO> files;
    std::vector<_STDBCNCTINFO> cncts;
};

ProjectRows RowsOf(int cpus);

// `count` new units of a CPU the project does not have, identifiers from
// `firstUnit` on: what a host stores in one bulk write.
std::vector<_STDBUNITINFO> NewUnits(std::int32_t count, std::int32_t firstUnit, std::int32_t cpu);

// Builds the project of `cpus` CPUs into `folder` (which must exist and hold
// no share database) through the library.
void BuildProject(const std::string& folder, int cpus);

// A project built once per process and size in a temporary folder, removed
// at exit. Read-only cases use it directly.
class Project {
public:
    static const Project& Of(int cpus);

    const ProjectShape& shape() const { return m_shape; }
    const std::string& folder() const { return m_folder; }
    std::string file() const { return m_folder + "/" + kShareDatabaseName; }

    explicit Project(int cpus);

private:
    ProjectShape m_shape;
    std::string m_folder;
};

// A folder of its own holding a copy of a project's file, for the cases
// that change it. Restore() makes the copy equal to the project again (a
// new file put in place by rename, as a host's copy would be).
class WorkingCopy {
public:
    explicit WorkingCopy(const Project& project);
    ~WorkingCopy();
    WorkingCopy(const WorkingCopy&) = delete;
    WorkingCopy& operator=(const WorkingCopy&) = delete;

    void Restore();
    const std::string& folder() const { return m_folder; }
    std::string file() const { return m_folder + "/" + kShareDatabaseName; }

private:
    const Project& m_project;
    std::string m_folder;
};

// A new empty folder under the process's temporary folder.
std::string NewFolder(const std::string& label);

}  // namespace bench
