/*
 * Resolves the plug-in's factory with dlopen and dlsym, then wraps one handler in a session whose
 * constructor binds, initialises and selects the database and whose destructor closes it and
 * terminates.
 */
#include "PluginHost.h"

#include <dlfcn.h>

#include <stdexcept>

namespace bench {
namespace {

using Factory = std::int32_t (*)(GCVarnelShareDBHandler_Abstruct**);

// The plug-in stays loaded for the whole process, as in a host.
Factory TheFactory() {
    // The initialiser runs once even when threads race here; if it throws, the next call tries
    // again.
    static const Factory factory = [] {
        void* plugin = dlopen(VARNEL_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        if (plugin == nullptr) throw std::runtime_error(std::string("dlopen: ") + dlerror());
        auto make = reinterpret_cast<Factory>(dlsym(plugin, "GetVarnelShareDBObject"));
        if (make == nullptr) throw std::runtime_error("no GetVarnelShareDBObject in " VARNEL_PLUGIN_PATH);
        return make;
    }();
    return factory;
}

}  // namespace

void Require(std::uint32_t status, const char* operation) {
    if (status != 0) throw std::runtime_error(std::string(operation) + " returned " + std::to_string(status));
}

HostSession::HostSession(const std::string& folder, bool create) : m_manager(folder.c_str()) {
    m_manager.SetActiveQuessor(&m_quessor);
    GCVarnelShareDBHandler_Abstruct* handler = nullptr;
    const std::int32_t made = TheFactory()(&handler);
    // Ownership is taken before the checks, so a handler returned along with a failing result is
    // still released.
    m_handler.reset(handler);
    // The factory signals success with 1, unlike the handler's methods, so Require does not fit
    // here.
    if (made != 1 || !m_handler) throw std::runtime_error("GetVarnelShareDBObject failed");
    m_handler->SetTarnManagerAddr(&m_manager);
    Require(m_handler->Initialize(), "Initialize");
    Require(create ? m_handler->CreateShareDataBase(0) : m_handler->OpenShareDataBase(0, 0),
            create ? "CreateShareDataBase" : "OpenShareDataBase");
}

HostSession::~HostSession() {
    m_handler->CloseShareDataBase();
    m_handler->Terminate();
}

}  // namespace bench
