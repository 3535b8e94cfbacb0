/*
 * Decides from the first bytes and the size of a file whether it is a Jet database, and reads the
 * few values the import needs from its header. HasJetSignature turns every failure into false.
 * ReadJetHeader throws instead: it wants a full header and the signature first, then a known
 * version, then a size that fits that version's pages. Both open the file for the length of the
 * call only.
 */
#include "jet/JetHeader.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "ErrorMap.h"
#include "VarnelDao/JetError.h"
#include "VarnelDao/JetFormat.h"
#include "VfsFile.h"

namespace dao::jetfile {
namespace {

namespace fmt = jetformat;

using HeaderBytes = std::array<unsigned char, fmt::kHeaderBytes>;

// Reads up to `count` bytes from the start of the file; the number read.
std::size_t ReadStart(files::VfsFile& file, unsigned char* out, std::size_t count) noexcept {
    return file.ReadAt(out, count, 0);
}

bool SignatureMatches(const unsigned char* bytes, std::size_t count) noexcept {
    // The count is tested first because std::equal runs over the whole signature and would
    // otherwise compare bytes that were not read.
    return count >= fmt::kSignature.size() && std::equal(fmt::kSignature.begin(), fmt::kSignature.end(), bytes);
}

// Each byte is unmasked with its own mask byte, then joined low byte first: 0x12 0x34 under the
// mask 0xF6 0x30 gives 0xE4 0x04, so 0x04E4, which is 1252. The caller keeps offset + 1 inside the
// header.
std::uint16_t Unmasked16(const HeaderBytes& header, std::size_t offset, const std::array<unsigned char, 2>& mask) {
    return static_cast<std::uint16_t>((header[offset] ^ mask[0]) | ((header[offset + 1] ^ mask[1]) << 8));
}

}  // namespace

bool HasJetSignature(const std::string& path) noexcept {
    try {
        files::VfsFile file(path, files::VfsFile::Mode::Read);
        std::array<unsigned char, fmt::kSignature.size()> start{};
        return SignatureMatches(start.data(), ReadStart(file, start.data(), start.size()));
    } catch (...) {
        return false;
    }
}

JetHeader ReadJetHeader(const std::string& path) {
    files::VfsFile file(path, files::VfsFile::Mode::Read);
    HeaderBytes header{};
    const std::size_t got = ReadStart(file, header.data(), header.size());
    // A partly filled header is refused, so the fields below are bytes of the file and not the
    // zeros the array starts with.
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
    const std::uint64_t size = file.Size();
    // pageSize was set by one of the version branches, so it is not 0 here. With pages of 4096
    // bytes, a file of 10000 bytes leaves 1808 over and is refused.
    if (size % out.pageSize != 0 || size / out.pageSize < fmt::kMinPages) {
        ThrowJetError(jet::kUnrecognizedFormat, path);
    }
    out.pageCount = size / out.pageSize;
    // The code page is passed on as the header has it, even when 0, whereas a sort order of 0 is
    // replaced below.
    out.codePage = Unmasked16(header, fmt::kCodePageOffset, fmt::kCodePageMask);
    if (out.sortOrder == 0) out.sortOrder = fmt::kSortOrderGeneral;
    return out;
}

std::string LocaleOf(std::uint16_t sortOrder, std::uint16_t codePage) {
    // The longest text has 33 characters, with a code page of five digits, so it fits.
    char text[64];
    std::snprintf(text, sizeof text, ";LANGID=0x%04X;CP=%u;COUNTRY=0", static_cast<unsigned>(sortOrder),
                  static_cast<unsigned>(codePage));
    return text;
}

}  // namespace dao::jetfile
