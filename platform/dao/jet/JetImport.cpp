#include "jet/JetImport.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "CodePage.h"
#include "ColumnTypes.h"
#include "Connection.h"
#include "FieldValue.h"
#include "Statement.h"
#include "VarnelDao/CDaoException.h"
#include "VarnelDao/DaoConstants.h"
#include "VarnelDao/JetError.h"
#include "VarnelDao/JetFormat.h"
#include "jet/JetChild.h"
#include "jet/JetHeader.h"
#include "jet/JetStream.h"
#include "jet/JetText.h"
#include "jet/JetValues.h"
#include "sql/JetSql.h"

namespace dao::jetfile {
namespace {

namespace fmt = jetformat;

[[noreturn]] void Malformed() {
    ThrowJetError(jet::kUnrecognizedFormat);
}

bool ValidUtf8(std::string_view text) noexcept {
    while (!text.empty()) {
        const codepage::Utf8Char c = codepage::DecodeUtf8(text);
        if (c.length == 0 || (c.codePoint >= 0xD800 && c.codePoint <= 0xDFFF)) return false;
        text.remove_prefix(c.length);
    }
    return true;
}

// A name as Jet allows it (1 to 64 characters, no leading space, no control
// characters, none of . ! ` [ ]); a Jet file holding another is damaged.
void CheckName(std::string_view utf8) {
    // The order counts: front() needs text that is not empty, and CountChars gives characters only
    // for valid UTF-8.
    if (utf8.empty() || !ValidUtf8(utf8) || CountChars(utf8) > fmt::kMaxNameChars || utf8.front() == ' ') {
        Malformed();
    }
    for (char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || c == '.' || c == '!' || c == '`' || c == '[' || c == ']') Malformed();
    }
}

// Names compare as SQLite compares them: ASCII letters without case.
std::string Folded(std::string_view name) {
    std::string out(name);
    // The cast keeps bytes of 0x80 and above from reaching std::tolower as negative values, for
    // which it is undefined.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The column of ours for a Jet column.
sql::ColumnInfo OurColumn(const StreamColumn& c, unsigned char version) {
    switch (c.jetType) {
        case kTypeBoolean:
            return {c.name, kTypeBoolean, kSizeBoolean};
        case kTypeByte:
        case kTypeInteger:
            return {c.name, kTypeInteger, kSizeInteger};
        case kTypeLong:
            return {c.name, kTypeLong, kSizeLong};
        case kTypeText: {
            // Jet 4.0 gives the size in bytes of UTF-16.
            const std::int32_t chars = version == fmt::kVersionJet4 ? c.size / 2 : c.size;
            // A Jet 4.0 size of 100 bytes becomes 50 characters; a size of 1 becomes 0 and is
            // refused.
            if (chars < 1 || chars > static_cast<std::int32_t>(fmt::kMaxTextChars)) Malformed();
            return {c.name, kTypeText, chars};
        }
        default:
            // Unknown type codes do not get this far, since the parser has refused them. The type
            // code is kept and the size is 0, as no length limit is declared.
            return {c.name, c.jetType, 0};
    }
}

// VARNEL_DAO_JET_CODEPAGE: a Windows code page number (1 to 65535) for the
// text of Jet 3.0 files; unset or another value leaves the file's own.
std::optional<std::uint16_t> CodePageSetting() {
    const char* value = std::getenv(kEnvJetCodePage);
    if (value == nullptr || *value == '\0') return std::nullopt;
    char* end = nullptr;
    const unsigned long number = std::strtoul(value, &end, 10);
    if (*end != '\0' || number < 1 || number > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(number);
}

// Builds the tables and rows of the stream into a new database.
class Builder final : public StreamSink {
public:
    explicit Builder(Connection& db) noexcept : m_db(db) {}

    void File(const StreamFile& file) override {
        m_version = file.version;
        // Jet reads a code page of 0 as the western one; the setting names
        // the right one for a file whose own is wrong.
        std::uint16_t codePage = file.codePage != fmt::kCodePageUnset ? file.codePage : fmt::kCodePageWestern;
        if (const auto chosen = CodePageSetting()) codePage = *chosen;
        m_text = std::make_unique<TextDecoder>(file.version, codePage);
        const std::uint16_t sortOrder = file.sortOrder != 0 ? file.sortOrder : fmt::kSortOrderGeneral;
        m_db.SetProperties(LocaleOf(sortOrder, codePage), file.version == fmt::kVersionJet4 ? kVersion40 : kVersion30);
    }

    void Table(const StreamTable& table) override {
        // A copy of its own, because Row needs the Jet types and the parser refills its table
        // object for the next table.
        m_table = table;
        sql::TableInfo ours;
        ours.name = m_text->ToUtf8(table.rawName);
        CheckName(ours.name);
        if (Connection::IsReservedName(ours.name)) ThrowJetError(jet::kInvalidName, ours.name);
        // Folded names catch duplicates that differ in case only: Orders and ORDERS both become
        // orders, and the second insert fails.
        if (!m_tableNames.insert(Folded(ours.name)).second) Malformed();
        std::set<std::string> columnNames;
        for (const StreamColumn& c : table.columns) {
            CheckName(c.name);
            if (!columnNames.insert(Folded(c.name)).second) Malformed();
            ours.columns.push_back(OurColumn(c, m_version));
        }
        m_columns = ours.columns;
        m_db.Exec(schema::CreateTableSql(ours).c_str());
        for (const std::string& index : schema::CreateIndexSql(ours)) m_db.Exec(index.c_str());

        // Two columns give VALUES (?1, ?2); Row binds entry i to parameter i + 1.
        std::string sql = "INSERT INTO " + schema::QuoteName(ours.name) + " VALUES (";
        for (std::size_t i = 1; i <= ours.columns.size(); ++i) sql += (i > 1 ? ", ?" : "?") + std::to_string(i);
        sql += ")";
        m_insert = Statement(m_db.handle(), sql);
    }

    // The parser delivers one entry per column of the last table, so the index fits
    // m_table.columns and m_columns alike. Each parameter is bound anew in each row, to Null where
    // there is no value, so nothing of the row before can remain.
    void Row(const StreamRow& row) override {
        for (std::size_t i = 0; i < row.size(); ++i) {
            const int parameter = static_cast<int>(i) + 1;
            if (!row[i]) {
                m_insert.BindNull(parameter);
                continue;
            }
            const Value value = DecodeValue(m_table.columns[i], *row[i], *m_text);
            // The parser has checked the bytes only, and compressed Jet 4.0 text can hold more
            // characters than half its bytes. In a column of 100 bytes, so 50 characters, a
            // two-byte mark and 98 single bytes pass there but make 98 characters here.
            if (m_columns[i].jetType == kTypeText &&
                CountChars(value.text) > static_cast<std::size_t>(m_columns[i].size)) {
                Malformed();
            }
            Bind(m_insert, parameter, value);
        }
        m_insert.Run();
        m_insert.Reset();
    }

private:
    Connection& m_db;
    unsigned char m_version = 0;
    std::unique_ptr<TextDecoder> m_text;
    StreamTable m_table;
    // The same columns as in m_table, but with Text sizes in characters instead of the file's
    // bytes.
    std::vector<sql::ColumnInfo> m_columns;
    // Folded names of the tables so far; kept for the whole import, unlike the members that Table
    // replaces.
    std::set<std::string> m_tableNames;
    Statement m_insert;
};

// What identifies one version of a file: the same name, inode, size and
// change times.
struct FileVersion {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};

    bool operator==(const FileVersion& o) const noexcept {
        return path == o.path && device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

std::optional<FileVersion> VersionOf(const std::string& path) noexcept {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileVersion{path, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

// The streams the reader made, one per file version, for the process: a
// command that opens the same Jet file many times (one open per query)
// starts one reader for it. A stream is kept only when the file did not
// change while it was read; a few recent files are kept.
class StreamCache {
public:
    std::shared_ptr<const std::string> Find(const FileVersion& version) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& entry : m_entries)
            if (entry.first == version) return entry.second;
        return nullptr;
    }
    void Keep(const FileVersion& version, std::shared_ptr<const std::string> stream) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_entries.begin(); it != m_entries.end();)
            it = it->first.path == version.path ? m_entries.erase(it) : it + 1;
        m_entries.emplace_front(version, std::move(stream));
        if (m_entries.size() > kKept) m_entries.pop_back();
    }

private:
    static constexpr std::size_t kKept = 4;
    std::mutex m_mutex;
    std::deque<std::pair<FileVersion, std::shared_ptr<const std::string>>> m_entries;
};

StreamCache& Streams() {
    static StreamCache cache;
    return cache;
}

}  // namespace

bool IsJetFile(const std::string& path) noexcept {
    return HasJetSignature(path);
}

std::unique_ptr<Connection> ImportJetStream(std::string_view stream, const std::string& name, bool readOnly) {
    try {
        // Locale and version are provisional, as the stream is not parsed yet; Builder::File sets
        // the file's own.
        return Connection::CreateInMemory(name, kLocaleGeneral, kVersion30, readOnly, [stream](Connection& db) {
            Builder builder(db);
            ParseStream(stream, builder);
        });
    } catch (const CDaoException& e) {
        // Name the file in the message, as an open does.
        ThrowJetError(e.m_pErrorInfo->m_lErrorCode, name);
    }
}

std::unique_ptr<Connection> ImportJetFile(const std::string& path, bool readOnly) {
    const JetHeader header = ReadJetHeader(path);
    const auto before = VersionOf(path);
    std::shared_ptr<const std::string> stream = before ? Streams().Find(*before) : nullptr;
    if (!stream) {
        stream = std::make_shared<const std::string>(ReadInChild(path, header, ChildLimits::FromEnvironment()));
        if (const auto after = VersionOf(path); before && after && *before == *after) Streams().Keep(*before, stream);
    }
    return ImportJetStream(*stream, path, readOnly);
}

}  // namespace dao::jetfile
