// Share database files of any content under every service: a sound file
// with bytes changed (the input as a list of patches) or a whole file (an
// input that starts with SQLite's header). Placed as the share database and
// as the folder's copy, it must give every service a status: no crash, no
// hang, no access outside the library's own memory.
//
// Input: 4-byte patches, each a 24-bit little-endian offset into the sound
// file (taken modulo its size) and the byte to put there; or a whole file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzProject.h"
#include "reliability/Services.h"
#include "schema/Catalogue.h"

namespace {

constexpr char kSqliteHeader[] = "SQLite format 3";

// The sound file the patches change: a share database holding rows in
// every table that a service reads (a CC-Link and a Zenring network).
const std::string& SoundFile() {
    static const std::string bytes = [] {
        fuzz::FuzzProject& project = fuzz::FuzzProject::Get();
        GCVarnelShareDBHandler& h = project.handler();
        _STDBSTATIONINFO stations[3] = {};
        for (std::int32_t i = 0; i < 3; ++i) {
            stations[i].lCpuID = i + 1;
            stations[i].bValid = 1;
            stations[i].nCpuSeries = varnel::kCpuSeriesCCLink;
            stations[i].lRelayUnitID = 10;
            std::strcpy(stations[i].szCpuTypeName, i == 2 ? "VX-600" : "VX-300");
        }
        h.SetShareDBData(varnel::kTableStation, stations, 3);
        auto units = reliability::Units(1, 4, 10);
        units[0].lLinkType = varnel::kLinkTypeCCLink;
        units[1].lLinkType = varnel::kLinkTypeZenring;
        units[1].lAllStationNumber = 3;
        h.SetShareDBData(varnel::kTableUnit, units.data(), 4);
        _STDBDRIVEINFO drive{1, 1, 2, 3, 4};
        h.SetShareDBData(varnel::kTableDrive, &drive, 1);
        _STDBFILEINFO file{};
        file.lDriveID = 1;
        std::strcpy(file.szFileName, "MAIN.QPG");
        h.SetShareDBData(varnel::kTableFile, &file, 1);
        _STDBCNCTINFO cnct{};
        cnct.lCpuID = 1;
        std::strcpy(cnct.szIPAddress, "192.168.3.39");
        h.SetShareDBData(varnel::kTableCnct, &cnct, 1);
        h.ChangeHostStation(1);
        return fuzz::FuzzProject::Read(project.SharePath());
    }();
    return bytes;
}

bool ReadsTheCopy(const reliability::Service& service) {
    for (const char* name : {"IsExistShareDataBase", "CheckDataBase", "UpLoadDataBase"}) {
        if (std::strcmp(service.name, name) == 0) return true;
    }
    return false;
}

std::string FileFrom(const std::uint8_t* data, std::size_t size) {
    if (size >= sizeof kSqliteHeader && std::memcmp(data, kSqliteHeader, sizeof kSqliteHeader) == 0)
        return std::string(reinterpret_cast<const char*>(data), size);
    std::string file = SoundFile();
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
        const std::size_t offset = (data[i] | (data[i + 1] << 8) | (data[i + 2] << 16)) % file.size();
        file[offset] = static_cast<char>(data[i + 3]);
    }
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzProject& project = fuzz::FuzzProject::Get();
    const std::string file = FileFrom(data, size);
    // As the share database, under every service; as the folder's copy,
    // under those that read the copy.
    for (const bool asShare : {true, false}) {
        fuzz::FuzzProject::Write(project.SharePath(), asShare ? file : SoundFile());
        fuzz::FuzzProject::Write(project.CopyPath(), asShare ? SoundFile() : file);
        for (const reliability::Service& service : reliability::EveryService()) {
            if (asShare || ReadsTheCopy(service)) service.call(project.handler(), project.CopyFolder());
        }
    }
    return 0;
}
