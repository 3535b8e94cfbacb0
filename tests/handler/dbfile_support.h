// Helpers shared by the tests of the file operations: a second project whose
// share database serves as "the copy in a folder", files read byte for byte,
// whole databases read table by table, and a child process run under a
// file-size limit.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <VarnelDao/CDaoDatabase.h>
#include <VarnelDao/CDaoException.h>
#include <VarnelDao/CDaoRecordset.h>
#include <VarnelDao/DaoConstants.h>
#include <VarnelHost/GCDataQuessor.h>
#include <VarnelHost/GCDataQuessorManager.h>
#include <VarnelNetDB/GCVarnelShareDBHandler.h>

#include "TempDir.h"
#include "handler/HandlerFixture.h"
#include "schema/Catalogue.h"

namespace dbfile_test {

// Calls into the core behind the handler.
// Makes the share database of `h` with every table of the catalogue, but
// with the sort order `locale` instead of the general one. Selects kind 0
// in the quessor of `h`, whose catalogue lookups go by the selection.
inline void CreateWithLocale(GCVarnelShareDBHandler& h, const std::string& path, const char* locale) {
    ASSERT_EQ(h.OpenShareDataBase(varnel::kDBNetworkInformation, 0), 0u);
    auto database = std::make_unique<CDaoDatabase>(nullptr);
    database->Create(path.c_str(), locale, dao::kVersion30);
    varnel::SessionOf(h).m_pDataBase = database.release();
    const std::int32_t tables = varnel::GetTableCount(varnel::kDBNetworkInformation);
    for (std::int32_t kind = 0; kind < tables; ++kind) {
        EXPECT_EQ(varnel::CreateTable(varnel::SessionOf(h), static_cast<std::uint16_t>(kind),
                                      varnel::SessionOf(h).m_pDataBase)
                      .ToHost(),
                  0u);
    }
    (void)varnel::SessionOf(h).CloseDataBase();
}

inline const char* const kDBName = "NetworkInformation.mdb";
inline const char* const kOtherLocale = ";LANGID=0x0419;CP=1251;COUNTRY=0";
inline const std::vector<std::string> kTables = {"Station", "Unit",    "Drive", "File",
                                                 "Cnct",    "Overlap", "Host",  "ID Master"};

// Another project of the host, with its own folder, manager and handler.
struct Project {
    Project() : manager(std::make_unique<GCDataQuessorManager>(dir.path().c_str())) {
        manager->SetActiveQuessor(&quessor);
        handler.SetTarnManagerAddr(manager.get());
        EXPECT_EQ(handler.Initialize(), 0u);
    }
    ~Project() {
        handler.CloseShareDataBase();
        handler.Terminate();
    }

    void Create() { ASSERT_EQ(handler.CreateShareDataBase(0), 0u); }
    std::string Path() const { return dir.file(kDBName); }

    TempDir dir;
    GCDataQuessor quessor;
    std::unique_ptr<GCDataQuessorManager> manager;
    GCVarnelShareDBHandler handler;
};

// `count` units of CPU `cpu`, with unit identifiers from `firstUnit` on.
inline std::vector<_STDBUNITINFO> Units(std::int32_t cpu, std::int32_t count, std::int32_t firstUnit) {
    std::vector<_STDBUNITINFO> units(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        units[static_cast<std::size_t>(i)].lUnitID = firstUnit + i;
        units[static_cast<std::size_t>(i)].lCpuID = cpu;
        units[static_cast<std::size_t>(i)].lNetworkNumber = i % 7;
    }
    return units;
}

inline void AddUnits(GCVarnelShareDBHandler_Abstruct& h, std::int32_t cpu, std::int32_t count, std::int32_t firstUnit) {
    auto units = Units(cpu, count, firstUnit);
    ASSERT_EQ(h.SetShareDBData(varnel::kTableUnit, units.data(), count), 0u);
}

// The number of units of `cpu` in the selected share database of `h`.
inline std::int32_t UnitCount(GCVarnelShareDBHandler_Abstruct& h, std::int32_t cpu) {
    std::int32_t count = -1;
    EXPECT_EQ(h.GetShareDBData(varnel::kTableUnit, varnel::kIDKindCpu, cpu, nullptr, &count), 0u);
    return count;
}

inline std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The names in a folder: stray temporary or journal files show here.
inline std::set<std::string> Entries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

inline std::string ValueText(const COleVariant& v) {
    switch (v.vt) {
        case VT_I2:
            return "i2:" + std::to_string(v.iVal);
        case VT_I4:
            return "i4:" + std::to_string(v.lVal);
        case VT_BOOL:
            return "b:" + std::to_string(v.boolVal);
        case VT_BSTR:
            return "s:" + v.strVal;
        default:
            return "null";
    }
}

// Every row of every table of the database at `path`, as text, rows sorted
// within each table; opened read-only with a connection of its own.
inline std::map<std::string, std::vector<std::string>> Contents(const std::string& path) {
    std::map<std::string, std::vector<std::string>> tables;
    CDaoDatabase database(nullptr);
    database.Open(path.c_str(), false, true, "");
    for (const auto& table : kTables) {
        const std::string sql = "Select * From [" + table + "]";
        CDaoRecordset recordset(&database);
        recordset.Open(dao::kOpenSnapshot, sql.c_str(), dao::kReadOnly);
        auto& rows = tables[table];
        for (; !recordset.IsEOF(); recordset.MoveNext()) {
            std::string row;
            for (int i = 0; i < recordset.GetFieldCount(); ++i) row += ValueText(recordset.GetFieldValue(i)) + ";";
            rows.push_back(row);
        }
        std::sort(rows.begin(), rows.end());
        recordset.Close();
    }
    database.Close();
    return tables;
}

// Units per CPU in the database at `path` (column 1 of "Unit" is "CPU ID").
inline std::map<std::int32_t, std::int32_t> UnitsPerCpu(const std::string& path) {
    std::map<std::int32_t, std::int32_t> perCpu;
    CDaoDatabase database(nullptr);
    database.Open(path.c_str(), false, true, "");
    CDaoRecordset recordset(&database);
    recordset.Open(dao::kOpenSnapshot, "Select * From [Unit]", dao::kReadOnly);
    for (; !recordset.IsEOF(); recordset.MoveNext()) ++perCpu[recordset.GetFieldValue(1).lVal];
    recordset.Close();
    database.Close();
    return perCpu;
}

inline std::string Locale(const std::string& path) {
    CDaoDatabase database(nullptr);
    database.Open(path.c_str(), false, true, "");
    std::string locale = database.GetConnectLocale();
    database.Close();
    return locale;
}

// Runs `operation` in a child process that may write no file beyond
// `limitBytes` (writes past it fail with EFBIG instead of killing the
// child), and hands back its status; empty when the child did not finish.
inline std::optional<std::uint32_t> RunWithFileSizeLimit(rlim_t limitBytes,
                                                         const std::function<std::uint32_t()>& operation) {
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{limitBytes, limitBytes};
        std::uint32_t status = 0xFFFFFFFFu;
        if (setrlimit(RLIMIT_FSIZE, &limit) == 0) status = operation();
        const ssize_t written = write(fds[1], &status, sizeof status);
        _exit(written == static_cast<ssize_t>(sizeof status) ? 0 : 1);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return std::nullopt;
    }
    std::uint32_t status = 0;
    const ssize_t got = read(fds[0], &status, sizeof status);
    close(fds[0]);
    int waitStatus = 0;
    waitpid(pid, &waitStatus, 0);
    if (got != static_cast<ssize_t>(sizeof status) || !WIFEXITED(waitStatus) || WEXITSTATUS(waitStatus) != 0) {
        return std::nullopt;
    }
    return status;
}

}  // namespace dbfile_test
