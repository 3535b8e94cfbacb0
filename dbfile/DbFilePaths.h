// Paths shared by the file operations (presence, transfer, check, rebuild).
// Internal to the library.
#pragma once

#include <string>

namespace varnel::dbfile {

// `folder` made to end in '/' (AddBackSlashCString), followed by `name`.
// A null folder is taken as empty.
std::string FolderFilePath(const char* folder, const char* name);

// True when `path` names a file entry: an empty path, or one that ends in
// '/' (a folder with no file name, as for a database kind the catalogue
// lacks), names none. Anything that prevents the search reads as absent.
bool FileEntryExists(const std::string& path);

}  // namespace varnel::dbfile
