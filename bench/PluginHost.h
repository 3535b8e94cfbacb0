// The library as a host uses it: `_VarnelNetDB.so` loaded once by path with
// dlopen, handlers made by the exported factory, bound to a manager over a
// network-information folder, initialised and with the share database
// selected. Only the public headers and the host library are used.
#pragma once

#include <memory>
#include <string>

#include <VarnelHost/GCDataQuessor.h>
#include <VarnelHost/GCDataQuessorManager.h>
#include <VarnelNetDB/GCVarnelShareDBHandler.h>

namespace bench {

// One handler over one folder, from Initialize to Terminate.
class HostSession {
public:
    // Selects the share database in `folder`; `create` makes it first.
    explicit HostSession(const std::string& folder, bool create = false);
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    GCVarnelShareDBHandler_Abstruct& db() { return *m_handler; }

private:
    GCDataQuessor m_quessor;
    GCDataQuessorManager m_manager;
    // Released through the virtual destructor, as the interface fixes.
    std::unique_ptr<GCVarnelShareDBHandler_Abstruct> m_handler;
};

// Throws std::runtime_error naming the operation when a status is not 0.
void Require(std::uint32_t status, const char* operation);

}  // namespace bench
