// A host as a real one is built (the plug-in loaded by path, the factory
// found by name) that writes the share database of the project folder
// given as its argument: SetShareDBData of a few units, GetNewID, and
// SetShareDBData again. After each call that returned 0 it stops itself
// (SIGSTOP), so that the recording driver can mark the call as returned and
// look at the file before it lets the host go on (to its next call, or to
// closing the database and its end). Exits 0 when
// every call returned 0, 1 otherwise. With "fill COUNT" after the folder it
// stores COUNT units in one call instead, without stopping (to set a large
// file up).
#include <dlfcn.h>
#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <VarnelHost/GCDataQuessor.h>
#include <VarnelHost/GCDataQuessorManager.h>
#include <VarnelNetDB/GCVarnelShareDBHandler.h>
#include <VarnelNetDB/ShareDBKinds.h>

#include "reliability/Services.h"

namespace {

using reliability::Units;

int Fill(GCVarnelShareDBHandler_Abstruct& db, std::int32_t count) {
    auto units = Units(3, count, 5000);
    return db.SetShareDBData(varnel::kTableUnit, units.data(), count) == 0 ? 0 : 1;
}

int Run(GCVarnelShareDBHandler_Abstruct& db) {
    auto first = Units(1, 40, 1000);
    if (db.SetShareDBData(varnel::kTableUnit, first.data(), static_cast<std::int32_t>(first.size())) != 0) return 1;
    raise(SIGSTOP);
    std::int32_t id = 0;
    if (db.GetNewID(varnel::kIDKindCpu, 3, &id) != 0) return 1;
    raise(SIGSTOP);
    auto second = Units(2, 40, 2000);
    if (db.SetShareDBData(varnel::kTableUnit, second.data(), static_cast<std::int32_t>(second.size())) != 0) return 1;
    raise(SIGSTOP);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool fill = argc == 5 && std::string(argv[3]) == "fill";
    if (argc != 3 && !fill) {
        std::fprintf(stderr, "usage: powercut_host PLUGIN FOLDER [fill COUNT]\n");
        return 2;
    }
    void* plugin = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (plugin == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    using Factory = std::int32_t (*)(GCVarnelShareDBHandler_Abstruct**);
    auto make = reinterpret_cast<Factory>(dlsym(plugin, "GetVarnelShareDBObject"));
    GCVarnelShareDBHandler_Abstruct* handler = nullptr;
    if (make == nullptr || make(&handler) != 1) return 2;
    GCDataQuessor quessor;
    GCDataQuessorManager manager(argv[2]);
    manager.SetActiveQuessor(&quessor);
    handler->SetTarnManagerAddr(&manager);
    int rc = 1;
    if (handler->Initialize() == 0 && handler->OpenShareDataBase(varnel::kDBNetworkInformation, 0) == 0) {
        rc = fill ? Fill(*handler, std::stoi(argv[4])) : Run(*handler);
        handler->CloseShareDataBase();
    }
    handler->Terminate();
    delete handler;
    return rc;
}
