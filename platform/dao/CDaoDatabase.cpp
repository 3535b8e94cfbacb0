#include "VarnelDao/CDaoDatabase.h"

#include <string>

#include "Connection.h"
#include "ConnectionPool.h"
#include "ForeignJournal.h"
#include "Settings.h"
#include "Snapshot.h"
#include "Statement.h"
#include "VarnelDao/CDaoException.h"
#include "VarnelDao/CDaoWorkspace.h"
#include "VarnelDao/DaoConstants.h"
#include "VarnelDao/JetError.h"
#include "jet/JetImport.h"

CDaoDatabase::CDaoDatabase(CDaoWorkspace* pWorkspace) : m_pWorkspace(pWorkspace) {}

CDaoDatabase::~CDaoDatabase() {
    // The connection (which closes its recordsets) before the copy it reads.
    m_connection.reset();
}

void CDaoDatabase::Create(const char* lpszName, const char* lpszLocale, int nOptions) {
    if (m_connection) dao::ThrowJetError(dao::jet::kInvalidOperation);
    if (lpszName == nullptr) dao::ThrowJetError(dao::jet::kInvalidPath);
    int version = nOptions & dao::kVersionMask;
    // Rejects bits outside the version mask and more than one version bit. Clearing the lowest set
    // bit must leave zero: 0x20 & 0x1F is 0 and passes, 0x60 & 0x5F is 0x40 and fails.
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
    OpenConnection(lpszName, bReadOnly, Use::kPlain);
}

void CDaoDatabase::OpenSnapshot(const char* lpszName) {
    if (m_connection) dao::ThrowJetError(dao::jet::kInvalidOperation);
    OpenConnection(lpszName, true, Use::kSnapshot);
    if (m_connection->InSnapshot()) return;
    try {
        m_connection->BeginSnapshot();
    } catch (CDaoException& e) {
        e.Delete();  // each read then takes its own
    }
}

void CDaoDatabase::OpenForQuery(const char* lpszName) {
    if (m_connection) dao::ThrowJetError(dao::jet::kInvalidOperation);
    OpenConnection(lpszName, true, Use::kOneQuery);
}

void CDaoDatabase::OpenConnection(const char* lpszName, bool bReadOnly, Use use) {
    if (lpszName == nullptr) dao::ThrowJetError(dao::jet::kInvalidPath);
    const std::string path(lpszName);  // made once for all the steps below
    // The workspace's settings, read once at its open; without one, now.
    const dao::Settings* workspace = m_pWorkspace != nullptr ? m_pWorkspace->settings() : nullptr;
    const dao::Settings settings = workspace != nullptr ? *workspace : dao::Settings::FromEnvironment();
    m_pool = settings.pool;
    const dao::pool::Check check = use == Use::kSnapshot   ? dao::pool::Check::kInSnapshot
                                   : use == Use::kOneQuery ? dao::pool::Check::kAtFirstStep
                                                           : dao::pool::Check::kNow;
    m_connection = dao::pool::Take(path, bReadOnly, check, settings);
    if (m_connection) return;
    // A Jet file is read into memory, and never written.
    if (dao::jetfile::IsJetFile(path)) {
        if (!bReadOnly) dao::ThrowJetError(dao::jet::kReadOnly, path);
        m_connection = dao::jetfile::ImportJetFile(path, true);
        return;
    }
    m_connection = dao::Connection::OpenExisting(path, bReadOnly);
}

void CDaoDatabase::OpenForInspection(const char* lpszName) {
    if (m_connection) dao::ThrowJetError(dao::jet::kInvalidOperation);
    if (lpszName == nullptr) dao::ThrowJetError(dao::jet::kInvalidPath);
    if (dao::jetfile::IsJetFile(lpszName)) {
        m_connection = dao::jetfile::ImportJetFile(lpszName, true);
        return;
    }
    auto snapshot = std::make_unique<dao::files::Snapshot>(lpszName);
    std::unique_ptr<dao::Connection> connection;
    try {
        // Opened for writing, so that an interrupted write is rolled back in
        // the copy as the next open of the file would roll it back.
        connection = dao::Connection::OpenExisting(snapshot->path(), false);
        connection->Exec("PRAGMA query_only=1");
    } catch (const CDaoException& e) {
        // A journal or WAL refused as damaged or foreign is named, not the file.
        const std::int32_t code = e.m_pErrorInfo->m_lErrorCode;
        const bool sideRefused = code == dao::jet::kCorrupt && !snapshot->SideFile().empty();
        dao::ThrowJetError(code, sideRefused ? snapshot->SideFile() : std::string(lpszName));
    }
    {
        dao::Statement check(connection->handle(), "PRAGMA quick_check");
        if (!check.Step() || check.ColumnText(0) != "ok") dao::ThrowJetError(dao::jet::kCorrupt, lpszName);
    }
    m_connection = std::move(connection);
    m_snapshot = std::move(snapshot);
}

bool CDaoDatabase::InterruptedWrite() const noexcept {
    return m_snapshot != nullptr && m_snapshot->InterruptedWrite();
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
    // A connection to a private copy is never kept: it goes with the copy.
    if (m_snapshot) {
        connection.reset();
        m_snapshot.reset();
        return;
    }
    dao::pool::Give(std::move(connection), m_pool);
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
