/*
 * Keeps the most recent error details in member fields and answers queries from them. Two codes
 * are held apart: the general one, and the one set by SetEsException. Each setter overwrites only
 * its own fields, so values from earlier errors remain until ResetError clears them.
 */
#include <VarnelHost/GCVarnelErrorHandler.h>

// Simple, honest behaviour: errors are stored and returned; nothing is shown.

GCVarnelErrorHandler::~GCVarnelErrorHandler() = default;

std::uint32_t GCVarnelErrorHandler::GetLastCompositeErrorCode() {
    return m_ulErrorCode;
}
std::uint32_t GCVarnelErrorHandler::GetLastVarnelErrorCode() {
    return m_ulErrorCode;
}

// Either output pointer may be null when the caller wants only the other value.
void GCVarnelErrorHandler::GetCorrFileErrorInfo(CString* pFileName, std::int16_t* pnCause) {
    if (pFileName) *pFileName = m_strFileName;
    if (pnCause) *pnCause = m_nFileCause;
}

std::uint32_t GCVarnelErrorHandler::GetCorrESError() {
    return m_ulEsError;
}
std::uint32_t GCVarnelErrorHandler::_GetCorrESError() {
    return m_ulEsError;
}
CString GCVarnelErrorHandler::GetMfcErrorMessage() {
    return m_strMessage;
}

// Clears the error details but keeps the manager pointer, which is not error state.
void GCVarnelErrorHandler::ResetError() {
    m_ulErrorCode = 0;
    m_ulEsError = 0;
    m_lEsDetail = 0;
    m_ucLevel = 0;
    m_nFileCause = 0;
    m_strFileName.Empty();
    m_strMessage.Empty();
}

void GCVarnelErrorHandler::SetErrorCode(std::uint32_t ulErrorCode, std::uint8_t ucLevel) {
    m_ulErrorCode = ulErrorCode;
    m_ucLevel = ucLevel;
}

// With an exception, cause and file name come from it and nKind is ignored; without one, nKind
// becomes the cause and the name is emptied. A negative lCode keeps its bits: -1 is stored as
// 0xFFFFFFFF.
void GCVarnelErrorHandler::SetMfcFileException(CFileException* pException, std::int16_t nKind, std::int32_t lCode,
                                               std::uint8_t ucLevel) {
    m_ulErrorCode = static_cast<std::uint32_t>(lCode);
    m_nFileCause = pException ? static_cast<std::int16_t>(pException->m_cause) : nKind;
    m_strFileName = pException ? pException->m_strFileName : CString();
    m_ucLevel = ucLevel;
}

// Sets the message and level only; both stored codes stay as they were.
void GCVarnelErrorHandler::SetMfcMemException(CException* /*pException*/, std::uint8_t ucLevel) {
    m_strMessage = "Out of memory.";
    m_ucLevel = ucLevel;
}

// Writes the second code, which GetCorrESError and IsESError read; GetLastVarnelErrorCode does not
// see it.
void GCVarnelErrorHandler::SetEsException(std::uint32_t ulErrorCode, std::int32_t lDetail, std::uint8_t ucLevel) {
    m_ulEsError = ulErrorCode;
    m_lEsDetail = lDetail;
    m_ucLevel = ucLevel;
}

void GCVarnelErrorHandler::SetTarnManagerAddr(GCDataQuessorManager* pManager) {
    m_pManager = pManager;
}
GCDataQuessorManager* GCVarnelErrorHandler::GetTarnManagerAddr() {
    return m_pManager;
}

std::uint32_t GCVarnelErrorHandler::ShowTarnErrorMessage() {
    return m_ulErrorCode;
}

// Hands the message ID back as the result; the other arguments have no effect.
std::uint32_t GCVarnelErrorHandler::ShowMessage(std::uint32_t ulMessageID, std::int32_t /*lParam1*/,
                                                std::int32_t /*lParam2*/, CStringArray* /*pArguments*/,
                                                std::int16_t /*nStyle*/) {
    return ulMessageID;
}

void GCVarnelErrorHandler::GetTarnErrorMessage(CString* pMessage, std::uint32_t* pulErrorCode) {
    if (pMessage) *pMessage = m_strMessage;
    if (pulErrorCode) *pulErrorCode = m_ulErrorCode;
}

// The message is the stored one whatever code is passed, and that code is returned unchanged.
std::uint32_t GCVarnelErrorHandler::GetErrorMessage(std::uint32_t ulErrorCode, CString* pMessage) {
    if (pMessage) *pMessage = m_strMessage;
    return ulErrorCode;
}

// Holds only for the code stored last, and only with a nonzero cause: code 5 stored with cause 0
// gives 0.
int GCVarnelErrorHandler::IsFileError(std::uint32_t ulErrorCode) {
    return ulErrorCode == m_ulErrorCode && m_nFileCause != 0;
}
int GCVarnelErrorHandler::IsMemoryError(std::uint32_t /*ulErrorCode*/) {
    return 0;
}
// Zero is ruled out first because it is also the value after ResetError and would otherwise match.
int GCVarnelErrorHandler::IsESError(std::uint32_t ulErrorCode) {
    return ulErrorCode != 0 && ulErrorCode == m_ulEsError;
}
int GCVarnelErrorHandler::IsRPasswordError(std::uint32_t /*ulErrorCode*/) {
    return 0;
}
int GCVarnelErrorHandler::IsESKeywordError(std::uint32_t /*ulErrorCode*/) {
    return 0;
}
// Looks at the argument alone, so a code can be both a general error and a file error.
int GCVarnelErrorHandler::IsGeneralError(std::uint32_t ulErrorCode) {
    return ulErrorCode != 0;
}
int GCVarnelErrorHandler::IsShareDBError(std::uint32_t /*ulErrorCode*/) {
    return 0;
}
std::uint32_t GCVarnelErrorHandler::GetErrorType(std::uint32_t /*ulErrorCode*/) {
    return 0;
}
