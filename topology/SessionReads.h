// What every network and clone query begins with: the share database held
// open read-only for all of its queries (storage/HeldDatabase.h), and the
// reads of topology/Reads.h on the session.
#pragma once

#include "storage/HeldDatabase.h"
#include "storage/Session.h"
#include "topology/Reads.h"

namespace varnel::topology {

inline Reads ReadsOf(Session& session) {
    return Reads(session);
}

inline auto HoldDatabase(Session& session) {
    return storage::HoldShareDatabase(session);
}

}  // namespace varnel::topology
