// A project object of the host; owns its resident open object.
#pragma once

#include "GCVarnelCFile.h"
#include "VarnelHostExport.h"

class GCVarnelShareDBHandler;

class VARNELHOST_API GCDataQuessor {
public:
    GCDataQuessor() = default;
    virtual ~GCDataQuessor() = default;
    GCDataQuessor(const GCDataQuessor&) = delete;
    GCDataQuessor& operator=(const GCDataQuessor&) = delete;

    GCVarnelCFile& ResidentFile() { return m_residentFile; }

protected:
    // The resident open object; never null.
    virtual GCVarnelCFile* GetResidentOpenObjectPtr() { return &m_residentFile; }

private:
    friend class GCVarnelShareDBHandler;
    GCVarnelCFile m_residentFile;
};
