/*
 * Carries an engine error as a code and a description inside the exception object, and gives
 * callers a pointer to that record.
 */
#include "VarnelDao/CDaoException.h"

#include <utility>

#include "VarnelDao/JetError.h"

CDaoException::CDaoException(std::int32_t code) : CDaoException(code, dao::JetErrorMessage(code)) {}

CDaoException::CDaoException(std::int32_t code, std::string description) : m_pErrorInfo(&m_errorInfo) {
    // Code 0 is replaced by kDiskOrNetworkError.
    m_errorInfo.m_lErrorCode = code != 0 ? code : dao::jet::kDiskOrNetworkError;
    m_errorInfo.m_strDescription = std::move(description);
}

// The pointer is aimed at this object's own record, since a copied pointer would dangle once the
// source is destroyed.
CDaoException::CDaoException(const CDaoException& other)
    : std::exception(other), m_pErrorInfo(&m_errorInfo), m_errorInfo(other.m_errorInfo) {}

CDaoException& CDaoException::operator=(const CDaoException& other) {
    if (this != &other) {
        std::exception::operator=(other);
        m_errorInfo = other.m_errorInfo;
        m_pErrorInfo = &m_errorInfo;
    }
    return *this;
}

const char* CDaoException::what() const noexcept {
    return m_errorInfo.m_strDescription.c_str();
}
