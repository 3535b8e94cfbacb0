// Workspace life cycle and the selection of the share database.

#include <VarnelHost/GCVarnelCFile.h>
#include <VarnelNetDB/GCVarnelShareDBHandler.h>

#include "module/Gate.h"
#include "schema/Catalogue.h"
#include "storage/Session.h"

std::uint32_t GCVarnelShareDBHandler::Initialize() {
    // A workspace that is already open is kept: there is only ever one owner.
    if (m_pSession->m_pWorkSpace != nullptr) return 0;
    return varnel::Gate([&] { return m_pSession->OpenWorkSpace(nullptr); });
}

std::uint32_t GCVarnelShareDBHandler::Terminate() {
    m_pSession->CloseWorkSpace();
    return 0;
}

std::uint32_t GCVarnelShareDBHandler::OpenShareDataBase(std::uint16_t nDBKind, std::uint16_t /*nMode*/) {
    GCVarnelCFile* file = m_pSession->GetShareDBSelectorObject();
    if (file == nullptr) return varnel::Status::NotPermitted().ToHost();
    file->m_nShareDBKind = nDBKind;
    return 0;
}

std::uint32_t GCVarnelShareDBHandler::CloseShareDataBase() {
    GCVarnelCFile* file = m_pSession->GetShareDBSelectorObject();
    if (file == nullptr) return varnel::Status::NotPermitted().ToHost();
    file->m_nShareDBKind = varnel::kNoKind;
    return 0;
}
