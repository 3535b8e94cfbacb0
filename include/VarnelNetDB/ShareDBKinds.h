// The kinds a host passes to the handler's operations: the database kind,
// the table kinds of the network information database and the identifier
// kinds of GetNewID, GetAllID and the selections. Like every public header
// it keeps to C++14, so a host may compile it under that standard.
#pragma once

#include <cstdint>

namespace varnel {

// Database kinds.
constexpr std::uint16_t kDBNetworkInformation = 0;

// Table kinds of the network information database.
constexpr std::uint16_t kTableStation = 0;
constexpr std::uint16_t kTableUnit = 1;
constexpr std::uint16_t kTableDrive = 2;
constexpr std::uint16_t kTableFile = 3;
constexpr std::uint16_t kTableCnct = 4;
constexpr std::uint16_t kTableOverlap = 5;
constexpr std::uint16_t kTableHost = 6;
constexpr std::uint16_t kTableIDMaster = 7;

// Identifier kinds.
constexpr std::uint16_t kIDKindCpu = 0;
constexpr std::uint16_t kIDKindUnit = 1;
constexpr std::uint16_t kIDKindDrive = 2;

}  // namespace varnel
