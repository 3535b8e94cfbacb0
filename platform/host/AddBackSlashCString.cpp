/*
 * Appends '/' unless already last, returning 1 if added; empty becomes "/".
 */
#include <VarnelHost/AddBackSlashCString.h>

int AddBackSlashCString(CString* pPath) {
    if (pPath == nullptr) return 0;
    const std::string& path = pPath->str();
    if (!path.empty() && path.back() == '/') return 0;
    *pPath += '/';
    return 1;
}
