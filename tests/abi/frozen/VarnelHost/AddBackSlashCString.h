// Folder path helper of the host library.
#pragma once

#include "CString.h"

// Makes the folder in *pPath end in the path separator ('/'), so that a file
// name can be appended. A path that already ends in '/' is left as it is; an
// empty path becomes "/". Returns 1 when it appended a separator, 0 otherwise
// (also for a null pointer).
VARNELHOST_API int AddBackSlashCString(CString* pPath);
