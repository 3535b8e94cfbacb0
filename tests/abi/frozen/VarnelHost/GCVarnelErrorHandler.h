// The host's error-handling base class of every handler.
//
// The virtual operations are declared in the host's fixed order; hosts call
// them by position, so the order must never change.
#pragma once

#include <cstdint>

#include "CException.h"
#include "CString.h"
#include "CStringArray.h"
#include "VarnelHostExport.h"

// Declares the error interface that handlers inherit, together with the state behind it: one error
// code, one level, one file cause and one message, so there is room for a single error at a time.
// Callers reach the operations through the virtual table, and the manager is held as a plain
// pointer, for which this forward declaration is enough.
class GCDataQuessorManager;

class VARNELHOST_API GCVarnelErrorHandler {
public:
    GCVarnelErrorHandler() = default;
    // Under the Itanium C++ ABI a virtual destructor takes two entries, so the destructor fills 0
    // and 1 and GetLastCompositeErrorCode is at 2.
    virtual ~GCVarnelErrorHandler();

    virtual std::uint32_t GetLastCompositeErrorCode();
    virtual std::uint32_t GetLastVarnelErrorCode();
    virtual void GetCorrFileErrorInfo(CString* pFileName, std::int16_t* pnCause);
    virtual std::uint32_t GetCorrESError();
    // Has the same signature as GetCorrESError but an entry of its own; swapping the two would
    // still compile, yet send callers to the wrong one.
    virtual std::uint32_t _GetCorrESError();
    virtual CString GetMfcErrorMessage();
    virtual void ResetError();
    virtual void SetErrorCode(std::uint32_t ulErrorCode, std::uint8_t ucLevel);
    virtual void SetMfcFileException(CFileException* pException, std::int16_t nKind, std::int32_t lCode,
                                     std::uint8_t ucLevel);
    virtual void SetMfcMemException(CException* pException, std::uint8_t ucLevel);
    virtual void SetEsException(std::uint32_t ulErrorCode, std::int32_t lDetail, std::uint8_t ucLevel);
    virtual void SetTarnManagerAddr(GCDataQuessorManager* pManager);
    virtual GCDataQuessorManager* GetTarnManagerAddr();
    virtual std::uint32_t ShowTarnErrorMessage();
    virtual std::uint32_t ShowMessage(std::uint32_t ulMessageID, std::int32_t lParam1, std::int32_t lParam2,
                                      CStringArray* pArguments, std::int16_t nStyle);
    virtual void GetTarnErrorMessage(CString* pMessage, std::uint32_t* pulErrorCode);
    virtual std::uint32_t GetErrorMessage(std::uint32_t ulErrorCode, CString* pMessage);
    // These tests take the code as an argument, so the caller chooses which code is classified.
    virtual int IsFileError(std::uint32_t ulErrorCode);
    virtual int IsMemoryError(std::uint32_t ulErrorCode);
    virtual int IsESError(std::uint32_t ulErrorCode);
    virtual int IsRPasswordError(std::uint32_t ulErrorCode);
    virtual int IsESKeywordError(std::uint32_t ulErrorCode);
    virtual int IsGeneralError(std::uint32_t ulErrorCode);
    virtual int IsShareDBError(std::uint32_t ulErrorCode);
    virtual std::uint32_t GetErrorType(std::uint32_t ulErrorCode);

private:
    // Null until a manager is set.
    GCDataQuessorManager* m_pManager = nullptr;
    std::uint32_t m_ulErrorCode = 0;
    std::uint32_t m_ulEsError = 0;
    std::int32_t m_lEsDetail = 0;
    std::uint8_t m_ucLevel = 0;
    std::int16_t m_nFileCause = 0;
    CString m_strFileName;
    CString m_strMessage;
};
