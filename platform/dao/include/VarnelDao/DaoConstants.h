// Open types, options and format codes the engine understands.
#pragma once

#include <cstdint>

namespace dao {

// Recordset open types.
constexpr int kOpenDynaset = 2;
constexpr int kOpenSnapshot = 4;

// Recordset options (bit flags).
constexpr int kReadOnly = 4;
constexpr int kInconsistent = 16;
constexpr int kSeeChanges = 512;

// Database format passed to CDaoDatabase::Create (Jet version 3.0).
constexpr int kVersion30 = 32;

// Field types (Jet codes).
constexpr std::int16_t kTypeBoolean = 1;
constexpr std::int16_t kTypeInteger = 3;
constexpr std::int16_t kTypeLong = 4;
constexpr std::int16_t kTypeText = 10;

// The general sort order with code page 1252.
constexpr const char* kLocaleGeneral = ";LANGID=0x0409;CP=1252;COUNTRY=0";

}  // namespace dao
