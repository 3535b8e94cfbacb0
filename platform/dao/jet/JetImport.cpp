#include "jet/JetImport.h"

#include <cctype>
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
            if (chars < 1 || chars > static_cast<std::int32_t>(fmt::kMaxTextChars)) Malformed();
            return {c.name, kTypeText, chars};
        }
        default:
            return {c.name, c.jetType, 0};
    }
}

// Builds the tables and rows of the stream into a new database.
class Builder final : public StreamSink {
public:
    explicit Builder(Connection& db) noexcept : m_db(db) {}

    void File(const StreamFile& file) override {
        m_version = file.version;
        // Jet reads a code page of 0 as the western one.
        const std::uint16_t codePage = file.codePage != fmt::kCodePageUnset ? file.codePage : fmt::kCodePageWestern;
        m_text = std::make_unique<TextDecoder>(file.version, codePage);
        const std::uint16_t sortOrder = file.sortOrder != 0 ? file.sortOrder : fmt::kSortOrderGeneral;
        m_db.SetProperties(LocaleOf(sortOrder, codePage), file.version == fmt::kVersionJet4 ? kVersion40 : kVersion30);
    }

    void Table(const StreamTable& table) override {
        m_table = table;
        sql::TableInfo ours;
        ours.name = m_text->ToUtf8(table.rawName);
        CheckName(ours.name);
        if (Connection::IsReservedName(ours.name)) ThrowJetError(jet::kInvalidName, ours.name);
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

        std::string sql = "INSERT INTO " + schema::QuoteName(ours.name) + " VALUES (";
        for (std::size_t i = 1; i <= ours.columns.size(); ++i) sql += (i > 1 ? ", ?" : "?") + std::to_string(i);
        sql += ")";
        m_insert = Statement(m_db.handle(), sql);
    }

    void Row(const StreamRow& row) override {
        for (std::size_t i = 0; i < row.size(); ++i) {
            const int parameter = static_cast<int>(i) + 1;
            if (!row[i]) {
                m_insert.BindNull(parameter);
                continue;
            }
            const Value value = DecodeValue(m_table.columns[i], *row[i], *m_text);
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
    std::vector<sql::ColumnInfo> m_columns;
    std::set<std::string> m_tableNames;
    Statement m_insert;
};

}  // namespace

bool IsJetFile(const std::string& path) noexcept {
    return HasJetSignature(path);
}

std::unique_ptr<Connection> ImportJetStream(std::string_view stream, const std::string& name, bool readOnly) {
    try {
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
    const std::string stream = ReadInChild(path, header, ChildLimits::FromEnvironment());
    return ImportJetStream(stream, path, readOnly);
}

}  // namespace dao::jetfile
