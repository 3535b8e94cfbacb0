// The engine's one error type.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

struct CDaoErrorInfo {
    std::int32_t m_lErrorCode = 0;  // Jet error number, never 0 once raised
    std::string m_strDescription;   // Jet's wording for the number
};

// Raised by every engine operation that fails. Thrown and caught by value or
// reference; `m_pErrorInfo` always points at this object's own error info, so
// it stays valid for the life of the exception object (copies included).
class CDaoException : public std::exception {
public:
    explicit CDaoException(std::int32_t code);
    CDaoException(std::int32_t code, std::string description);
    CDaoException(const CDaoException& other);
    CDaoException& operator=(const CDaoException& other);
    ~CDaoException() override = default;

    const char* what() const noexcept override;

    // Releases the exception object. The engine never allocates exception
    // objects on the heap, so this is a no-op kept for callers' symmetry.
    void Delete() noexcept {}

    CDaoErrorInfo* m_pErrorInfo;

private:
    CDaoErrorInfo m_errorInfo;
};
