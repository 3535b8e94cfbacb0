// The record operations of the handler: each runs its service over the
// handler's session through the gate.

#include <VarnelNetDB/GCVarnelShareDBHandler.h>

#include "module/Gate.h"
#include "records/Records.h"
#include "storage/Session.h"

using varnel::Gate;

std::uint32_t GCVarnelShareDBHandler::GetShareDBData(std::uint16_t nTableKind, std::uint16_t nIDKind, std::int32_t lID,
                                                     void* pData, std::int32_t* plCount) {
    // The varnel:: prefix selects the free function; unqualified, the name would find this member
    // first. Capturing by reference works because Gate runs the lambda before it returns, while
    // the parameters still exist.
    return Gate([&] { return varnel::GetShareDBData(*m_pSession, nTableKind, nIDKind, lID, pData, plCount); });
}

std::uint32_t GCVarnelShareDBHandler::SetShareDBData(std::uint16_t nTableKind, void* pData, std::int32_t lCount) {
    // With no second argument, Gate rethrows std::bad_alloc, so this call can end in an exception
    // instead of a status.
    return Gate([&] { return varnel::SetShareDBData(*m_pSession, nTableKind, pData, lCount); });
}

std::uint32_t GCVarnelShareDBHandler::GetAllID(std::uint16_t nIDKind, std::int32_t* plID, std::int32_t* plCount) {
    // The output pointers go to the service as received; nothing at this level tests or presets
    // them.
    return Gate([&] { return varnel::GetAllID(*m_pSession, nIDKind, plID, plCount); });
}

std::uint32_t GCVarnelShareDBHandler::ChangeHostStation(std::int32_t lCpuID) {
    return Gate([&] { return varnel::ChangeHostStation(*m_pSession, lCpuID); });
}

std::uint32_t GCVarnelShareDBHandler::ClearShareDBData(std::uint16_t nTableKind, char* szPassword,
                                                       std::uint16_t nIDKind, std::int32_t lID) {
    // The szPassword pointer is handed on, not copied, so it must stay valid until the call
    // returns.
    return Gate([&] { return varnel::ClearShareDBData(*m_pSession, nTableKind, szPassword, nIDKind, lID); });
}

std::uint32_t GCVarnelShareDBHandler::GetNewID(std::uint16_t nIDKind, std::int32_t lNumber, std::int32_t* plID) {
    return Gate([&] { return varnel::GetNewID(*m_pSession, nIDKind, lNumber, plID); });
}

std::uint32_t GCVarnelShareDBHandler::GetHostStation(std::int32_t* plCpuID) {
    return Gate([&] { return varnel::GetHostStation(*m_pSession, plCpuID); });
}
