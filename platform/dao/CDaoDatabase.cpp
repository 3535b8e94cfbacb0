#include "VarnelDao/CDaoDatabase.h"

#include "Connection.h"
#include "ConnectionPool.h"
#include "ForeignJournal.h"
#include "VarnelDao/CDaoException.h"
#include "VarnelDao/DaoConstants.h"
#include "VarnelDao/JetError.h"
#include "jet/JetImport.h"

CDaoDatabase::CDaoDatabase(CDaoWorkspace* pWorkspace) : m_pWorkspace(pWorkspace) {}

CDaoDatabase::~CDaoDatabase() = default;  // the connection closes its recordsets

void CDaoDatabase::Create(const char* lpszName, const char* lpszLocale, int nOptions) {
    if (m_connection) dao::ThrowJetError(dao::jet::kInvalidOperation);
    if (lpszName == nullptr) dao::ThrowJetError(dao::jet::kInvalidPath);
    int version = nOptions & dao::kVersionMask;
    if ((nOptions & ~dao::kVersionMask) != 0 || (version & (version - 1)) != 0) {
        dao::ThrowJetError(dao::jet::kInvalidArgument);
    }
    if (version == 0) version = dao::kVersion30;
    const std::string locale = lpszLocale != nullptr && *lpszLocale != '\0' ? lpszLocale : dao::kLocaleGeneral;
    // No kept connection may outlive the file that was at this name.
    dao::pool::Drop(lpszName);
    m_connection = dao::Connection::CreateNew(lpszName, locale, version);
}

void CDaoDatabase::Open(const char* lpszName, bool bExclusive, bool bReadOnly, const char* lpszConnect) {
    if (m_connection) dao::ThrowJetError(dao::jet::kInvalidOperation);
    if (bExclusive) dao::ThrowJetError(dao::jet::kInvalidOperation);
    if (lpszConnect != nullptr && *lpszConnect != '\0') dao::ThrowJetError(dao::jet::kInvalidArgument);
    OpenConnection(lpszName, bReadOnly, false);
}

void CDaoDatabase::OpenSnapshot(const char* lpszName) {
    if (m_connection) dao::ThrowJetError(dao::jet::kInvalidOperation);
    OpenConnection(lpszName, true, true);
    if (m_connection->InSnapshot()) return;
    try {
        m_connection->BeginSnapshot();
    } catch (CDaoException& e) {
        e.Delete();  // each read then takes its own
    }
}

void CDaoDatabase::OpenConnection(const char* lpszName, bool bReadOnly, bool bSnapshot) {
    if (lpszName == nullptr) dao::ThrowJetError(dao::jet::kInvalidPath);
    m_connection = dao::pool::Take(lpszName, bReadOnly, bSnapshot);
    if (m_connection) return;
    // A Jet file is read into memory, and never written.
    if (dao::jetfile::IsJetFile(lpszName)) {
        if (!bReadOnly) dao::ThrowJetError(dao::jet::kReadOnly, lpszName);
        m_connection = dao::jetfile::ImportJetFile(lpszName, true);
        return;
    }
    m_connection = dao::Connection::OpenExisting(lpszName, bReadOnly);
}

void CDaoDatabase::OpenForInspection(const char* lpszName) {
    if (m_connection) dao::ThrowJetError(dao::jet::kInvalidOperation);
    if (lpszName == nullptr) dao::ThrowJetError(dao::jet::kInvalidPath);
    if (dao::jetfile::IsJetFile(lpszName)) {
        m_connection = dao::jetfile::ImportJetFile(lpszName, true);
        return;
    }
    m_connection = dao::Connection::OpenForInspection(lpszName);
}

void CDaoDatabase::BeginSnapshot() {
    if (!m_connection) dao::ThrowJetError(dao::jet::kInvalidOperation);
    m_connection->BeginSnapshot();
}

void CDaoDatabase::EndSnapshot() {
    if (!m_connection) dao::ThrowJetError(dao::jet::kInvalidOperation);
    m_connection->EndSnapshot();
}

void CDaoDatabase::Close() {
    if (!m_connection) return;
    std::unique_ptr<dao::Connection> connection = std::move(m_connection);
    connection->EndUse();
    dao::pool::Give(std::move(connection));
}

bool CDaoDatabase::IsReadOnly() const {
    if (!m_connection) dao::ThrowJetError(dao::jet::kInvalidOperation);
    return m_connection->readOnly();
}

std::string CDaoDatabase::GetConnectLocale() const {
    if (!m_connection) dao::ThrowJetError(dao::jet::kInvalidOperation);
    return m_connection->locale();
}

int CDaoDatabase::GetVersion() const {
    if (!m_connection) dao::ThrowJetError(dao::jet::kInvalidOperation);
    return m_connection->version();
}
