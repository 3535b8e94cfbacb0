// Reaching the library exactly as a host does: load `_VarnelNetDB.so`, get a
// handler from its factory, bind it to a manager over the folder, and drive
// it through the virtual interface.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include <VarnelHost/GCDataQuessor.h>
#include <VarnelHost/GCDataQuessorManager.h>
#include <VarnelNetDB/GCVarnelShareDBHandler.h>

#include "ExitCodes.h"

namespace netdb {

// A nonzero status of a library operation. The tool prints the operation,
// the status and its message, and exits with ExitCodeOfStatus(status).
class StatusError : public std::runtime_error {
public:
    StatusError(std::string operation, std::uint32_t status, std::string detail = {});
    const std::string& operation() const { return m_operation; }
    std::uint32_t status() const { return m_status; }
    const std::string& detail() const { return m_detail; }

private:
    std::string m_operation;
    std::uint32_t m_status;
    std::string m_detail;
};

// A failure that is not a status (library not found, file not writable...):
// printed as it is; `code` is the exit status (ExitCodes.h).
class ToolError : public std::runtime_error {
public:
    explicit ToolError(const std::string& what, int code = kExitNo) : std::runtime_error(what), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};

// The statuses of a permission failure: the file cannot be opened for the
// access asked; a write met a file or folder that may not be changed.
constexpr std::uint32_t kStatusCannotOpen = 3051;
constexpr std::uint32_t kStatusReadOnly = 3027;

// The message for a status: the engine's Jet numbers, 1, or a generic text.
std::string StatusMessage(std::uint32_t status);

using Handler = GCVarnelShareDBHandler_Abstruct;
using Factory = std::int32_t (*)(Handler**);

// The loaded library. Found in this order: where the installed layout puts it
// relative to the executable (../lib/<arch>/varnelnetdb/), beside the
// executable (the build tree links it there), then $VARNEL_NETDB_LIBRARY.
// Only paths relative to the executable are compiled in, so an installed
// tree works wherever it is copied or unpacked.
class Library {
public:
    Library();
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    Factory factory() const { return m_factory; }
    const std::string& path() const { return m_path; }
    // The address of an exported symbol, null when the library has none.
    void* symbol(const char* name) const;

private:
    void* m_module = nullptr;
    Factory m_factory = nullptr;
    std::string m_path;
};

// One handler bound to a manager over `folder` with an active quessor and an
// open workspace. The destructor deselects the database, terminates and
// deletes the handler, whatever happened before.
class Session {
public:
    Session(const Library& library, const std::string& folder);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // OpenShareDataBase(0, 0): selects the network information database;
    // ToolError when the folder has none.
    void open();
    // CreateShareDataBase(0): makes the file and selects it.
    void create();

    Handler& h() { return *m_handler; }
    const std::string& folder() const { return m_folder; }

    // Throws StatusError for a nonzero status.
    static void Check(const char* operation, std::uint32_t status);

private:
    struct HandlerDeleter {
        void operator()(Handler* handler) const { delete handler; }
    };

    std::string m_folder;
    GCDataQuessor m_quessor;
    GCDataQuessorManager m_manager;
    std::unique_ptr<Handler, HandlerDeleter> m_handler;
    bool m_initialised = false;
};

}  // namespace netdb
