/*
 * Forwards recordset calls to an implementation object that Open creates and Close releases. Open
 * needs a database with a connection and no recordset already open. Calls that need an open
 * recordset go through Require, which throws kInvalidOperation otherwise. Name comparisons bridge
 * the caller's code page 1252 and the engine's UTF-8, and table marks are kept in the connection,
 * not here.
 */
#include "VarnelDao/CDaoRecordset.h"

#include <strings.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "CodePage.h"
#include "Connection.h"
#include "RecordsetImpl.h"
#include "VarnelDao/CDaoDatabase.h"
#include "VarnelDao/JetError.h"

CDaoRecordset::CDaoRecordset(CDaoDatabase* pDatabase) : m_pDatabase(pDatabase) {}

CDaoRecordset::~CDaoRecordset() = default;  // the implementation closes quietly

void CDaoRecordset::Open(int nOpenType, const char* lpszSQL, int nOptions) {
    if (m_pDatabase == nullptr || m_pDatabase->connection() == nullptr || (m_impl && m_impl->IsOpen())) {
        dao::ThrowJetError(dao::jet::kInvalidOperation);
    }
    // An implementation that is no longer open goes first, so if the constructor below throws,
    // m_impl stays empty and IsOpen gives false.
    m_impl.reset();
    m_impl = std::make_unique<dao::RecordsetImpl>(*m_pDatabase->connection(), nOpenType, lpszSQL, nOptions);
}

void CDaoRecordset::Close() {
    if (m_impl) {
        // The implementation is released even when the final commit fails.
        std::unique_ptr<dao::RecordsetImpl> impl = std::move(m_impl);
        impl->Close();
    }
}

bool CDaoRecordset::IsOpen() const {
    return m_impl && m_impl->IsOpen();
}

namespace {

// The reference is valid only as long as the recordset keeps this implementation, so it must not
// be held across Close.
dao::RecordsetImpl& Require(const std::unique_ptr<dao::RecordsetImpl>& impl) {
    if (!impl || !impl->IsOpen()) dao::ThrowJetError(dao::jet::kInvalidOperation);
    return *impl;
}

}  // namespace

void CDaoRecordset::Requery() {
    Require(m_impl).Requery();
}
bool CDaoRecordset::IsEOF() const {
    return Require(m_impl).IsEOF();
}
bool CDaoRecordset::IsBOF() const {
    return Require(m_impl).IsBOF();
}
void CDaoRecordset::MoveFirst() {
    Require(m_impl).MoveFirst();
}
void CDaoRecordset::MoveNext() {
    Require(m_impl).MoveNext();
}
void CDaoRecordset::AddNew() {
    Require(m_impl).AddNew();
}
void CDaoRecordset::Edit() {
    Require(m_impl).Edit();
}
void CDaoRecordset::Update() {
    Require(m_impl).Update();
}
void CDaoRecordset::Delete() {
    Require(m_impl).Delete();
}
void CDaoRecordset::CancelUpdate() {
    Require(m_impl).CancelUpdate();
}
std::int16_t CDaoRecordset::GetFieldCount() const {
    return Require(m_impl).FieldCount();
}
COleVariant CDaoRecordset::GetFieldValue(int nIndex) const {
    return Require(m_impl).GetFieldValue(nIndex);
}
// Without an implementation this returns false and leaves lValue untouched, where GetFieldValue
// would throw.
bool CDaoRecordset::GetFieldNumber(int nIndex, std::int32_t& lValue) const {
    return m_impl && m_impl->NumberAt(nIndex, lValue);
}
void CDaoRecordset::SetFieldValue(int nIndex, const COleVariant& varValue) {
    Require(m_impl).SetFieldValue(nIndex, varValue);
}
namespace {

// A name as the engine keeps it (UTF-8) against a caller's (code page 1252),
// ASCII letters without case, converting only a name that needs it.
bool SameName(std::string_view utf8, const char* cp1252) {
    // A null name is compared as an empty one.
    const std::string_view given = cp1252 != nullptr ? cp1252 : "";
    // Bytes below 0x80 are the same in both encodings, so such a name is compared as it stands.
    const bool ascii = std::all_of(given.begin(), given.end(), [](char c) { return (c & 0x80) == 0; });
    const std::string converted = ascii ? std::string() : dao::codepage::Cp1252ToUtf8(given);
    // The view borrows from the caller's text or from converted, and both outlive the comparison.
    const std::string_view name = ascii ? given : std::string_view(converted);
    return utf8.size() == name.size() && strncasecmp(utf8.data(), name.data(), name.size()) == 0;
}

}  // namespace

bool CDaoRecordset::ReadsTable(const char* lpszName) const {
    return SameName(Require(m_impl).Table().name, lpszName);
}

bool CDaoRecordset::IsFieldNamed(int nIndex, const char* lpszName) const {
    const auto& columns = Require(m_impl).Table().columns;
    // Valid indexes run from 0 to columns.size() - 1, so a table without columns has none.
    if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= columns.size()) dao::ThrowJetError(dao::jet::kItemNotFound);
    return SameName(columns[static_cast<std::size_t>(nIndex)].name, lpszName);
}

bool CDaoRecordset::IsTableMarked() const {
    // A mark belongs to the address of the table's description, not to its name. It is lost when
    // the connection finds a changed schema version and drops its descriptions.
    return m_pDatabase->connection()->TableMarked(&Require(m_impl).Table());
}

void CDaoRecordset::MarkTable() {
    // Marking a table again changes nothing.
    m_pDatabase->connection()->MarkTable(&Require(m_impl).Table());
}
