// Turning an engine error into the status the handler returns.
#pragma once

#include <cstdint>

#include <VarnelDao/CDaoException.h>
#include <VarnelDao/JetError.h>

namespace varnel {

// The engine's error number as a status; never 0, so that a failure is
// never reported as success.
inline std::uint32_t StatusOf(const CDaoException& e) {
    const std::int32_t code = e.m_pErrorInfo ? e.m_pErrorInfo->m_lErrorCode : 0;
    return code != 0 ? static_cast<std::uint32_t>(code) : static_cast<std::uint32_t>(dao::jet::kDiskOrNetworkError);
}

}  // namespace varnel
