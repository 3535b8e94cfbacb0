// The host's manager of project objects and of the network-information folder.
#pragma once

#include "CString.h"
#include "GCDataQuessor.h"
#include "VarnelHostExport.h"

class GCVarnelShareDBHandler;

class VARNELHOST_API GCDataQuessorManager {
public:
    GCDataQuessorManager() = default;
    explicit GCDataQuessorManager(const char* netInfoPath) : m_netInfoPath(netInfoPath) {}
    virtual ~GCDataQuessorManager() = default;
    GCDataQuessorManager(const GCDataQuessorManager&) = delete;
    GCDataQuessorManager& operator=(const GCDataQuessorManager&) = delete;

    void SetNetInfoPath(const char* netInfoPath) { m_netInfoPath = netInfoPath; }
    // The manager does not own the quessor; null makes none active.
    void SetActiveQuessor(GCDataQuessor* pQuessor) { m_pActiveQuessor = pQuessor; }

protected:
    GCDataQuessor* GetActiveQuessor() { return m_pActiveQuessor; }
    CString GetNetInfoPath() { return m_netInfoPath; }

private:
    friend class GCVarnelShareDBHandler;
    CString m_netInfoPath;
    GCDataQuessor* m_pActiveQuessor = nullptr;
};
