#include "jet/Jet3Pages.h"

#include <array>

#include "VarnelDao/JetError.h"
#include "VarnelDao/JetFormat.h"
#include "jet/Jet3Bytes.h"

namespace dao::jetfile::jet3 {
namespace {

namespace fmt = jetformat;

// The header region Jet 3.0 masks, and the key of its RC4 stream.
constexpr std::size_t kMaskedStart = 0x18;
constexpr std::size_t kMaskedBytes = 126;
constexpr std::array<unsigned char, 4> kHeaderKey = {0xC7, 0xDA, 0x39, 0x6B};
// The plain header region as the Jet-made Jet 3.0 files have it: at 0x18 a
// count per 4 bytes (0 to 5, the first two with a 1 in their second byte),
// at 0x38 1, then sort order and code page (the fields the reader knows by
// name), database key and password zero, and at 0x56 a value those files
// nearly all share.
constexpr std::array<std::pair<std::size_t, std::uint16_t>, 10> kHeaderFields = {{
    {0x18, 0x0100},
    {0x1C, 0x0101},
    {0x20, 2},
    {0x24, 3},
    {0x28, 4},
    {0x2C, 5},
    {0x38, 1},
    {0x3A, fmt::kSortOrderGeneral},
    {0x3C, fmt::kCodePageWestern},
    {0x56, 0x251E},
}};
// From 0x600 to the page's end, the words Jet 3.0 files carry there.
constexpr std::size_t kTailStart = 0x600;
constexpr std::uint16_t kTailFirst = 0x0101;
constexpr std::uint16_t kTailSecond = 0x0100;
constexpr std::uint16_t kTailWord = 0x0100;

// A usage map row: type (0 bitmap, 1 list of bitmap pages), then 132 bytes.
constexpr std::size_t kMapRowBytes = 133;
constexpr unsigned char kMapInline = 0;
constexpr unsigned char kMapPages = 1;
constexpr std::size_t kInlinePages = (kMapRowBytes - 5) * 8;  // after the start page
constexpr std::size_t kMapPageSlots = (kMapRowBytes - 1) / 4;
// A bitmap page: 5, 1, two zero bytes, then the bitmap.
constexpr unsigned char kPageBitmap = 5;
constexpr std::size_t kBitmapPageHeader = 4;
constexpr std::size_t kBitmapPagePages = (kPageSize - kBitmapPageHeader) * 8;
// A row's place is a page and a one-byte row number.
constexpr std::size_t kMaxRowsPerPage = 255;
// The page that holds the file's free-page map names itself as its owner.
constexpr std::uint32_t kFreeMapPage = 1;

void SetBit(char* bitmap, std::size_t bit) noexcept {
    bitmap[bit / 8] = static_cast<char>(bitmap[bit / 8] | (1 << (bit % 8)));
}

std::string DataPage(std::uint32_t owner, const std::vector<std::string>& rows) {
    std::string page(kPageSize, '\0');
    page[0] = static_cast<char>(fmt::kPageData);
    page[1] = 1;
    PutLe(&page[fmt::kDataPageTableOffset], owner, 4);
    PutLe(&page[8], rows.size(), 2);
    std::size_t end = kPageSize;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        end -= rows[i].size();
        page.replace(end, rows[i].size(), rows[i]);
        PutLe(&page[kDataHeader + 2 * i], end, 2);
    }
    PutLe(&page[2], end - kDataHeader - 2 * rows.size(), 2);  // free space
    return page;
}

// RC4's key stream (the cipher's public definition), `n` bytes.
std::string KeyStream(std::size_t n) {
    std::array<unsigned char, 256> s{};
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<unsigned char>(i);
    for (std::size_t i = 0, j = 0; i < s.size(); ++i) {
        j = (j + s[i] + kHeaderKey[i % kHeaderKey.size()]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    std::string out(n, '\0');
    for (std::size_t k = 0, i = 0, j = 0; k < n; ++k) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        out[k] = static_cast<char>(s[(s[i] + s[j]) & 0xFF]);
    }
    return out;
}

}  // namespace

std::string DatabasePage() {
    std::string page(kPageSize, '\0');
    std::copy(fmt::kSignature.begin(), fmt::kSignature.end(), page.begin());
    page[fmt::kVersionOffset] = static_cast<char>(fmt::kVersionJet3);
    for (const auto& [at, value] : kHeaderFields) PutLe(&page[at], value, 2);
    const std::string mask = KeyStream(kMaskedBytes);
    for (std::size_t i = 0; i < kMaskedBytes; ++i)
        page[kMaskedStart + i] = static_cast<char>(page[kMaskedStart + i] ^ mask[i]);
    PutLe(&page[kTailStart], kTailFirst, 2);
    PutLe(&page[kTailStart + 2], kTailSecond, 2);
    for (std::size_t at = kTailStart + 4; at < kPageSize; at += 2) PutLe(&page[at], kTailWord, 2);
    return page;
}

void DataPages::Add(const std::string& row) {
    if (row.size() > kMaxRowBytes) ThrowJetError(jet::kRecordTooLarge);
    if (m_rows.size() == kMaxRowsPerPage || kDataHeader + m_used + 2 * (m_rows.size() + 1) + row.size() > kPageSize) {
        Close();
    }
    m_rows.push_back(row);
    m_used += row.size();
}

void DataPages::Close() {
    if (m_rows.empty()) return;
    m_pages.push_back(DataPage(m_owner, m_rows));
    m_rows.clear();
    m_used = 0;
}

std::vector<std::string> DataPages::Finish() {
    Close();
    return std::move(m_pages);
}

std::string UsageMapRow(const std::vector<std::uint32_t>& pages, std::uint32_t& nextPage,
                        std::vector<std::string>& bitmapPages) {
    std::string row(kMapRowBytes, '\0');
    if (pages.empty() || pages.back() - (pages.front() & ~7u) < kInlinePages) {
        const std::uint32_t start = pages.empty() ? 0 : pages.front() & ~7u;
        row[0] = static_cast<char>(kMapInline);
        PutLe(&row[1], start, 4);
        for (const std::uint32_t p : pages) SetBit(&row[5], p - start);
        return row;
    }
    row[0] = static_cast<char>(kMapPages);
    std::vector<std::string> bitmaps(pages.back() / kBitmapPagePages + 1);
    if (bitmaps.size() > kMapPageSlots) ThrowJetError(jet::kRecordTooLarge);
    for (const std::uint32_t p : pages) {
        std::string& bitmap = bitmaps[p / kBitmapPagePages];
        if (bitmap.empty()) {
            bitmap.assign(kPageSize, '\0');
            bitmap[0] = static_cast<char>(kPageBitmap);
            bitmap[1] = 1;
        }
        SetBit(&bitmap[kBitmapPageHeader], p % kBitmapPagePages);
    }
    for (std::size_t slot = 0; slot < bitmaps.size(); ++slot) {
        if (bitmaps[slot].empty()) continue;
        PutLe(&row[1 + 4 * slot], nextPage++, 4);
        bitmapPages.push_back(std::move(bitmaps[slot]));
    }
    return row;
}

std::string MapHolderPage(const std::vector<std::string>& rows) {
    return DataPage(0, rows);
}

std::string FreePagesPage(std::uint32_t pageCount) {
    std::string free(kMapRowBytes, '\0');
    free[0] = static_cast<char>(kMapInline);
    for (std::size_t p = pageCount; p < kInlinePages; ++p) SetBit(&free[5], p);
    return DataPage(kFreeMapPage, {free, std::string(kMapRowBytes, '\0')});
}

}  // namespace dao::jetfile::jet3
