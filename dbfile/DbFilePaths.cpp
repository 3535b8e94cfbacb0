#include "dbfile/DbFilePaths.h"

#include <filesystem>
#include <system_error>

#include <VarnelHost/AddBackSlashCString.h>
#include <VarnelHost/CString.h>

namespace varnel::dbfile {

std::string FolderFilePath(const char* folder, const char* name) {
    // An empty folder names no folder (not the file-system root): no path.
    if (folder == nullptr || *folder == '\0') return std::string();
    CString path(folder);
    AddBackSlashCString(&path);
    path += name;
    return path.str();
}

bool FileEntryExists(const std::string& path) {
    if (path.empty() || path.back() == '/') return false;
    std::error_code ec;
    // The entry itself, as a directory search sees it: a link counts even
    // when its target is gone (the engine then reports the missing file).
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace varnel::dbfile
