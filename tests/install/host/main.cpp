// A host built outside the tree against an installed package: it compiles
// against the package's headers, links only the host library, and loads the
// plug-in with dlopen from the path the package names (HOST_PLUGIN). It
// creates a share database in argv[1], writes a station, reads it back, and
// prints the C++ standard it was compiled under and the plug-in's version.
// Kept to C++14, the oldest standard a host may ask for.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <VarnelHost/GCDataQuessor.h>
#include <VarnelHost/GCDataQuessorManager.h>
#include <VarnelNetDB/GCVarnelShareDBHandler.h>
#include <VarnelNetDB/ShareDBKinds.h>
#include <VarnelNetDB/ShareDBLayouts.h>
#include <VarnelNetDB/ShareDBRecords.h>
#include <VarnelNetDB/VarnelNetDBVersion.h>

namespace {

int Fail(const char* what) {
    std::fprintf(stderr, "host: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return Fail("usage: host FOLDER");
    void* plugin = dlopen(HOST_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    if (plugin == nullptr) return Fail(dlerror());
    using Factory = std::int32_t (*)(GCVarnelShareDBHandler_Abstruct**);
    using Version = decltype(&GetVarnelShareDBVersion);
    const auto make = reinterpret_cast<Factory>(dlsym(plugin, "GetVarnelShareDBObject"));
    const auto version = reinterpret_cast<Version>(dlsym(plugin, "GetVarnelShareDBVersion"));
    if (make == nullptr || version == nullptr) return Fail("the plug-in lacks its exports");

    GCDataQuessorManager manager(argv[1]);
    GCDataQuessor project;
    manager.SetActiveQuessor(&project);
    GCVarnelShareDBHandler_Abstruct* db = nullptr;
    if (make(&db) != 1) return Fail("no handler");
    db->SetTarnManagerAddr(&manager);

    std::int32_t cpu = 0;
    _STDBSTATIONINFO station{};
    _STDBSTATIONINFO back{};
    std::int32_t count = 1;
    bool ok = db->Initialize() == 0 && db->CreateShareDataBase(varnel::kDBNetworkInformation) == 0 &&
              db->GetNewID(varnel::kIDKindCpu, 1, &cpu) == 0;
    station.lCpuID = cpu;
    station.bValid = 1;
    station.nCpuSeries = 3;
    std::strcpy(station.szCpuTypeName, "VX-500");
    station.lRelayUnitID = -1;
    ok = ok && db->SetShareDBData(varnel::kTableStation, &station, 1) == 0 &&
         db->GetShareDBData(varnel::kTableStation, varnel::kIDKindCpu, cpu, &back, &count) == 0 && count == 1 &&
         back.lCpuID == cpu && back.nCpuSeries == 3 && std::strcmp(back.szCpuTypeName, "VX-500") == 0;
    // The record layouts describe the record as the host reads it.
    const varnel::RecordLayout* layout = varnel::FindRecordLayout(varnel::kTableStation);
    ok = ok && layout != nullptr && layout->size == sizeof back && layout->members[3].eFieldID == FIELD_CPU_TYPE_NAME &&
         std::strcmp(reinterpret_cast<const char*>(&back) + layout->members[3].offset, "VX-500") == 0;
    db->CloseShareDataBase();
    db->Terminate();
    delete db;
    if (!ok) return Fail("the station did not come back");
    std::printf("station %d stored and read back; C++ %s; plug-in %s\n", static_cast<int>(cpu),
                std::to_string(__cplusplus).c_str(), version());
    return 0;
}
