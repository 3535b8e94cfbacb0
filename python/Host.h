// The module as a host: the plug-in loaded once per process, and one handler
// per Session, bound to a manager over its folder and initialised. Nothing
// here touches Python; callers release the interpreter lock around it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <VarnelHost/GCDataQuessor.h>
#include <VarnelHost/GCDataQuessorManager.h>
#include <VarnelNetDB/GCVarnelShareDBHandler.h>

namespace varnelpy {

using Handler = GCVarnelShareDBHandler_Abstruct;

// The plug-in, loaded on first use and kept for the life of the process.
// Looked for where the installed layout puts it relative to the extension,
// beside the extension (the build tree links it there), then at
// $VARNEL_NETDB_LIBRARY. Throws LoadError naming every place tried.
class Plugin {
public:
    static const Plugin& Get();
    Handler* MakeHandler() const;  // null when the factory makes none
    const std::string& path() const { return m_path; }

private:
    Plugin();
    using Factory = std::int32_t (*)(Handler**);
    Factory m_factory = nullptr;
    std::string m_path;
};

// One handler over `folder`, initialised; the destructor deselects the
// database, terminates and deletes it. Not for two threads at once.
class Session {
public:
    explicit Session(const std::string& folder);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Selects the network information database; NotFound when the folder
    // holds none.
    void Open();

    Handler& h() { return *m_handler; }
    const std::string& folder() const { return m_folder; }

private:
    struct Deleter {
        void operator()(Handler* handler) const;
    };

    std::string m_folder;
    GCDataQuessor m_quessor;
    GCDataQuessorManager m_manager;
    std::unique_ptr<Handler, Deleter> m_handler;
};

// The library takes folders as writable C strings.
std::unique_ptr<char[]> WritableCopy(const std::string& text);

}  // namespace varnelpy
