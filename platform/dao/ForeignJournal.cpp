#include "ForeignJournal.h"

#include <array>
#include <cstdint>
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
    bool rollbackMode = false;  // header bytes 18 and 19 are 1
    std::string identity;       // empty when the file names none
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
    return facts;
}

// The image of the properties page in a hot rollback journal: its first
// segment's records (page number, page, checksum) after the header sector.
std::vector<unsigned char> JournalImage(const SideFile& journal) {
    unsigned char header[kJournalHeaderBytes];
    if (!journal.Read(header, sizeof header, 0)) return {};
    if (!std::equal(kJournalMagic.begin(), kJournalMagic.end(), header)) return {};
    const std::uint32_t records = Be32(header + 8);
    const std::uint32_t sectorSize = Be32(header + 20);
    const std::uint32_t pageSize = Be32(header + 24);
    if (!PowerOfTwoIn(sectorSize, 32, 65536) || !PowerOfTwoIn(pageSize, 512, 65536)) return {};
    const std::uint64_t recordSize = 4 + std::uint64_t{pageSize} + 4;
    std::uint64_t count = journal.size() > sectorSize ? (journal.size() - sectorSize) / recordSize : 0;
    if (records != 0 && records != 0xFFFFFFFFu && records < count) count = records;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = sectorSize + i * recordSize;
        unsigned char number[4];
        if (!journal.Read(number, sizeof number, at)) return {};
        if (Be32(number) == kPropertiesPage) return journal.Page(at + 4, pageSize);
    }
    return {};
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

// True when `image` names a database other than `identity`.
bool NamesAnother(const std::vector<unsigned char>& image, const std::string& identity) {
    if (image.empty() || identity.empty()) return false;
    const std::string named = IdentityIn(image);
    return !named.empty() && named != identity;
}

}  // namespace

std::string JournalRefusal(const std::string& database, sqlite3_file* journal) {
    const SideFile side(journal);
    if (!side.present()) return {};
    if (NamesAnother(JournalImage(side), ReadFacts(database).identity)) return "belongs to another database";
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
