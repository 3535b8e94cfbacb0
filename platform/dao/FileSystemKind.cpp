/*
 * Asks the kernel through statfs for the type of the file system that holds a path and looks that
 * number up in a fixed list of network, cluster and FUSE types. A type outside the list counts as
 * local, and so does a path whose type cannot be read.
 */
#include "FileSystemKind.h"

#include <linux/magic.h>
#include <sys/vfs.h>

#include <filesystem>

namespace dao::files {
namespace {

// Types without a name in <linux/magic.h>.
constexpr long long kGfs2Magic = 0x01161970;
constexpr long long kLustreMagic = 0x0BD00BD0;
constexpr long long kGpfsMagic = 0x47504653;

}  // namespace

bool IsNetworkFileSystemType(long long type) noexcept {
    switch (type) {
        case NFS_SUPER_MAGIC:
        case SMB_SUPER_MAGIC:
        case CIFS_SUPER_MAGIC:
        case SMB2_SUPER_MAGIC:
        case AFS_SUPER_MAGIC:
        case AFS_FS_MAGIC:
        case CEPH_SUPER_MAGIC:
        case V9FS_MAGIC:
        case CODA_SUPER_MAGIC:
        case NCP_SUPER_MAGIC:
        case OCFS2_SUPER_MAGIC:
        case FUSE_SUPER_MAGIC:
        case kGfs2Magic:
        case kLustreMagic:
        case kGpfsMagic:
            return true;
        default:
            return false;
    }
}

bool IsOnNetworkFileSystem(const std::string& path) noexcept {
    struct statfs st {};
    if (::statfs(path.c_str(), &st) != 0) {
        std::string folder;
        try {
            folder = std::filesystem::path(path).parent_path().string();
        } catch (...) {
            // Building the folder string may throw, and nothing may leave a noexcept function.
            return false;
        }
        // A bare name such as "a.db" has an empty parent, so the current folder is asked.
        if (::statfs(folder.empty() ? "." : folder.c_str(), &st) != 0) return false;
    }
    // f_type is signed on some ABIs: compare its 32 bits.
    return IsNetworkFileSystemType(static_cast<long long>(static_cast<unsigned int>(st.f_type)));
}

}  // namespace dao::files
