#include "AccessCause.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "Commands.h"

namespace netdb {
namespace {

// strerror's text as a Unix tool prints it after a colon: "permission denied".
std::string Cause(int error) {
    std::string text = std::strerror(error);
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

// The errno that keeps this process's effective ids from `mode` access to
// `path` (0 when permitted). The file is never opened: the library's own
// handles on it keep their locks.
int Denied(const std::string& path, int mode) {
    return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0 ? 0 : errno;
}

bool Refused(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

std::string ReadCause(const std::string& folder) {
    const std::string file = DatabasePath(folder);
    const std::string journal = file + "-journal";
    struct stat st {};
    if (::lstat(journal.c_str(), &st) == 0 && st.st_size > 0 && (Denied(file, W_OK) != 0 || Denied(folder, W_OK) != 0))
        return journal + ": an interrupted write's journal waits to be rolled back by a user who may write " + folder;
    for (const std::string& path : {folder, file}) {
        const int error = Denied(path, path == folder ? X_OK : R_OK);
        if (Refused(error)) return path + ": " + Cause(error);
    }
    return {};
}

std::string WriteCause(const std::string& folder) {
    const std::string file = DatabasePath(folder);
    for (const std::string& path : {file, folder}) {
        const int error = Denied(path, W_OK);
        if (Refused(error)) return path + ": " + Cause(error);
    }
    return {};
}

}  // namespace

std::string AccessCause(const std::vector<std::string>& readFolders, const std::string& writeFolder) {
    for (const std::string& folder : readFolders) {
        if (std::string cause = ReadCause(folder); !cause.empty()) return cause;
    }
    return writeFolder.empty() ? std::string() : WriteCause(writeFolder);
}

}  // namespace netdb
