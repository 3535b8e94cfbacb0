// What every record service shares around its engine session: closing the
// recordset and the database on every path out.
#pragma once

#include <utility>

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

}  // namespace varnel::records
