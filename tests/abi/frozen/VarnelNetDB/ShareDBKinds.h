// The kinds a host passes to the handler's operations: the database kind,
// the table kinds of the network information database and the identifier
// kinds of GetNewID, GetAllID and the selections.
#pragma once

#include <cstdint>

namespace varnel {

// Database kinds.
inline constexpr std::uint16_t kDBNetworkInformation = 0;

// Table kinds of the network information database.
inline constexpr std::uint16_t kTableStation = 0;
inline constexpr std::uint16_t kTableUnit = 1;
inline constexpr std::uint16_t kTableDrive = 2;
inline constexpr std::uint16_t kTableFile = 3;
inline constexpr std::uint16_t kTableCnct = 4;
inline constexpr std::uint16_t kTableOverlap = 5;
inline constexpr std::uint16_t kTableHost = 6;
inline constexpr std::uint16_t kTableIDMaster = 7;

// Identifier kinds.
inline constexpr std::uint16_t kIDKindCpu = 0;
inline constexpr std::uint16_t kIDKindUnit = 1;
inline constexpr std::uint16_t kIDKindDrive = 2;

}  // namespace varnel
