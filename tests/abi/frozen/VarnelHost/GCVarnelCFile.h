// The host's resident open object, which holds the share-DB selector.
#pragma once

#include <cstdint>

#include "VarnelHostExport.h"

class VARNELHOST_API GCVarnelCFile {
public:
    // The selected database kind; 0xFFFF while nothing is selected.
    static constexpr std::uint16_t kNoShareDB = 0xFFFF;

    GCVarnelCFile() = default;
    virtual ~GCVarnelCFile() = default;

    std::uint16_t m_nShareDBKind = kNoShareDB;
};
