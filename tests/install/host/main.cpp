// A host built against the installed package: it links the library through
// find_package(VarnelNetDB), creates a share database and draws an identifier.
#include <cstdio>

#include <VarnelHost/GCDataQuessor.h>
#include <VarnelHost/GCDataQuessorManager.h>
#include <VarnelNetDB/GCVarnelShareDBHandler.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    GCDataQuessorManager manager(argv[1]);
    GCDataQuessor project;
    manager.SetActiveQuessor(&project);
    GCVarnelShareDBHandler_Abstruct* handler = nullptr;
    if (GetVarnelShareDBObject(&handler) != 1) return 1;
    handler->SetTarnManagerAddr(&manager);
    std::int32_t id = 0;
    const bool ok = handler->Initialize() == 0 && handler->CreateShareDataBase(0) == 0 &&
                    handler->GetNewID(0, 1, &id) == 0 && id == 1;
    handler->Terminate();
    delete handler;
    std::puts(ok ? "ok" : "failed");
    return ok ? 0 : 1;
}
