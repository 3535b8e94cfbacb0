#include "jet/JetHeader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>

#include "ErrorMap.h"
#include "FileOps.h"
#include "VarnelDao/JetError.h"
#include "VarnelDao/JetFormat.h"

namespace dao::jetfile {
namespace {

namespace fmt = jetformat;

using HeaderBytes = std::array<unsigned char, fmt::kHeaderBytes>;

// An open file descriptor, closed at scope exit.
class Fd {
public:
    explicit Fd(const std::string& path) noexcept : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~Fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const noexcept { return m_fd; }

private:
    int m_fd;
};

// Reads up to `count` bytes from the start of the file; the number read.
std::size_t ReadStart(int fd, unsigned char* out, std::size_t count) noexcept {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, out + done, count - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool SignatureMatches(const unsigned char* bytes, std::size_t count) noexcept {
    return count >= fmt::kSignature.size() && std::equal(fmt::kSignature.begin(), fmt::kSignature.end(), bytes);
}

std::uint16_t Unmasked16(const HeaderBytes& header, std::size_t offset, const std::array<unsigned char, 2>& mask) {
    return static_cast<std::uint16_t>((header[offset] ^ mask[0]) | ((header[offset + 1] ^ mask[1]) << 8));
}

}  // namespace

bool HasJetSignature(const std::string& path) noexcept {
    const Fd fd(path);
    if (fd.get() < 0) return false;
    std::array<unsigned char, fmt::kSignature.size()> start{};
    return SignatureMatches(start.data(), ReadStart(fd.get(), start.data(), start.size()));
}

JetHeader ReadJetHeader(const std::string& path) {
    files::RequireExistingFile(path);
    const Fd fd(path);
    if (fd.get() < 0) ThrowErrno(errno, path);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) ThrowErrno(errno, path);
    if (!S_ISREG(st.st_mode)) ThrowJetError(jet::kUnrecognizedFormat, path);

    HeaderBytes header{};
    const std::size_t got = ReadStart(fd.get(), header.data(), header.size());
    if (got < header.size() || !SignatureMatches(header.data(), got)) ThrowJetError(jet::kUnrecognizedFormat, path);

    JetHeader out;
    out.version = header[fmt::kVersionOffset];
    if (out.version == fmt::kVersionJet3) {
        out.pageSize = fmt::kPageSizeJet3;
        out.sortOrder = Unmasked16(header, fmt::kSortOrderOffsetJet3, fmt::kSortOrderMaskJet3);
    } else if (out.version == fmt::kVersionJet4) {
        out.pageSize = fmt::kPageSizeJet4;
        out.sortOrder = Unmasked16(header, fmt::kSortOrderOffsetJet4, fmt::kSortOrderMaskJet4);
    } else {
        ThrowJetError(jet::kUnrecognizedFormat, path);
    }
    // The version number is a 32-bit field whose upper bytes are zero.
    for (std::size_t i = fmt::kVersionOffset + 1; i < fmt::kVersionOffset + 4; ++i) {
        if (header[i] != 0) ThrowJetError(jet::kUnrecognizedFormat, path);
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size % out.pageSize != 0 || size / out.pageSize < fmt::kMinPages) {
        ThrowJetError(jet::kUnrecognizedFormat, path);
    }
    out.pageCount = size / out.pageSize;
    out.codePage = Unmasked16(header, fmt::kCodePageOffset, fmt::kCodePageMask);
    if (out.sortOrder == 0) out.sortOrder = fmt::kSortOrderGeneral;
    return out;
}

std::string LocaleOf(std::uint16_t sortOrder, std::uint16_t codePage) {
    char text[64];
    std::snprintf(text, sizeof text, ";LANGID=0x%04X;CP=%u;COUNTRY=0", static_cast<unsigned>(sortOrder),
                  static_cast<unsigned>(codePage));
    return text;
}

}  // namespace dao::jetfile
