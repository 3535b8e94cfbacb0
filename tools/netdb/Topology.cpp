/*
 * Asks the session's handler about the network and returns the answers as vectors and optionals
 * that own their data. Calls whose arrays the library allocates go through Existence or Stations,
 * which take the handler method as a member pointer, so CC-Link and Zenring share the same code.
 * Lists of CPU IDs are filled into a buffer of the tool's own with two calls, the first for the
 * count and the second for the values. Session::Check sees a call's status before its results are
 * read.
 */
#include "Topology.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace netdb {
namespace {

// Owns an array that the library allocated with new[].
template <typename Record>
using LibraryArray = std::unique_ptr<Record[]>;

using ExistenceCheck = std::uint32_t (Handler::*)(std::int32_t, std::int32_t*, _STDBUNITINFO**);
using StationList = std::uint32_t (Handler::*)(std::int32_t, std::int32_t*, _STDBSTATIONINFO**, _STDBUNITINFO**);

std::vector<_STDBUNITINFO> Existence(Session& session, const char* operation, ExistenceCheck call, std::int32_t cpuId) {
    std::int32_t count = 0;
    _STDBUNITINFO* raw = nullptr;
    const std::uint32_t status = (session.h().*call)(cpuId, &count, &raw);
    // The array gets its owner before the status is checked, so it is released even when Check
    // throws.
    LibraryArray<_STDBUNITINFO> units(raw);
    Session::Check(operation, status);
    // The pointer range below needs a real array and a positive count; anything else is an empty
    // answer.
    if (!units || count <= 0) return {};
    return {units.get(), units.get() + count};
}

std::vector<StationEntry> Stations(Session& session, const char* operation, StationList call, std::int32_t unitId) {
    std::int32_t count = 0;
    _STDBSTATIONINFO* rawStations = nullptr;
    _STDBUNITINFO* rawUnits = nullptr;
    const std::uint32_t status = (session.h().*call)(unitId, &count, &rawStations, &rawUnits);
    // The two arrays run in parallel: stations[i] and units[i] make one entry. Both have owners
    // before Check can throw.
    LibraryArray<_STDBSTATIONINFO> stations(rawStations);
    LibraryArray<_STDBUNITINFO> units(rawUnits);
    Session::Check(operation, status);
    std::vector<StationEntry> out;
    if (!stations || !units) return out;
    for (std::int32_t i = 0; i < count; ++i) out.push_back({stations[i], units[i]});
    return out;
}

}  // namespace

std::vector<std::int32_t> RelayedCpus(Session& session, std::int32_t unitId) {
    std::int32_t count = 0;
    Session::Check("GetCpuIDInStationFromRlyUnitID",
                   session.h().GetCpuIDInStationFromRlyUnitID(unitId, nullptr, &count));
    // A negative count is raised to 0 first, because the cast to size_t would turn -1 into a huge
    // size.
    std::vector<std::int32_t> ids(static_cast<std::size_t>(std::max(count, 0)));
    if (ids.empty()) return ids;
    // Unlike in CloneCpus, the second call starts with the buffer's size in its count argument.
    std::int32_t read = count;
    Session::Check("GetCpuIDInStationFromRlyUnitID",
                   session.h().GetCpuIDInStationFromRlyUnitID(unitId, ids.data(), &read));
    // Shrinks but never grows: with a buffer of 5, a count of 3 leaves 3 IDs, and a count of 7
    // leaves the 5 that exist.
    ids.resize(std::min(ids.size(), static_cast<std::size_t>(std::max(read, 0))));
    return ids;
}

std::vector<std::int32_t> CloneCpus(Session& session, std::int32_t cpuId) {
    std::int32_t count = 0;
    Session::Check("GetCloneCpuID", session.h().GetCloneCpuID(cpuId, nullptr, &count));
    // The array has no capacity: it is sized from the counting call, and the
    // tool changes nothing between the two calls.
    std::vector<std::int32_t> ids(static_cast<std::size_t>(std::max(count, 0)));
    if (ids.empty()) return ids;
    std::int32_t read = 0;
    Session::Check("GetCloneCpuID", session.h().GetCloneCpuID(cpuId, ids.data(), &read));
    ids.resize(std::min(ids.size(), static_cast<std::size_t>(std::max(read, 0))));
    return ids;
}

std::vector<_STDBUNITINFO> CCLinkUnits(Session& session, std::int32_t cpuId) {
    return Existence(session, "GetCCLinkExistenceCheck", &Handler::GetCCLinkExistenceCheck, cpuId);
}

std::vector<_STDBUNITINFO> ZenringUnits(Session& session, std::int32_t cpuId) {
    return Existence(session, "GetZENRINGExistenceCheck", &Handler::GetZENRINGExistenceCheck, cpuId);
}

std::optional<std::int32_t> CCLinkTotal(Session& session, std::int32_t unitId) {
    // The smallest 32-bit value marks a total the call did not write, so 0 or -1 still counts as
    // an answer.
    constexpr std::int32_t kUntouched = std::numeric_limits<std::int32_t>::min();
    std::int32_t total = kUntouched;
    Session::Check("GetCCLinkTotalStationCount", session.h().GetCCLinkTotalStationCount(unitId, &total));
    if (total == kUntouched) return std::nullopt;
    return total;
}

std::int32_t ZenringTotal(Session& session, std::int32_t unitId) {
    // The starting -1 is what the caller gets when the call succeeds without writing a total.
    std::int32_t total = -1;
    Session::Check("GetZenringTotalStationCount", session.h().GetZenringTotalStationCount(unitId, &total));
    return total;
}

std::vector<StationEntry> CCLinkStations(Session& session, std::int32_t unitId) {
    return Stations(session, "GetStationOfCCLinkInformation", &Handler::GetStationOfCCLinkInformation, unitId);
}

std::vector<StationEntry> ZenringStations(Session& session, std::int32_t unitId) {
    return Stations(session, "GetStationOfZenringInformation", &Handler::GetStationOfZenringInformation, unitId);
}

std::optional<_STDBSTATIONINFO> StationOf(Session& session, std::int32_t cpuId) {
    // FindTable can return null, so the dereference relies on "Station" being among the table
    // descriptors.
    const Rows rows = ReadRows(session, *FindTable("Station"), kIDKindCpu, cpuId);
    if (rows.count() == 0) return std::nullopt;
    return rows.record<_STDBSTATIONINFO>(0);
}

}  // namespace netdb
