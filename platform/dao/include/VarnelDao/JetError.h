// Jet error numbers raised by the engine, and their messages.
//
// Callers match on the number only; the text follows the wording a Jet
// caller would see for that number.
#pragma once

#include <cstdint>
#include <string>

namespace dao {

namespace jet {
constexpr std::int32_t kInvalidArgument = 3001;
constexpr std::int32_t kTableExists = 3010;          // table already exists
constexpr std::int32_t kUpdateWithoutAddNew = 3020;  // Update without AddNew or Edit
constexpr std::int32_t kNoCurrentRecord = 3021;
constexpr std::int32_t kFileNotFound = 3024;
constexpr std::int32_t kDiskFull = 3026;
constexpr std::int32_t kReadOnly = 3027;
constexpr std::int32_t kDiskOrNetworkError = 3043;
constexpr std::int32_t kRecordTooLarge = 3047;  // a row (or definition) longer than a page
constexpr std::int32_t kInvalidPath = 3044;
constexpr std::int32_t kFileInUse = 3045;   // a copy onto its own source
constexpr std::int32_t kCannotOpen = 3051;  // not permitted for the access asked
constexpr std::int32_t kCorrupt = 3049;
constexpr std::int32_t kTooFewParameters = 3061;  // unknown column
constexpr std::int32_t kSyntaxErrorInExpression = 3075;
constexpr std::int32_t kTableNotFound = 3078;
constexpr std::int32_t kInvalidName = 3125;  // not a valid object name
constexpr std::int32_t kSyntaxErrorInFrom = 3131;
constexpr std::int32_t kSyntaxErrorInOrderBy = 3138;
constexpr std::int32_t kSyntaxErrorInWhere = 3145;
constexpr std::int32_t kFieldTooSmall = 3163;  // text too long for its field
constexpr std::int32_t kRecordDeleted = 3167;
constexpr std::int32_t kDatabaseExists = 3204;
constexpr std::int32_t kLockedByOther = 3218;
constexpr std::int32_t kNotSupported = 3251;  // change through a snapshot
constexpr std::int32_t kTableLocked = 3260;
constexpr std::int32_t kNoFields = 3264;      // table definition without fields
constexpr std::int32_t kItemNotFound = 3265;  // bad ordinal or name
constexpr std::int32_t kUnrecognizedFormat = 3343;
constexpr std::int32_t kNumericOverflow = 3349;
constexpr std::int32_t kFieldExists = 3380;
constexpr std::int32_t kTypeMismatch = 3464;
constexpr std::int32_t kInvalidOperation = 3219;  // operation not valid now
}  // namespace jet

// The message for a Jet error number; a generic text for unknown numbers.
// Never returns null.
const char* JetErrorMessage(std::int32_t code) noexcept;

// Throws CDaoException carrying `code` (never 0: 0 becomes 3043).
[[noreturn]] void ThrowJetError(std::int32_t code);
// As above; `detail` (a file or object name) fills the message's placeholders.
[[noreturn]] void ThrowJetError(std::int32_t code, const std::string& detail);

}  // namespace dao
