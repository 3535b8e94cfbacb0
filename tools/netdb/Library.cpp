/*
 * Loads the shared library from the first candidate path that yields a usable factory, and wraps a
 * handler made by that factory in a session. A Library must outlive its sessions, because the
 * handler's code lives in the loaded module. A session is constructed first and then opened or
 * created, and each status on the way goes through one check that turns nonzero into an exception.
 */
#include "Library.h"

#include "Commands.h"
#include "Records.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace netdb {
namespace {

constexpr const char* kLibraryName = "_VarnelNetDB.so";
constexpr const char* kLibraryVariable = "VARNEL_NETDB_LIBRARY";
constexpr const char* kFactoryName = "GetVarnelShareDBObject";

std::filesystem::path ExecutableFolder() {
    std::error_code ec;
    // If the link cannot be read the folder is empty, and only the environment variable is left as
    // a candidate.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path{} : exe.parent_path();
}

std::vector<std::string> Candidates() {
    std::vector<std::string> out;
    const auto exeFolder = ExecutableFolder();
    if (!exeFolder.empty()) {
        // The ".." parts are folded in the text alone, which keeps the path readable in messages.
        out.push_back((exeFolder / NETDB_PLUGIN_RELATIVE).lexically_normal().string());
        out.push_back((exeFolder / kLibraryName).string());
    }
    if (const char* named = std::getenv(kLibraryVariable); named && *named) out.emplace_back(named);
    return out;
}

}  // namespace

// The base class is built first, so `operation` is still whole when the message is composed.
// Status 3051 from "Initialize" reads "Initialize returned 3051".
StatusError::StatusError(std::string operation, std::uint32_t status, std::string detail)
    : std::runtime_error(operation + " returned " + std::to_string(status)),
      m_operation(std::move(operation)),
      m_status(status),
      m_detail(std::move(detail)) {}

Library::Library() {
    // Collects one line per rejected candidate, so the final error shows why each was passed over.
    std::string tried;
    for (const std::string& candidate : Candidates()) {
        std::error_code ec;
        if (!std::filesystem::exists(candidate, ec)) {
            tried += "\n  " + candidate + ": not found";
            continue;
        }
        // RTLD_NOW resolves undefined functions at load time, so a library with missing
        // dependencies is rejected here and the next candidate is tried.
        m_module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_module) {
            tried += "\n  " + candidate + ": " + dlerror();
            continue;
        }
        m_factory = reinterpret_cast<Factory>(dlsym(m_module, kFactoryName));
        if (!m_factory) {
            tried += "\n  " + candidate + ": no " + kFactoryName;
            dlclose(m_module);
            m_module = nullptr;
            continue;
        }
        m_path = candidate;
        return;
    }
    throw ToolError(std::string("cannot load ") + kLibraryName + " (set " + kLibraryVariable +
                    " to its path):" + tried);
}

Library::~Library() {
    if (m_module) dlclose(m_module);
}

void* Library::symbol(const char* name) const {
    return m_module ? dlsym(m_module, name) : nullptr;
}

Session::Session(const Library& library, const std::string& folder) : m_folder(folder), m_manager(folder.c_str()) {
    m_manager.SetActiveQuessor(&m_quessor);
    Handler* raw = nullptr;
    // The factory signals success with 1, unlike the handler's operations, where 0 is success.
    if (library.factory()(&raw) != 1 || raw == nullptr) throw ToolError("GetVarnelShareDBObject made no handler");
    // Ownership is taken before any step that can throw. A throwing constructor does not run
    // ~Session, but the unique_ptr member still deletes the handler.
    m_handler.reset(raw);
    m_handler->SetTarnManagerAddr(&m_manager);
    Check("Initialize", m_handler->Initialize());
    m_initialised = true;
}

Session::~Session() {
    if (!m_handler) return;
    m_handler->CloseShareDataBase();
    if (m_initialised) m_handler->Terminate();
    // The handler goes while the manager and quessor it was bound to still exist.
    m_handler.reset();
}

void Session::open() {
    // Without this test every service would fail with the engine's bare
    // "not a valid path" or "could not find file".
    std::int32_t exists = 0;
    Check("IsExistShareDataBase", m_handler->IsExistShareDataBase(kDBNetworkInformation, nullptr, &exists));
    // A path for which NonRegularKind returns a nonempty answer is reported like a missing
    // database.
    if (!exists || !NonRegularKind(DatabasePath(m_folder)).empty()) ThrowNoDatabase(m_folder);
    Check("OpenShareDataBase", m_handler->OpenShareDataBase(kDBNetworkInformation, 0));
}

void Session::create() {
    Check("CreateShareDataBase", m_handler->CreateShareDataBase(kDBNetworkInformation));
}

void Session::Check(const char* operation, std::uint32_t status) {
    if (status != 0) throw StatusError(operation, status);
}

}  // namespace netdb
