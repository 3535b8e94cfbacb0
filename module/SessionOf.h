// The session behind a handler, for the library's own code and its tests.
#pragma once

#include <VarnelNetDB/GCVarnelShareDBHandler.h>

#include "storage/Session.h"

namespace varnel {

// Declared with the handler (a friend of it); never exported to hosts.
Session& SessionOf(GCVarnelShareDBHandler& handler) noexcept;

}  // namespace varnel
