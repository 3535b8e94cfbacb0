// An LD_PRELOAD library that records, for paths inside the folder named by
// POWERCUT_ROOT, every call that changes what a power cut could leave on
// disk: opens (their descriptors are followed), writes with their data,
// truncations, syncs of files and folders, renames, links, unlinks, mkdir,
// rmdir and closes. Each record is appended to POWERCUT_TRACE once the
// call has succeeded, under one lock, so the trace is in the order the calls
// returned. Descriptors duplicated with dup() are not followed: nothing
// under test writes through one.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "Trace.h"

namespace {

using powercut::Call;

// Descriptors from 65536 up are never tracked, so calls on them leave no record.
constexpr int kMaxFd = 1 << 16;
// One flag per descriptor, set and cleared under g_lock but read without it, so calls on untracked
// files take no lock.
std::atomic<bool> g_tracked[kMaxFd];
// Initialised statically, so it is usable even if another library's constructor opens a file
// before Start has run.
pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
// Null also means that recording is off: Relative then returns an empty path, so no descriptor
// becomes tracked and no path call is logged.
std::string* g_root = nullptr;  // realpath of the recorded folder
int g_trace = -1;

// RTLD_NEXT looks the symbol up in the libraries after this one, which leads to libc; a plain call
// by name would come back to the wrapper. Callers keep the result in a static, so each looks it up
// once.
template <typename F>
F Real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using WriteFn = ssize_t (*)(int, const void*, size_t);
WriteFn RealWrite() {
    static auto fn = Real<WriteFn>("write");
    return fn;
}

// Runs when the library is loaded. If a variable is unset, the folder does not exist or the trace
// cannot be opened, g_root stays null and the wrappers only pass calls on.
__attribute__((constructor)) void Start() {
    const char* root = getenv(powercut::kRootVariable);
    const char* trace = getenv(powercut::kTraceVariable);
    if (root == nullptr || trace == nullptr) return;
    char resolved[PATH_MAX];
    // Links are resolved here because Relative compares this text with paths whose folder part is
    // resolved as well.
    if (realpath(root, resolved) == nullptr) return;
    using OpenFn = int (*)(const char*, int, ...);
    // Opened through libc's own function, so the trace is not itself recorded. O_APPEND puts the
    // records of several processes one after another instead of over each other, and O_CLOEXEC
    // keeps the descriptor out of a program started by exec, which opens its own if it loads the
    // library.
    g_trace = Real<OpenFn>("open")(trace, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (g_trace >= 0) g_root = new std::string(resolved);
}

// The path of `path` (relative to `dirfd`) relative to the recorded folder,
// or empty when it lies outside. Links in the folder part are resolved, the
// last name is not.
std::string Relative(int dirfd, const char* path) {
    if (g_root == nullptr || path == nullptr) return {};
    std::string full;
    if (path[0] == '/') {
        full = path;
    } else {
        char base[PATH_MAX];
        if (dirfd == AT_FDCWD) {
            if (getcwd(base, sizeof base) == nullptr) return {};
        } else {
            // The kernel shows the path of an open folder as a link under /proc/self/fd.
            // readlink() adds no terminator, hence the byte kept back in the size.
            const std::string link = "/proc/self/fd/" + std::to_string(dirfd);
            const ssize_t n = readlink(link.c_str(), base, sizeof base - 1);
            if (n < 0) return {};
            base[n] = '\0';
        }
        full = std::string(base) + "/" + path;
    }
    std::filesystem::path normal = std::filesystem::path(full).lexically_normal();
    // "dir/" normalises to a path with an empty last name; its parent_path is "dir", the name the
    // call is about.
    if (!normal.has_filename()) normal = normal.parent_path();
    char parent[PATH_MAX];
    // Only the folder is resolved, because rename and unlink act on a link itself and not on its
    // target. If the folder cannot be resolved, the normalised text is used as it is.
    if (realpath(normal.parent_path().c_str(), parent) != nullptr) {
        normal = std::filesystem::path(parent) / normal.filename();
    }
    const std::string text = normal.string();
    // The folder itself must not give an empty result, which means outside; "." lets its
    // descriptor be tracked, so its syncs are recorded.
    if (text == *g_root) return ".";
    // The slash check keeps neighbours out: with the root /tmp/run, "/tmp/run2/x" begins with the
    // same text but is outside, while "/tmp/run/a/b.db" gives "a/b.db".
    if (text.size() > g_root->size() && text.compare(0, g_root->size(), *g_root) == 0 && text[g_root->size()] == '/') {
        return text.substr(g_root->size() + 1);
    }
    return {};
}

// Goes on after a short write or a signal, and returns on any other failure with the rest
// unwritten.
void WriteAll(const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = RealWrite()(g_trace, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Must be called with g_lock held, or records of two threads could mix. errno is put back at the
// end, so the program under test does not see what the logging did to it.
void Log(Call call, int fd, int flags, const std::string& path, const std::string& path2, std::uint64_t offset,
         const void* data, std::size_t length) {
    const int saved = errno;
    // The head carries the lengths of the parts behind it, as none has a terminator: for a write
    // of 100 bytes both path lengths are 0 and 100 bytes follow the head.
    powercut::RecordHead head{
        call, fd,     flags, static_cast<std::uint32_t>(path.size()), static_cast<std::uint32_t>(path2.size()),
        0,    offset, length};
    // Head, paths and data are joined first, so a record normally goes out in a single write().
    std::string bytes(reinterpret_cast<const char*>(&head), sizeof head);
    bytes += path;
    bytes += path2;
    if (length > 0) bytes.append(static_cast<const char*>(data), length);
    WriteAll(bytes.data(), bytes.size());
    errno = saved;
}

// The range is checked before the index; -1 from a failed call is simply untracked.
bool Tracked(int fd) {
    return fd >= 0 && fd < kMaxFd && g_tracked[fd].load();
}

// Returns `fd` unchanged in every case, so the wrappers can return its result directly. Opens for
// reading are recorded too, since a folder is opened that way to be synced. The flags go into the
// record because Follower needs O_CREAT and O_TRUNC to tell what the open did.
int AfterOpen(int fd, int dirfd, const char* path, int flags) {
    if (fd < 0 || g_root == nullptr) return fd;
    const std::string rel = Relative(dirfd, path);
    if (rel.empty() || fd >= kMaxFd) return fd;
    // The flag and the record are set under one lock, so a write on this descriptor that sees the
    // flag cannot be logged ahead of its open.
    pthread_mutex_lock(&g_lock);
    g_tracked[fd] = true;
    Log(Call::Open, fd, flags, rel, {}, 0, nullptr, 0);
    pthread_mutex_unlock(&g_lock);
    return fd;
}

// Records what was written and not what was asked for: if 100 of 4096 bytes were taken, the record
// holds 100. A failed or empty write changes nothing and is left out.
void LogWrite(int fd, std::uint64_t offset, const void* data, ssize_t written) {
    if (written <= 0) return;
    pthread_mutex_lock(&g_lock);
    Log(Call::Write, fd, 0, {}, {}, offset, data, static_cast<std::size_t>(written));
    pthread_mutex_unlock(&g_lock);
}

// For calls with neither path nor data; `offset` carries the new size of a truncation and is 0 for
// a sync.
void LogFd(Call call, int fd, std::uint64_t offset) {
    pthread_mutex_lock(&g_lock);
    Log(call, fd, 0, {}, {}, offset, nullptr, 0);
    pthread_mutex_unlock(&g_lock);
}

// For calls on names, which have no descriptor. An empty `a` or `b` is a side outside the folder,
// or one the call does not have.
void LogPaths(Call call, const std::string& a, const std::string& b, int flags) {
    pthread_mutex_lock(&g_lock);
    Log(call, -1, flags, a, b, 0, nullptr, 0);
    pthread_mutex_unlock(&g_lock);
}

// The offset a plain write() on `fd` lands at.
std::uint64_t CurrentOffset(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    // With O_APPEND a write lands at the end of the file wherever the position stands, so the size
    // is the answer.
    if (flags >= 0 && (flags & O_APPEND) != 0) {
        struct stat st {};
        return fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    }
    // Moving by 0 reads the position without changing it. What cannot seek, such as a pipe, gives
    // 0.
    const off_t at = lseek(fd, 0, SEEK_CUR);
    return at < 0 ? 0 : static_cast<std::uint64_t>(at);
}

// Joins the buffers up to the one in which the write ended, then cuts the surplus: buffers of 10
// and 20 bytes with 15 written are joined to 30 and cut to 15. With -1 written the loop does not
// start and the result is empty.
std::string Gather(const struct iovec* iov, int count, ssize_t written) {
    std::string data;
    for (int i = 0; i < count && static_cast<ssize_t>(data.size()) < written; ++i) {
        data.append(static_cast<const char*>(iov[i].iov_base), iov[i].iov_len);
    }
    data.resize(static_cast<std::size_t>(written > 0 ? written : 0));
    return data;
}

mode_t ModeOf(int flags, va_list args) {
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

// The interposed functions keep libc's signatures; their parameters are
// named for reading, not as glibc's headers name them.
// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name)
extern "C" {

// `#name` makes each wrapper look up the libc function of its own name. The mode is passed on in
// every case; libc ignores it when the flags create nothing.
#define POWERCUT_OPEN(name)                                               \
    int name(const char* path, int flags, ...) {                          \
        va_list args;                                                     \
        va_start(args, flags);                                            \
        const mode_t mode = ModeOf(flags, args);                          \
        va_end(args);                                                     \
        static auto real = Real<int (*)(const char*, int, ...)>(#name);   \
        return AfterOpen(real(path, flags, mode), AT_FDCWD, path, flags); \
    }
// `dirfd` is handed on to AfterOpen, since a relative path counts from that folder and not from
// the working directory.
#define POWERCUT_OPENAT(name)                                                 \
    int name(int dirfd, const char* path, int flags, ...) {                   \
        va_list args;                                                         \
        va_start(args, flags);                                                \
        const mode_t mode = ModeOf(flags, args);                              \
        va_end(args);                                                         \
        static auto real = Real<int (*)(int, const char*, int, ...)>(#name);  \
        return AfterOpen(real(dirfd, path, flags, mode), dirfd, path, flags); \
    }
POWERCUT_OPEN(open)
POWERCUT_OPEN(open64)
POWERCUT_OPENAT(openat)
POWERCUT_OPENAT(openat64)

// The checked variants _FORTIFY_SOURCE compiles open() into.
// NOLINTBEGIN(bugprone-reserved-identifier)
int __open_2(const char* path, int flags) {
    // Goes through the wrapper above, so a checked open is recorded like any other.
    return open(path, flags);
}
int __open64_2(const char* path, int flags) {
    return open(path, flags);
}
int __openat_2(int dirfd, const char* path, int flags) {
    return openat(dirfd, path, flags);
}
int __openat64_2(int dirfd, const char* path, int flags) {
    return openat(dirfd, path, flags);
}
// NOLINTEND(bugprone-reserved-identifier)
int creat(const char* path, mode_t mode) {
    // creat() is defined as open() with these flags; passing them on shows Follower the truncation
    // of an existing file.
    return open(path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}
int creat64(const char* path, mode_t mode) {
    return open(path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

ssize_t write(int fd, const void* data, size_t size) {
    if (!Tracked(fd)) return RealWrite()(fd, data, size);
    // Has to be read before the write, which moves the position: appending 20 bytes to a 100-byte
    // file must be recorded at 100, and afterwards both size and position say 120.
    const std::uint64_t at = CurrentOffset(fd);
    const ssize_t n = RealWrite()(fd, data, size);
    LogWrite(fd, at, data, n);
    return n;
}

// The offset comes with the call, so the position is not asked for.
#define POWERCUT_PWRITE(name)                                                         \
    ssize_t name(int fd, const void* data, size_t size, off_t offset) {               \
        static auto real = Real<ssize_t (*)(int, const void*, size_t, off_t)>(#name); \
        const ssize_t n = real(fd, data, size, offset);                               \
        if (Tracked(fd)) LogWrite(fd, static_cast<std::uint64_t>(offset), data, n);   \
        return n;                                                                     \
    }
POWERCUT_PWRITE(pwrite)
POWERCUT_PWRITE(pwrite64)

ssize_t writev(int fd, const struct iovec* iov, int count) {
    static auto real = Real<ssize_t (*)(int, const struct iovec*, int)>("writev");
    if (!Tracked(fd)) return real(fd, iov, count);
    const std::uint64_t at = CurrentOffset(fd);
    const ssize_t n = real(fd, iov, count);
    // The trace holds one run of bytes per write, so the scattered buffers are joined first. After
    // a failure the string is empty and LogWrite returns at once.
    const std::string data = Gather(iov, count, n);
    LogWrite(fd, at, data.data(), n);
    return n;
}

// The buffers are joined only for a tracked descriptor, which spares other files the copy.
#define POWERCUT_PWRITEV(name)                                                             \
    ssize_t name(int fd, const struct iovec* iov, int count, off_t offset) {               \
        static auto real = Real<ssize_t (*)(int, const struct iovec*, int, off_t)>(#name); \
        const ssize_t n = real(fd, iov, count, offset);                                    \
        if (Tracked(fd)) {                                                                 \
            const std::string data = Gather(iov, count, n);                                \
            LogWrite(fd, static_cast<std::uint64_t>(offset), data.data(), n);              \
        }                                                                                  \
        return n;                                                                          \
    }
POWERCUT_PWRITEV(pwritev)
POWERCUT_PWRITEV(pwritev64)

#define POWERCUT_FTRUNCATE(name)                                                                 \
    int name(int fd, off_t size) {                                                               \
        static auto real = Real<int (*)(int, off_t)>(#name);                                     \
        const int rc = real(fd, size);                                                           \
        if (rc == 0 && Tracked(fd)) LogFd(Call::Truncate, fd, static_cast<std::uint64_t>(size)); \
        return rc;                                                                               \
    }
POWERCUT_FTRUNCATE(ftruncate)
POWERCUT_FTRUNCATE(ftruncate64)

#define POWERCUT_SYNC(name)                                   \
    int name(int fd) {                                        \
        static auto real = Real<int (*)(int)>(#name);         \
        const int rc = real(fd);                              \
        if (rc == 0 && Tracked(fd)) LogFd(Call::Sync, fd, 0); \
        return rc;                                            \
    }
POWERCUT_SYNC(fsync)
POWERCUT_SYNC(fdatasync)

int close(int fd) {
    static auto real = Real<int (*)(int)>("close");
    const bool tracked = Tracked(fd);
    if (tracked) {
        // Logged before the number can be reused by another thread's open.
        pthread_mutex_lock(&g_lock);
        // Cleared before the real close, so a new owner of the number starts untracked.
        g_tracked[fd] = false;
        Log(Call::Close, fd, 0, {}, {}, 0, nullptr, 0);
        pthread_mutex_unlock(&g_lock);
    }
    // Called after the lock is released, so a slow close does not hold up other threads' records.
    return real(fd);
}

int renameat2(int olddir, const char* from, int newdir, const char* to, unsigned flags) {
    static auto real = Real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    // Both paths are worked out before the real call, so that after a failure no path lookup
    // overwrites the errno the caller will read. The other wrappers for names keep the same order.
    const std::string a = Relative(olddir, from);
    const std::string b = Relative(newdir, to);
    const int rc = real(olddir, from, newdir, to, flags);
    // One side inside the folder is enough. A move out has an empty `b`, which Follower turns into
    // an unlink; a move in has an empty `a`, which it refuses with an exception.
    if (rc == 0 && (!a.empty() || !b.empty())) LogPaths(Call::Rename, a, b, static_cast<int>(flags));
    return rc;
}
int renameat(int olddir, const char* from, int newdir, const char* to) {
    static auto real = Real<int (*)(int, const char*, int, const char*)>("renameat");
    const std::string a = Relative(olddir, from);
    const std::string b = Relative(newdir, to);
    const int rc = real(olddir, from, newdir, to);
    if (rc == 0 && (!a.empty() || !b.empty())) LogPaths(Call::Rename, a, b, 0);
    return rc;
}
int rename(const char* from, const char* to) {
    // Handed to the wrapper above, so the rename is recorded there, once.
    return renameat(AT_FDCWD, from, AT_FDCWD, to);
}

int unlinkat(int dirfd, const char* path, int flags) {
    static auto real = Real<int (*)(int, const char*, int)>("unlinkat");
    const std::string a = Relative(dirfd, path);
    const int rc = real(dirfd, path, flags);
    // unlinkat() removes a folder only with AT_REMOVEDIR, so the flag tells which of the two
    // records fits.
    if (rc == 0 && !a.empty()) LogPaths((flags & AT_REMOVEDIR) != 0 ? Call::Rmdir : Call::Unlink, a, {}, 0);
    return rc;
}
int unlink(const char* path) {
    static auto real = Real<int (*)(const char*)>("unlink");
    const std::string a = Relative(AT_FDCWD, path);
    const int rc = real(path);
    if (rc == 0 && !a.empty()) LogPaths(Call::Unlink, a, {}, 0);
    return rc;
}
int rmdir(const char* path) {
    static auto real = Real<int (*)(const char*)>("rmdir");
    const std::string a = Relative(AT_FDCWD, path);
    const int rc = real(path);
    if (rc == 0 && !a.empty()) LogPaths(Call::Rmdir, a, {}, 0);
    return rc;
}
int remove(const char* path) {
    struct stat st {};
    // lstat() does not follow links, so a link to a folder is unlinked like a file. If the path
    // does not exist, unlink() fails and sets errno for the caller.
    if (lstat(path, &st) == 0 && S_ISDIR(st.st_mode)) return rmdir(path);
    return unlink(path);
}

int linkat(int olddir, const char* from, int newdir, const char* to, int flags) {
    static auto real = Real<int (*)(int, const char*, int, const char*, int)>("linkat");
    const std::string a = Relative(olddir, from);
    const std::string b = Relative(newdir, to);
    const int rc = real(olddir, from, newdir, to, flags);
    // Only the new name matters, as the old one is unchanged. A source outside the folder leaves
    // `a` empty, and Follower then throws, having no node to link to.
    if (rc == 0 && !b.empty()) LogPaths(Call::Link, a, b, 0);
    return rc;
}
int link(const char* from, const char* to) {
    return linkat(AT_FDCWD, from, AT_FDCWD, to, 0);
}

int mkdirat(int dirfd, const char* path, mode_t mode) {
    static auto real = Real<int (*)(int, const char*, mode_t)>("mkdirat");
    const std::string a = Relative(dirfd, path);
    const int rc = real(dirfd, path, mode);
    if (rc == 0 && !a.empty()) LogPaths(Call::Mkdir, a, {}, 0);
    return rc;
}
int mkdir(const char* path, mode_t mode) {
    return mkdirat(AT_FDCWD, path, mode);
}
// glibc's mkdtemp makes its folder by an internal call that no interposed
// mkdir sees.
char* mkdtemp(char* pattern) {
    static auto real = Real<char* (*)(char*)>("mkdtemp");
    char* made = real(pattern);
    if (made != nullptr) {
        // The real call fills in the pattern, so the name is known only now and the path cannot be
        // worked out beforehand.
        const std::string a = Relative(AT_FDCWD, made);
        if (!a.empty()) LogPaths(Call::Mkdir, a, {}, 0);
    }
    return made;
}

}  // extern "C"
// NOLINTEND(readability-inconsistent-declaration-parameter-name)
