// The one place where the outcome of a core operation becomes the status a
// host receives.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include <VarnelDao/CDaoException.h>

#include "storage/Status.h"

namespace varnel {

// What the Zenring total reports on exhausted memory (the other operations
// that report it say 1, Status::NoMemory).
constexpr std::uint32_t kZenringTotalNoMemory = 0x8301;

// Exhausted memory as most operations meet it: not handled, it passes to
// the caller.
struct NoMemoryPasses {
    [[noreturn]] std::uint32_t operator()() const { throw; }
};

// Runs `op` (returning a Status) and converts its outcome to the host's
// status: an engine error raised on the way becomes its Jet number; exhausted
// memory (std::bad_alloc) is handed to `onNoMemory`, which sets what the
// operation's contract says and returns the status to report (or rethrows).
// Anything else passes to the caller.
template <typename Op, typename OnNoMemory = NoMemoryPasses>
std::uint32_t Gate(Op&& op, OnNoMemory&& onNoMemory = {}) {
    try {
        return std::forward<Op>(op)().ToHost();
    } catch (const CDaoException& e) {
        return Status::Of(e).ToHost();
    } catch (const std::bad_alloc&) {
        return std::forward<OnNoMemory>(onNoMemory)();
    }
}

}  // namespace varnel
