// The handler's construction, destruction, manager binding and factory.

#include <new>

#include <VarnelHost/CString.h>
#include <VarnelHost/GCDataQuessor.h>
#include <VarnelHost/GCDataQuessorManager.h>
#include <VarnelNetDB/GCVarnelShareDBHandler.h>

#include "module/SessionOf.h"
#include "storage/Session.h"

GCVarnelHandlerBase::~GCVarnelHandlerBase() = default;
GCVarnelShareDBHandler_Abstruct::~GCVarnelShareDBHandler_Abstruct() = default;

struct GCVarnelShareDBHandler::HostAccess {
    static GCVarnelCFile* Selector(GCVarnelErrorHandler& host) {
        GCDataQuessorManager* manager = host.GetTarnManagerAddr();
        if (manager == nullptr) return nullptr;
        GCDataQuessor* quessor = manager->GetActiveQuessor();
        if (quessor == nullptr) return nullptr;
        return quessor->GetResidentOpenObjectPtr();
    }
    static CString NetInfoPath(GCVarnelErrorHandler& host) {
        GCDataQuessorManager* manager = host.GetTarnManagerAddr();
        return manager != nullptr ? manager->GetNetInfoPath() : CString();
    }
};

GCVarnelShareDBHandler::GCVarnelShareDBHandler()
    : m_pSession(new varnel::Session(*this, varnel::HostLink{&HostAccess::Selector, &HostAccess::NetInfoPath})) {}

GCVarnelShareDBHandler::~GCVarnelShareDBHandler() {
    delete m_pSession;
}

varnel::Session& varnel::SessionOf(GCVarnelShareDBHandler& handler) noexcept {
    return *handler.m_pSession;
}

void GCVarnelShareDBHandler::SetTarnManagerAddr(GCDataQuessorManager* pManager) {
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): the direct base only redeclares it pure, without a body.
    GCVarnelErrorHandler::SetTarnManagerAddr(pManager);
}

extern "C" std::int32_t GetVarnelShareDBObject(GCVarnelShareDBHandler_Abstruct** ppHandler) {
    if (ppHandler == nullptr) return 0;
    // The host owns the handler and deletes it through its virtual
    // destructor, so it is made with plain new; no exception escapes.
    try {
        *ppHandler = new GCVarnelShareDBHandler();
    } catch (const std::bad_alloc&) {
        *ppHandler = nullptr;
    }
    return *ppHandler != nullptr ? 1 : 0;
}
