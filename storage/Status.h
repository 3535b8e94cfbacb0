// The outcome of an operation inside the library, and the one conversion of
// a raised engine error into it.
//
// A Status is success, something absent or not permitted (the host sees 1),
// an engine error with its Jet number (or a field conversion's refusal, which
// uses the same numbers), or exhausted memory. Only the boundary turns it
// into the host's 32-bit number (ToHost).
#pragma once

#include <cstdint>
#include <type_traits>

#include <VarnelDao/CDaoException.h>
#include <VarnelDao/JetError.h>

namespace varnel {

class [[nodiscard]] Status {
public:
    // Success.
    constexpr Status() = default;
    static constexpr Status Ok() { return Status(); }

    // Something sought is absent: a field or table the catalogue lacks, no
    // copy of the database in a folder, an identifier kind without a counter.
    static constexpr Status Absent() { return Status(Kind::Absent, kAbsentOrRefused); }
    // Not permitted: a guarded table presented without its password. The
    // host's interface has one number (1) for both refusals, so it is the
    // same Status as Absent; the two names keep each call site saying which
    // refusal it means.
    static constexpr Status NotPermitted() { return Absent(); }

    // The engine's error number; 0 (no number known) becomes the engine's
    // disk-or-network error, so that a failure never reads as success.
    static constexpr Status Engine(std::int32_t code) {
        return Status(Kind::Engine, code != 0 ? static_cast<std::uint32_t>(code)
                                              : static_cast<std::uint32_t>(dao::jet::kDiskOrNetworkError));
    }
    // A raised engine error.
    static Status Of(const CDaoException& e) { return Engine(e.m_pErrorInfo ? e.m_pErrorInfo->m_lErrorCode : 0); }

    // Memory ran out (an allocation threw std::bad_alloc).
    static constexpr Status NoMemory() { return Status(Kind::NoMemory, kAbsentOrRefused); }

    constexpr bool ok() const { return m_kind == Kind::Ok; }

    // The number the host receives: 0 on success, 1 for absent, not permitted
    // and (where an operation reports it) exhausted memory, else the engine's.
    constexpr std::uint32_t ToHost() const { return m_value; }

    friend constexpr bool operator==(const Status&, const Status&) = default;

private:
    enum class Kind : std::uint8_t { Ok, Absent, Engine, NoMemory };
    static constexpr std::uint32_t kAbsentOrRefused = 1;

    constexpr Status(Kind kind, std::uint32_t value) : m_kind(kind), m_value(value) {}

    Kind m_kind = Kind::Ok;
    std::uint32_t m_value = 0;
};

// Runs `f` (returning a Status, or nothing) where an engine error is an
// outcome the caller goes on with, not the end of the operation: the error
// raised becomes its Status. Anything else passes.
template <typename F>
Status Attempt(F&& f) {
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
            f();
            return Status::Ok();
        } else {
            return f();
        }
    } catch (const CDaoException& e) {
        return Status::Of(e);
    }
}

// The first failure of two: `first` unless it succeeded, else `second`.
inline Status FirstFailure(Status first, Status second) {
    return first.ok() ? second : first;
}

}  // namespace varnel
