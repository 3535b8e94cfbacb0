// The host's exception base and its file exception.
#pragma once

#include <cstdint>

#include "CString.h"

class VARNELHOST_API CException {
public:
    CException() = default;
    virtual ~CException() = default;
    // Releases the exception object; objects made on the stack are left alone.
    virtual void Delete() {}
};

class VARNELHOST_API CFileException : public CException {
public:
    enum Cause : std::int32_t {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        accessDenied = 5,
        diskFull = 13
    };

    CFileException(std::int32_t cause = none, std::int32_t lOsError = -1, const char* fileName = nullptr)
        : m_cause(cause), m_lOsError(lOsError), m_strFileName(fileName) {}

    std::int32_t m_cause;
    std::int32_t m_lOsError;
    CString m_strFileName;
};
