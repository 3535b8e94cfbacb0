#include "ForeignJournal.h"

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

#include "VarnelDao/DaoConstants.h"
#include "VarnelDao/JetError.h"
#include "VfsFile.h"

namespace dao::journal {
namespace {

constexpr std::size_t kIdentityDigits = 32;
constexpr std::uint32_t kPropertiesPage = 2;  // the properties table's root
constexpr std::size_t kDbHeaderBytes = 100;
constexpr std::array<unsigned char, 8> kJournalMagic = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
constexpr std::size_t kJournalHeaderBytes = 28;
constexpr std::size_t kWalHeaderBytes = 32;
constexpr std::size_t kWalFrameHeaderBytes = 24;

std::uint32_t Be32(const unsigned char* p) noexcept {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

bool PowerOfTwoIn(std::uint32_t value, std::uint32_t low, std::uint32_t high) noexcept {
    return value >= low && value <= high && (value & (value - 1)) == 0;
}

bool IsHex(std::string_view text) noexcept {
    return text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// The identity that an image of the properties table's page names; empty
// when it names none. The row's record holds the name and then the value.
std::string IdentityIn(const std::vector<unsigned char>& page) {
    const std::string_view bytes(reinterpret_cast<const char*>(page.data()), page.size());
    const std::string_view name = kPropertyIdentity;
    for (std::size_t at = bytes.find(name); at != std::string_view::npos; at = bytes.find(name, at + 1)) {
        const std::string_view value = bytes.substr(at + name.size(), kIdentityDigits);
        if (value.size() == kIdentityDigits && IsHex(value)) return std::string(value);
    }
    return {};
}

// The SQLite varint at `at` of `page`, advancing `at`; empty past the page.
std::optional<std::uint64_t> ReadVarint(const std::vector<unsigned char>& page, std::size_t& at) noexcept {
    std::uint64_t value = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= page.size()) return std::nullopt;
        const unsigned char byte = page[at++];
        if (i == 8) return (value << 8) | byte;
        value = (value << 7) | (byte & 0x7f);
        if ((byte & 0x80) == 0) return value;
    }
    return value;
}

// The integer of serial type `type` at `at` of `page`.
std::optional<std::int64_t> ReadInteger(const std::vector<unsigned char>& page, std::size_t at, std::uint64_t type) {
    static constexpr std::size_t kWidths[] = {0, 1, 2, 3, 4, 6, 8};
    if (type == 8) return 0;
    if (type == 9) return 1;
    if (type < 1 || type > 6 || at + kWidths[type] > page.size()) return std::nullopt;
    std::uint64_t bits = page[at] & 0x80 ? ~std::uint64_t{0} : 0;  // sign-extended
    for (std::size_t i = 0; i < kWidths[type]; ++i) bits = (bits << 8) | page[at + i];
    return static_cast<std::int64_t>(bits);
}

// The write counter (kPropertyWrites) that an image of the properties
// table's root page holds: the value of the row named so, read from the
// cells of the table's leaf page; empty when the page is no leaf or has no
// such row.
std::optional<std::int64_t> WritesIn(const std::vector<unsigned char>& page) {
    constexpr unsigned char kTableLeaf = 0x0d;
    constexpr std::size_t kLeafHeader = 8;
    if (page.size() < kLeafHeader || page[0] != kTableLeaf) return std::nullopt;
    const std::size_t cells = (std::size_t{page[3]} << 8) | page[4];
    const std::string_view name = kPropertyWrites;
    for (std::size_t c = 0; c < cells; ++c) {
        const std::size_t pointer = kLeafHeader + 2 * c;
        if (pointer + 2 > page.size()) return std::nullopt;
        std::size_t at = (std::size_t{page[pointer]} << 8) | page[pointer + 1];
        // The cell: payload size, rowid, then the record (header size, the
        // two columns' serial types, their values).
        if (!ReadVarint(page, at) || !ReadVarint(page, at)) return std::nullopt;
        const std::size_t record = at;
        const std::optional<std::uint64_t> headerSize = ReadVarint(page, at);
        const std::optional<std::uint64_t> nameType = ReadVarint(page, at);
        const std::optional<std::uint64_t> valueType = ReadVarint(page, at);
        if (!headerSize || !nameType || !valueType) return std::nullopt;
        const std::size_t body = record + *headerSize;
        if (*nameType < 13 || *nameType % 2 == 0) continue;  // not text
        const std::size_t length = (*nameType - 13) / 2;
        if (body + length > page.size()) return std::nullopt;
        if (std::string_view(reinterpret_cast<const char*>(page.data()) + body, length) != name) continue;
        return ReadInteger(page, body + length, *valueType);
    }
    return std::nullopt;
}

// A journal or WAL as the file layer has it open (SQLite keeps no lock on
// these files).
class SideFile {
public:
    explicit SideFile(sqlite3_file* file) : m_file(file) {
        sqlite3_int64 size = 0;
        if (m_file->pMethods->xFileSize(m_file, &size) == SQLITE_OK && size > 0)
            m_size = static_cast<std::uint64_t>(size);
    }

    bool present() const noexcept { return m_size > 0; }
    std::uint64_t size() const noexcept { return m_size; }
    // True when all `count` bytes at `offset` were read.
    bool Read(unsigned char* out, std::size_t count, std::uint64_t offset) const noexcept {
        if (offset + count > m_size) return false;
        return m_file->pMethods->xRead(m_file, out, static_cast<int>(count), static_cast<sqlite3_int64>(offset)) ==
               SQLITE_OK;
    }
    std::vector<unsigned char> Page(std::uint64_t offset, std::size_t pageSize) const {
        std::vector<unsigned char> page(pageSize);
        if (!Read(page.data(), page.size(), offset)) page.clear();
        return page;
    }

private:
    sqlite3_file* m_file;
    std::uint64_t m_size = 0;
};

// What the database file's header and its properties page say.
struct DatabaseFacts {
    bool rollbackMode = false;           // header bytes 18 and 19 are 1
    std::string identity;                // empty when the file names none
    std::optional<std::int64_t> writes;  // the write counter on the properties page
};

DatabaseFacts ReadFacts(const std::string& path) {
    DatabaseFacts facts;
    files::VfsFile file(path, files::VfsFile::Mode::Read);
    std::array<unsigned char, kDbHeaderBytes> header{};
    if (file.ReadAt(header.data(), header.size(), 0) != header.size()) return facts;
    facts.rollbackMode = header[18] == 1 && header[19] == 1;
    const std::uint32_t raw = (std::uint32_t{header[16]} << 8) | header[17];
    const std::uint32_t pageSize = raw == 1 ? 65536 : raw;
    if (!PowerOfTwoIn(pageSize, 512, 65536)) return facts;
    std::vector<unsigned char> page(pageSize);
    if (file.ReadAt(page.data(), page.size(), std::uint64_t{pageSize} * (kPropertiesPage - 1)) != page.size()) {
        return facts;
    }
    facts.identity = IdentityIn(page);
    facts.writes = WritesIn(page);
    return facts;
}

// A hot rollback journal as SQLite's documented format lays it out: segments,
// each a header sector (magic, record count, checksum nonce, the database's
// size before the transaction, sector size, page size) and its page records
// (page number, page, checksum), the next segment at the next sector
// boundary. A record count of 0xFFFFFFFF (no sync: up to the end of the file)
// is the unsynced form; a count of 0 is a segment whose pages the database
// file never received.
struct JournalScan {
    bool isJournal = false;                      // the first header has SQLite's magic
    std::string defect;                          // why it is not whole; empty when it is
    std::vector<unsigned char> propertiesImage;  // the first image of the properties page
};

// SQLite's checksum of a journal record's page: the nonce plus every 200th
// byte of the page, from its size - 200 down.
std::uint32_t RecordChecksum(std::string_view page, std::uint32_t nonce) noexcept {
    std::uint32_t sum = nonce;
    for (auto i = static_cast<std::int64_t>(page.size()) - 200; i > 0; i -= 200) {
        sum += static_cast<unsigned char>(page[static_cast<std::size_t>(i)]);
    }
    return sum;
}

// One segment's page records: where they start, how many, their nonce.
struct Segment {
    std::uint64_t first = 0;
    std::uint64_t records = 0;
    std::uint32_t nonce = 0;
};

// Checks the page records of a segment, keeping the first image of the
// properties page; false, with `scan.defect` set, at the first that cannot be
// read or fails its checksum.
bool CheckRecords(const SideFile& journal, const Segment& segment, std::vector<unsigned char>& record,
                  JournalScan& scan) {
    const std::size_t pageSize = record.size() - 8;
    for (std::uint64_t i = 0; i < segment.records; ++i) {
        if (!journal.Read(record.data(), record.size(), segment.first + i * record.size())) {
            scan.defect = "cannot be read";
            return false;
        }
        const std::string_view page(reinterpret_cast<const char*>(record.data()) + 4, pageSize);
        if (RecordChecksum(page, segment.nonce) != Be32(record.data() + 4 + pageSize)) {
            scan.defect = "holds a page record that fails its checksum";
            return false;
        }
        if (Be32(record.data()) == kPropertiesPage && scan.propertiesImage.empty()) {
            scan.propertiesImage.assign(record.begin() + 4, record.begin() + 4 + static_cast<std::ptrdiff_t>(pageSize));
        }
    }
    return true;
}

JournalScan ScanJournal(const SideFile& journal) {
    JournalScan scan;
    unsigned char header[kJournalHeaderBytes];
    if (!journal.Read(header, sizeof header, 0) || !std::equal(kJournalMagic.begin(), kJournalMagic.end(), header)) {
        return scan;  // no journal of SQLite's: SQLite rolls nothing back
    }
    scan.isJournal = true;
    const std::uint32_t sectorSize = Be32(header + 20);
    const std::uint32_t pageSize = Be32(header + 24);
    if (!PowerOfTwoIn(sectorSize, 32, 65536) || !PowerOfTwoIn(pageSize, 512, 65536)) {
        scan.defect = "has a damaged header";
        return scan;
    }
    const std::uint64_t recordSize = 4 + std::uint64_t{pageSize} + 4;
    std::vector<unsigned char> record(recordSize);
    for (std::uint64_t at = 0; at + kJournalHeaderBytes <= journal.size();) {
        if (!journal.Read(header, sizeof header, at) || !std::equal(kJournalMagic.begin(), kJournalMagic.end(), header))
            break;  // the last segment ended before this sector
        const std::uint64_t first = at + sectorSize;
        std::uint64_t records = Be32(header + 8);
        if (records == 0xFFFFFFFFu) records = journal.size() > first ? (journal.size() - first) / recordSize : 0;
        if (first + records * recordSize > journal.size()) {
            const std::uint64_t there = journal.size() > first ? (journal.size() - first) / recordSize : 0;
            scan.defect = "is cut short (" + std::to_string(there) + " of the " + std::to_string(records) +
                          " page records of a segment are there)";
            return scan;
        }
        if (!CheckRecords(journal, Segment{first, records, Be32(header + 12)}, record, scan)) return scan;
        const std::uint64_t end = first + records * recordSize;
        at = (end + sectorSize - 1) / sectorSize * sectorSize;
        if (records == 0) break;  // a segment still being filled is the last
    }
    return scan;
}

// The image of the properties page in the first valid WAL frame holding it.
std::vector<unsigned char> WalImage(const SideFile& wal) {
    unsigned char header[kWalHeaderBytes];
    if (!wal.Read(header, sizeof header, 0)) return {};
    const std::uint32_t magic = Be32(header);
    if (magic != 0x377f0682u && magic != 0x377f0683u) return {};
    const std::uint32_t pageSize = Be32(header + 8);
    if (!PowerOfTwoIn(pageSize, 512, 65536)) return {};
    const std::uint64_t frameSize = kWalFrameHeaderBytes + std::uint64_t{pageSize};
    for (std::uint64_t at = kWalHeaderBytes; at + frameSize <= wal.size(); at += frameSize) {
        unsigned char frame[kWalFrameHeaderBytes];
        if (!wal.Read(frame, sizeof frame, at)) return {};
        // Frames of an earlier generation of the WAL (other salts) are not read by SQLite.
        if (Be32(frame + 8) != Be32(header + 16) || Be32(frame + 12) != Be32(header + 20)) break;
        if (Be32(frame) == kPropertiesPage) return wal.Page(at + kWalFrameHeaderBytes, pageSize);
    }
    return {};
}

bool NamesAnother(const std::vector<unsigned char>& image, const std::string& identity) {
    if (image.empty() || identity.empty()) return false;
    const std::string named = IdentityIn(image);
    return !named.empty() && named != identity;
}

}  // namespace

std::string JournalRefusal(const std::string& database, sqlite3_file* journal) {
    const SideFile side(journal);
    if (!side.present()) return {};
    const JournalScan scan = ScanJournal(side);
    if (!scan.isJournal) return {};
    if (!scan.defect.empty()) return scan.defect;
    const DatabaseFacts facts = ReadFacts(database);
    if (NamesAnother(scan.propertiesImage, facts.identity)) return "belongs to another database";
    // The transaction the journal undoes began at the image's count, and the
    // file holds that count or (once the page was written) the next one.
    const std::optional<std::int64_t> before =
        scan.propertiesImage.empty() ? std::nullopt : WritesIn(scan.propertiesImage);
    if (before && facts.writes && *facts.writes != *before && *facts.writes != *before + 1) {
        return "is stale: it undoes write " + std::to_string(*before + 1) + " of the file, which has had " +
               std::to_string(*facts.writes) + " writes";
    }
    return {};
}

std::string WalRefusal(const std::string& database, sqlite3_file* wal) {
    const SideFile side(wal);
    if (!side.present()) return {};
    const DatabaseFacts facts = ReadFacts(database);
    if (facts.rollbackMode) return "is left beside a database in rollback journal mode";
    if (NamesAnother(WalImage(side), facts.identity)) return "belongs to another database";
    return {};
}

std::string NewIdentity() {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::random_device random;
    std::string out;
    while (out.size() < kIdentityDigits) {
        std::uint32_t bits = random();
        for (int i = 0; i < 8 && out.size() < kIdentityDigits; ++i, bits >>= 4) out += kDigits[bits & 0xF];
    }
    return out;
}

}  // namespace dao::journal
