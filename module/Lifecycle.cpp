// Workspace life cycle and the selection of the share database.

#include <memory>

#include <VarnelDao/CDaoException.h>
#include <VarnelDao/CDaoWorkspace.h>
#include <VarnelHost/GCDataQuessor.h>
#include <VarnelHost/GCDataQuessorManager.h>
#include <VarnelHost/GCVarnelCFile.h>
#include <VarnelNetDB/GCVarnelShareDBHandler.h>

#include "schema/Catalogue.h"
#include "storage/Status.h"

std::uint32_t GCVarnelShareDBHandler::Initialize() {
    // A workspace that is already open is kept: there is only ever one owner.
    if (m_pWorkSpace != nullptr) return 0;
    return OpenWorkSpace(nullptr);
}

std::uint32_t GCVarnelShareDBHandler::Terminate() { return CloseWorkSpace(); }

std::uint32_t GCVarnelShareDBHandler::OpenWorkSpace(const char* lpszName) {
    auto workspace = std::make_unique<CDaoWorkspace>();
    try {
        workspace->Open(lpszName);
    } catch (const CDaoException& e) {
        return varnel::StatusOf(e);
    }
    m_pWorkSpace = workspace.release();
    return 0;
}

std::uint32_t GCVarnelShareDBHandler::CloseWorkSpace() {
    std::unique_ptr<CDaoWorkspace> workspace(m_pWorkSpace);
    m_pWorkSpace = nullptr;
    if (workspace && workspace->IsOpen()) workspace->Close();
    return 0;
}

GCVarnelCFile* GCVarnelShareDBHandler::GetShareDBSelectorObject() {
    GCDataQuessorManager* manager = GetTarnManagerAddr();
    if (manager == nullptr) return nullptr;
    GCDataQuessor* quessor = manager->GetActiveQuessor();
    if (quessor == nullptr) return nullptr;
    return quessor->GetResidentOpenObjectPtr();
}

std::uint16_t GCVarnelShareDBHandler::GetShareDBKind() {
    GCVarnelCFile* file = GetShareDBSelectorObject();
    return file ? file->m_nShareDBKind : varnel::kNoKind;
}

std::uint32_t GCVarnelShareDBHandler::OpenShareDataBase(std::uint16_t nDBKind, std::uint16_t /*nMode*/) {
    GCVarnelCFile* file = GetShareDBSelectorObject();
    if (file == nullptr) return 1;
    file->m_nShareDBKind = nDBKind;
    return 0;
}

std::uint32_t GCVarnelShareDBHandler::CloseShareDataBase() {
    GCVarnelCFile* file = GetShareDBSelectorObject();
    if (file == nullptr) return 1;
    file->m_nShareDBKind = varnel::kNoKind;
    return 0;
}
