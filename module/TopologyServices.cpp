// The topology operations of the handler: each runs its service over the
// handler's session through the gate. The network queries report exhausted
// memory themselves (1, or kZenringTotalNoMemory for the Zenring total), some with a count
// or total of 0; the other operations let it pass.

#include <VarnelNetDB/GCVarnelShareDBHandler.h>

#include "module/Gate.h"
#include "storage/Session.h"
#include "topology/Topology.h"

using varnel::Gate;
using varnel::kZenringTotalNoMemory;
using varnel::Status;

namespace {

// Exhausted memory reported as 1, the outputs left as they are.
std::uint32_t NoMemory() {
    // Passed to Gate by name, this runs inside its bad_alloc handler, and its result becomes the
    // value the host receives.
    return Status::NoMemory().ToHost();
}

// Exhausted memory reported as 1, with `*value` set to 0.
auto NoMemoryZeroing(std::int32_t* value) {
    // The pointer is captured by value because the parameter is gone once this function returns,
    // whereas Gate calls the lambda later. The write has no null test, so the pointer must be
    // valid whenever memory can run out.
    return [value] {
        *value = 0;
        return NoMemory();
    };
}

}  // namespace

std::uint32_t GCVarnelShareDBHandler::SetDataToLimitInUnit(std::int32_t lUnitID, std::int32_t lLimit) {
    // The three setters give Gate no memory handler, so std::bad_alloc leaves them as an
    // exception, unlike in the queries below.
    return Gate([&] { return varnel::SetDataToLimitInUnit(*m_pSession, lUnitID, lLimit); });
}

std::uint32_t GCVarnelShareDBHandler::SetDataToAllStationNumberInUnit(std::int32_t lUnitID,
                                                                      std::int32_t lAllStationNumber) {
    return Gate([&] { return varnel::SetDataToAllStationNumberInUnit(*m_pSession, lUnitID, lAllStationNumber); });
}

std::uint32_t GCVarnelShareDBHandler::SetDataToRlyUnitIDInStation(std::int32_t lCpuID, std::int32_t lRlyUnitID) {
    return Gate([&] { return varnel::SetDataToRlyUnitIDInStation(*m_pSession, lCpuID, lRlyUnitID); });
}

std::uint32_t GCVarnelShareDBHandler::GetCpuIDInStationFromRlyUnitID(std::int32_t lRlyUnitID, std::int32_t* plCpuID,
                                                                     std::int32_t* plCount) {
    // The count is zeroed only for std::bad_alloc. An engine error takes Gate's other branch,
    // where the count keeps whatever the service left in it, so callers should test the status
    // before using it.
    return Gate([&] { return varnel::GetCpuIDInStationFromRlyUnitID(*m_pSession, lRlyUnitID, plCpuID, plCount); },
                NoMemoryZeroing(plCount));
}

std::uint32_t GCVarnelShareDBHandler::GetCloneCpuID(std::int32_t lCpuID, std::int32_t* plCpuID, std::int32_t* plCount) {
    return Gate([&] { return varnel::GetCloneCpuID(*m_pSession, lCpuID, plCpuID, plCount); }, NoMemoryZeroing(plCount));
}

std::uint32_t GCVarnelShareDBHandler::GetCCLinkExistenceCheck(std::int32_t lCpuID, std::int32_t* plCount,
                                                              _STDBUNITINFO** ppstUnitInfo) {
    // On exhausted memory neither the count nor the array pointer is touched here. A caller that
    // presets the count to 5 and gets status 1 may still see 5, so the status has to be read
    // first.
    return Gate([&] { return varnel::GetCCLinkExistenceCheck(*m_pSession, lCpuID, plCount, ppstUnitInfo); }, NoMemory);
}

std::uint32_t GCVarnelShareDBHandler::GetCCLinkTotalStationCount(std::int32_t lUnitID, std::int32_t* plTotal) {
    // A total of 0 alone does not tell an empty result from exhausted memory; the returned status
    // does.
    return Gate([&] { return varnel::GetCCLinkTotalStationCount(*m_pSession, lUnitID, plTotal); },
                NoMemoryZeroing(plTotal));
}

std::uint32_t GCVarnelShareDBHandler::GetStationOfCCLinkInformation(std::int32_t lUnitID, std::int32_t* plCount,
                                                                    _STDBSTATIONINFO** ppstStationInfo,
                                                                    _STDBUNITINFO** ppstUnitInfo) {
    return Gate(
        [&] {
            // Two arrays share the one count. The memory handler resets that count but neither
            // array pointer, so a count of 0 means that neither pointer should be followed.
            return varnel::GetStationOfCCLinkInformation(*m_pSession, lUnitID, plCount, ppstStationInfo, ppstUnitInfo);
        },
        NoMemoryZeroing(plCount));
}

std::uint32_t GCVarnelShareDBHandler::GetZENRINGExistenceCheck(std::int32_t lCpuID, std::int32_t* plCount,
                                                               _STDBUNITINFO** ppstUnitInfo) {
    // Same contract as the CC-Link existence check: status 1, with the outputs left alone.
    return Gate([&] { return varnel::GetZENRINGExistenceCheck(*m_pSession, lCpuID, plCount, ppstUnitInfo); }, NoMemory);
}

std::uint32_t GCVarnelShareDBHandler::GetZenringTotalStationCount(std::int32_t lUnitID, std::int32_t* plTotal) {
    // Differs from the CC-Link total in both respects: exhausted memory gives 33537 instead of 1,
    // and *plTotal is not reset. Sharing one handler between the two would change what hosts see.
    return Gate([&] { return varnel::GetZenringTotalStationCount(*m_pSession, lUnitID, plTotal); },
                [] { return kZenringTotalNoMemory; });
}

std::uint32_t GCVarnelShareDBHandler::GetStationOfZenringInformation(std::int32_t lUnitID, std::int32_t* plCount,
                                                                     _STDBSTATIONINFO** ppstStationInfo,
                                                                     _STDBUNITINFO** ppstUnitInfo) {
    return Gate(
        [&] {
            // Follows the CC-Link station query, including the count reset on exhausted memory.
            return varnel::GetStationOfZenringInformation(*m_pSession, lUnitID, plCount, ppstStationInfo, ppstUnitInfo);
        },
        NoMemoryZeroing(plCount));
}
