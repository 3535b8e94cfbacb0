// The identifier counters: one Long field each of a one-row table.
#pragma once

#include <cstdint>

#include "storage/Status.h"

namespace varnel {
class Session;
}

namespace varnel::storage {

// Reads the counter field named `counterName` of table kind `table` into
// *value and, with a nonzero `number`, advances it by `number`, within one
// write transaction. Absent when the table lacks the field; 3349 (the
// counter left as it was) when the counter would leave the 32-bit range;
// otherwise Ok or the engine's error.
Status DrawCounter(Session& session, std::uint16_t table, const char* counterName, std::int32_t number,
                   std::int32_t* value);

}  // namespace varnel::storage
