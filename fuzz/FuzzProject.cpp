/*
 * Builds the folder tree and live handler that a fuzz target works on, then tears both down at
 * exit. Construction derives the folder paths from one unique root, binds the handler to the share
 * folder and creates the database there. Reads and writes go straight to the files, bypassing the
 * handler.
 */
#include "FuzzProject.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "schema/Catalogue.h"

namespace fuzz {
namespace {

std::string MakeRoot() {
    // Memory-backed when the machine has it: the fuzzer writes files often.
    std::string base = "/dev/shm";
    if (::access(base.c_str(), W_OK) != 0) base = std::filesystem::temp_directory_path().string();
    // mkdtemp overwrites the six X's in place, so pattern itself becomes the folder's path.
    std::string pattern = base + "/varnel-fuzz-XXXXXX";
    Require(::mkdtemp(pattern.data()) != nullptr, "cannot make a temporary folder");
    return pattern;
}

}  // namespace

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz target: %s\n", what);
    std::abort();
}

FuzzProject& FuzzProject::Get() {
    static FuzzProject project;
    return project;
}

FuzzProject::FuzzProject()
    : m_root(MakeRoot()),
      m_shareFolder(m_root + "/share"),
      m_copyFolder(m_root + "/copy"),
      m_manager(m_shareFolder.c_str()) {
    ::setenv("VARNEL_DAO_SYNCHRONOUS", "OFF", 1);
    // m_manager was given this path earlier, but CreateShareDataBase needs the folder to exist.
    std::filesystem::create_directory(m_shareFolder);
    std::filesystem::create_directory(m_copyFolder);
    m_manager.SetActiveQuessor(&m_quessor);
    m_handler.SetTarnManagerAddr(&m_manager);
    Require(m_handler.Initialize() == 0, "Initialize");
    Require(m_handler.CreateShareDataBase(varnel::kDBNetworkInformation) == 0, "CreateShareDataBase");
}

FuzzProject::~FuzzProject() {
    // The handler lets go of the database before its folder is deleted.
    m_handler.CloseShareDataBase();
    m_handler.Terminate();
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
}

std::string FuzzProject::SharePath() const {
    // Must agree with the catalogue's name for kDBNetworkInformation.
    return m_shareFolder + "/NetworkInformation.mdb";
}

std::string FuzzProject::CopyPath() const {
    return m_copyFolder + "/NetworkInformation.mdb";
}

std::string FuzzProject::Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void FuzzProject::Write(const std::string& path, const std::string& bytes) {
    std::error_code ec;
    // SQLite could roll a leftover journal back into the new bytes.
    std::filesystem::remove(path + "-journal", ec);
    // Unlinking first leaves connections still open on the old file undisturbed.
    std::filesystem::remove_all(path, ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace fuzz
