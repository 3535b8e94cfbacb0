// The one error of the module's C++ side, and its Python classes.
// StatusError carries what a Python varnelnetdb.Error carries: the status of
// the operation (0 where the failure is not a status) and the operation's
// name; its kind picks the subclass. The translation to Python is made once,
// when the module is loaded (RegisterErrors).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace pybind11 {
class module_;
}

namespace varnelpy {

enum class ErrorKind { General, NotFound, Busy, NotPermitted, Damaged };

class StatusError : public std::runtime_error {
public:
    StatusError(ErrorKind kind, std::string operation, std::uint32_t status, const std::string& message);
    ErrorKind kind() const { return m_kind; }
    const std::string& operation() const { return m_operation; }
    std::uint32_t status() const { return m_status; }

private:
    ErrorKind m_kind;
    std::string m_operation;
    std::uint32_t m_status;
};

// Status 1 means absent in lookups and not permitted in ClearShareDBData.
constexpr std::uint32_t kStatusAbsent = 1;
constexpr std::uint32_t kStatusFieldTooSmall = 3163;
constexpr std::uint32_t kStatusNumericOverflow = 3349;

// Throws the StatusError of a nonzero status of `operation`.
void Check(const char* operation, std::uint32_t status);

// A failure of `operation` that no status reports.
[[noreturn]] void Fail(ErrorKind kind, const std::string& operation, const std::string& message);

// Creates varnelnetdb.Error and its subclasses in `module` and translates
// StatusError into them.
void RegisterErrors(pybind11::module_& module);

}  // namespace varnelpy
