// The handler's construction, destruction, manager binding and factory.

#include <new>

#include <VarnelDao/CDaoWorkspace.h>
#include <VarnelNetDB/GCVarnelShareDBHandler.h>

GCVarnelHandlerBase::~GCVarnelHandlerBase() = default;
GCVarnelShareDBHandler_Abstruct::~GCVarnelShareDBHandler_Abstruct() = default;

GCVarnelShareDBHandler::GCVarnelShareDBHandler()
    : m_pWorkSpace(nullptr), m_pDataBase(nullptr), m_pRecordset(nullptr) {}

// The database and recordset never outlive an operation; only the workspace
// can still be open here.
GCVarnelShareDBHandler::~GCVarnelShareDBHandler() { CloseWorkSpace(); }

void GCVarnelShareDBHandler::SetTarnManagerAddr(GCDataQuessorManager* pManager) {
    GCVarnelErrorHandler::SetTarnManagerAddr(pManager);
}

extern "C" std::int32_t GetVarnelShareDBObject(GCVarnelShareDBHandler_Abstruct** ppHandler) {
    if (ppHandler == nullptr) return 0;
    // The host owns the handler and deletes it through its virtual
    // destructor, so it is made with plain new (no exception escapes).
    *ppHandler = new (std::nothrow) GCVarnelShareDBHandler();
    return *ppHandler != nullptr ? 1 : 0;
}
