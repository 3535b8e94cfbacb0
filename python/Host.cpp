#include "Host.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <VarnelNetDB/ShareDBKinds.h>

#include "Errors.h"

namespace varnelpy {
namespace {

constexpr const char* kLibraryName = "_VarnelNetDB.so";
constexpr const char* kLibraryVariable = "VARNEL_NETDB_LIBRARY";
constexpr const char* kFactoryName = "GetVarnelShareDBObject";

// The folder of the extension itself, found from one of its own addresses.
std::filesystem::path ExtensionFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ExtensionFolder), &info) == 0 || info.dli_fname == nullptr) return {};
    return std::filesystem::path(info.dli_fname).parent_path();
}

std::vector<std::string> Candidates() {
    std::vector<std::string> out;
    const auto folder = ExtensionFolder();
    if (!folder.empty()) {
        out.push_back((folder / VARNEL_PYTHON_PLUGIN_RELATIVE).lexically_normal().string());
        out.push_back((folder / kLibraryName).string());
    }
    if (const char* named = std::getenv(kLibraryVariable); named && *named) out.emplace_back(named);
    return out;
}

}  // namespace

Plugin::Plugin() {
    std::string tried;
    for (const std::string& candidate : Candidates()) {
        std::error_code ec;
        if (!std::filesystem::exists(candidate, ec)) {
            tried += "; " + candidate + ": not found";
            continue;
        }
        // Kept loaded: handlers made from it may outlive any one caller.
        void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            tried += "; " + candidate + ": " + dlerror();
            continue;
        }
        m_factory = reinterpret_cast<Factory>(dlsym(module, kFactoryName));
        if (m_factory == nullptr) {
            tried += "; " + candidate + ": no " + kFactoryName;
            dlclose(module);
            continue;
        }
        m_path = candidate;
        return;
    }
    Fail(ErrorKind::NotFound, "load",
         std::string("cannot load ") + kLibraryName + " (set " + kLibraryVariable + " to its path)" + tried);
}

const Plugin& Plugin::Get() {
    static const Plugin plugin;
    return plugin;
}

Handler* Plugin::MakeHandler() const {
    Handler* raw = nullptr;
    if (m_factory(&raw) != 1) return nullptr;
    return raw;
}

void Session::Deleter::operator()(Handler* handler) const {
    handler->CloseShareDataBase();
    handler->Terminate();
    delete handler;
}

Session::Session(const std::string& folder) : m_folder(folder), m_manager(folder.c_str()) {
    m_manager.SetActiveQuessor(&m_quessor);
    m_handler.reset(Plugin::Get().MakeHandler());
    if (!m_handler) Fail(ErrorKind::General, kFactoryName, "the plug-in made no handler");
    m_handler->SetTarnManagerAddr(&m_manager);
    Check("Initialize", m_handler->Initialize());
}

Session::~Session() = default;

void Session::Open() {
    std::int32_t exists = 0;
    Check("IsExistShareDataBase", m_handler->IsExistShareDataBase(varnel::kDBNetworkInformation, nullptr, &exists));
    if (exists == 0) Fail(ErrorKind::NotFound, "OpenShareDataBase", "no NetworkInformation.mdb in " + m_folder);
    Check("OpenShareDataBase", m_handler->OpenShareDataBase(varnel::kDBNetworkInformation, 0));
}

std::unique_ptr<char[]> WritableCopy(const std::string& text) {
    auto copy = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    return copy;
}

}  // namespace varnelpy
