// Why the share database of a folder could not be read or written: the
// file or folder in the way and the system's cause, for the message of a
// permission status (3051, 3027), which carries neither.
#pragma once

#include <string>
#include <vector>

namespace netdb {

// "PATH: cause" for the first thing found that keeps this process from
// reading the database in one of `readFolders` (a journal of an interrupted
// write that it may not roll back, a file or folder it may not read) or from
// writing the one in `writeFolder` (when not empty); empty when none is found.
std::string AccessCause(const std::vector<std::string>& readFolders, const std::string& writeFolder);

}  // namespace netdb
