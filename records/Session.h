// What every record service shares around its engine session: closing the
// recordset and the database on every path out, and turning a caught engine
// error into the status handed back to the host.
#pragma once

#include <cstdint>
#include <utility>

#include <VarnelDao/CDaoException.h>

#include "storage/Status.h"

namespace varnel::records {

// Runs a cleanup when the scope ends (return or exception).
template <typename F>
class ScopeExit {
public:
    explicit ScopeExit(F f) : m_f(std::move(f)) {}
    ~ScopeExit() { m_f(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F m_f;
};

// The status of a caught engine error: its Jet error number.
inline std::uint32_t EngineStatus(const CDaoException& e) { return varnel::StatusOf(e); }

}  // namespace varnel::records
