// A host project for the fuzz targets: a share database made once per
// fuzzing process in a fresh temporary folder (removed at exit), a second
// folder for the file operations' copies, and a handler bound to the first.
// Writes are not synced: a fuzzer checks behaviour, not durability.
#pragma once

#include <string>

#include <VarnelHost/GCDataQuessor.h>
#include <VarnelHost/GCDataQuessorManager.h>
#include <VarnelNetDB/GCVarnelShareDBHandler.h>

namespace fuzz {

class FuzzProject {
public:
    // The process's project, made on first use; aborts when it cannot be.
    static FuzzProject& Get();

    GCVarnelShareDBHandler& handler() { return m_handler; }
    std::string SharePath() const;
    const std::string& CopyFolder() const { return m_copyFolder; }
    std::string CopyPath() const;

    // The bytes of the file at `path` ("" when there is none), and a file
    // written with `bytes` (any journal beside it removed first).
    static std::string Read(const std::string& path);
    static void Write(const std::string& path, const std::string& bytes);

    FuzzProject(const FuzzProject&) = delete;
    FuzzProject& operator=(const FuzzProject&) = delete;

private:
    FuzzProject();
    ~FuzzProject();

    std::string m_root;
    std::string m_shareFolder;
    std::string m_copyFolder;
    GCDataQuessor m_quessor;
    GCDataQuessorManager m_manager;
    GCVarnelShareDBHandler m_handler;
};

// Stops the fuzzer with a crash report when `condition` fails: a broken
// promise of the interface is a finding, like a sanitizer's.
void Require(bool condition, const char* what);

}  // namespace fuzz
