// The gate: what a core operation's outcome becomes at the boundary.

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

#include <VarnelDao/CDaoException.h>
#include <VarnelDao/JetError.h>

#include "module/Gate.h"
#include "storage/Status.h"

namespace {

using varnel::Gate;
using varnel::Status;

// One row of the table: a core status and the number the host must receive for it.
struct OutcomeCase {
    const char* name;
    Status status;
    std::uint32_t host;
};

// Absent, not permitted and no memory all share the number 1, while engine errors keep their own.
// An engine error numbered 0 would read as success, so it becomes the disk-or-network error.
TEST(ModuleGate, StatusesBecomeTheHostsNumbers) {
    const OutcomeCase cases[] = {
        {"ok", Status::Ok(), 0},
        {"absent", Status::Absent(), 1},
        {"not permitted", Status::NotPermitted(), 1},
        {"engine", Status::Engine(dao::jet::kFieldTooSmall), 3163},
        {"engine without a number", Status::Engine(0), static_cast<std::uint32_t>(dao::jet::kDiskOrNetworkError)},
        {"no memory", Status::NoMemory(), 1},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Gate([&] { return c.status; }), c.host);
    }
}

TEST(ModuleGate, RaisedEngineErrorBecomesItsNumberAndNeverSuccess) {
    // The lambda states its return type because its body only throws; otherwise void would be
    // deduced.
    EXPECT_EQ(Gate([]() -> Status { dao::ThrowJetError(dao::jet::kFileNotFound); }),
              static_cast<std::uint32_t>(dao::jet::kFileNotFound));
    EXPECT_EQ(Gate([]() -> Status { throw CDaoException(0); }),
              static_cast<std::uint32_t>(dao::jet::kDiskOrNetworkError));
}

TEST(ModuleGate, ExhaustedMemoryPassesUnlessTheOperationReportsIt) {
    EXPECT_THROW(Gate([]() -> Status { throw std::bad_alloc(); }), std::bad_alloc);
    std::int32_t count = -7;
    EXPECT_EQ(Gate([]() -> Status { throw std::bad_alloc(); },
                   [&] {
                       count = 0;
                       return varnel::kZenringTotalNoMemory;
                   }),
              varnel::kZenringTotalNoMemory);
    EXPECT_EQ(count, 0);
}

TEST(ModuleGate, AttemptKeepsTheEngineErrorAsAValue) {
    EXPECT_EQ(varnel::Attempt([] { dao::ThrowJetError(dao::jet::kItemNotFound); }),
              Status::Engine(dao::jet::kItemNotFound));
    EXPECT_TRUE(varnel::Attempt([] {}).ok());
    // The first failing argument wins, whatever its kind; an Ok is passed over, so the engine
    // error comes through in the second call.
    EXPECT_EQ(varnel::FirstFailure(Status::Absent(), Status::Engine(3043)), Status::Absent());
    EXPECT_EQ(varnel::FirstFailure(Status::Ok(), Status::Engine(3043)), Status::Engine(3043));
}

}  // namespace
