// The file operations of the handler: each runs its service over the
// handler's session through the gate.

#include <VarnelNetDB/GCVarnelShareDBHandler.h>

#include "dbfile/DbFile.h"
#include "module/Gate.h"
#include "storage/Session.h"

using varnel::Gate;

namespace {

// The operations that look for a file first ask through the virtual
// interface, so a derived handler's presence test is the one they take.
varnel::PresenceTest PresenceOf(GCVarnelShareDBHandler& handler) {
    return [&handler](std::uint16_t nDBKind, const char* szFolder, std::int32_t* pbExist) {
        handler.IsExistShareDataBase(nDBKind, const_cast<char*>(szFolder), pbExist);
    };
}

}  // namespace

std::uint32_t GCVarnelShareDBHandler::CreateShareDataBase(std::uint16_t nDBKind) {
    return Gate([&] { return varnel::CreateShareDataBase(*m_pSession, nDBKind); });
}

std::uint32_t GCVarnelShareDBHandler::UpLoadDataBase(std::uint16_t nDBKind, char* szFolder) {
    return Gate([&] { return varnel::UpLoadDataBase(*m_pSession, PresenceOf(*this), nDBKind, szFolder); });
}

std::uint32_t GCVarnelShareDBHandler::DownLoadDataBase(std::uint16_t nDBKind, char* szFolder) {
    return Gate([&] { return varnel::DownLoadDataBase(*m_pSession, nDBKind, szFolder); });
}

std::uint32_t GCVarnelShareDBHandler::IsExistShareDataBase(std::uint16_t nDBKind, char* szFolder,
                                                           std::int32_t* pbExist) {
    return Gate([&] { return varnel::IsExistShareDataBase(*m_pSession, nDBKind, szFolder, pbExist); });
}

std::uint32_t GCVarnelShareDBHandler::RemodelDataBase(std::uint16_t nDBKind) {
    return Gate([&] { return varnel::RemodelDataBase(*m_pSession, PresenceOf(*this), nDBKind); });
}

std::uint32_t GCVarnelShareDBHandler::CheckDataBase(std::uint16_t nDBKind, char* szFolder, std::int32_t* pbSound) {
    return Gate([&] { return varnel::CheckDataBase(PresenceOf(*this), nDBKind, szFolder, pbSound); });
}
