/*
 * Turns table descriptions into SQLite statements and declared column types back into Jet types.
 * CreateTableSql writes the type words that ParseDeclaredType recognizes, so a change to a word on
 * one side needs the same change on the other. The functions only build or examine text and keep
 * no state; running the statements is left to the caller.
 */
#include "ColumnTypes.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>

#include "VarnelDao/DaoConstants.h"

namespace dao::schema {
namespace {

// Dropping blanks as well as case lets one comparison cover every spacing: "text ( 50 )" becomes
// "TEXT(50)".
std::string Upper(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c != ' ' && c != '\t') out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// A column of another Jet type, carried as text: "TEXT_JET(<code>)" (the
// word holds TEXT, so SQLite gives it text affinity).
constexpr const char* kCarriedAsText = "TEXT_JET(";

// The positive number n of an upper-cased declaration "<prefix>n)"; 0 for
// any other text.
std::int32_t Parenthesized(const std::string& type, std::string_view prefix) {
    // The size test demands at least one character between prefix and closing parenthesis, so
    // "TEXT()" gives 0.
    if (type.size() <= prefix.size() + 1 || type.compare(0, prefix.size(), prefix) != 0 || type.back() != ')') return 0;
    std::int32_t n = 0;
    const char* first = type.data() + prefix.size();
    const char* last = type.data() + type.size() - 1;
    auto [ptr, ec] = std::from_chars(first, last, n);
    // Parsing must end exactly at the parenthesis: "TEXT(10,2)" stops at the comma and gives 0, as
    // does a number too large for 32 bits.
    return ec == std::errc() && ptr == last && n > 0 ? n : 0;
}

}  // namespace

std::string QuoteName(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        // Without the doubling, a quote inside the name would end the identifier and the rest
        // would be read as SQL.
        if (c == '"') out += '"';
    }
    out += '"';
    return out;
}

sql::ColumnInfo ParseDeclaredType(std::string name, std::string_view declared) {
    // Type and size start at 0, which is what a declaration matching no branch returns.
    sql::ColumnInfo column{std::move(name), 0, 0};
    const std::string type = Upper(declared);
    if (type == "BIT") {
        column.jetType = kTypeBoolean;
        column.size = kSizeBoolean;
    } else if (type == "SHORT") {
        column.jetType = kTypeInteger;
        column.size = kSizeInteger;
    } else if (type == "LONG") {
        column.jetType = kTypeLong;
        column.size = kSizeLong;
    } else if (const std::int32_t size = Parenthesized(type, "TEXT("); size > 0) {
        column.jetType = kTypeText;
        column.size = size;
    } else if (const std::int32_t code = Parenthesized(type, kCarriedAsText); code > 0 && code <= INT16_MAX) {
        // The bound on the code keeps this narrowing exact; TEXT_JET(40000) stays type 0.
        column.jetType = static_cast<std::int16_t>(code);
    }
    return column;
}

std::string CreateTableSql(const sql::TableInfo& table) {
    std::string out = "CREATE TABLE " + QuoteName(table.name) + " (";
    bool first = true;
    for (const sql::ColumnInfo& c : table.columns) {
        const std::string q = QuoteName(c.name);
        out += first ? "\n  " : ",\n  ";
        first = false;
        out += q;
        switch (c.jetType) {
            case kTypeBoolean:
                // NULL passes, since SQLite fails a CHECK only when its result is false, and NULL
                // IN (0, 1) is NULL.
                out.append(" BIT CHECK (").append(q).append(" IN (0, 1))");
                break;
            case kTypeInteger:
                // The typeof test is needed besides the range: 1.5 lies within the bounds but is
                // stored as a real, and is refused for that.
                out.append(" SHORT CHECK (typeof(").append(q).append(") IN ('integer', 'null') AND ").append(q);
                out += " BETWEEN -32768 AND 32767)";
                break;
            case kTypeLong:
                out.append(" LONG CHECK (typeof(").append(q).append(") IN ('integer', 'null') AND ").append(q);
                out += " BETWEEN -2147483648 AND 2147483647)";
                break;
            case kTypeText: {
                const std::string size = std::to_string(c.size);
                // SQLite's length() counts characters of a text value, not bytes, so an accented
                // letter uses up one of the n.
                out.append(" TEXT(").append(size).append(") COLLATE NOCASE CHECK (length(").append(q);
                out.append(") <= ").append(size).append(")");
                break;
            }
            // Text affinity has already turned numbers into text when the check runs, so it is
            // blobs that it refuses.
            default:
                // Types met only in Jet files: text that keeps its Jet type code.
                out += std::string(" ") + kCarriedAsText + std::to_string(c.jetType) +
                       ") COLLATE NOCASE CHECK (typeof(" + q + ") IN ('text', 'null'))";
                break;
        }
    }
    out += "\n)";
    return out;
}

std::vector<std::string> CreateIndexSql(const sql::TableInfo& table) {
    std::vector<std::string> statements;
    for (const sql::ColumnInfo& c : table.columns) {
        const bool indexed = std::any_of(std::begin(kIndexedColumns), std::end(kIndexedColumns),
                                         [&c](const char* name) { return strcasecmp(c.name.c_str(), name) == 0; });
        if (!indexed) continue;
        // The dot is inside the quotes, making "Orders.City" one identifier instead of a
        // schema-qualified name.
        statements.push_back("CREATE INDEX IF NOT EXISTS " + QuoteName(table.name + "." + c.name) + " ON " +
                             QuoteName(table.name) + " (" + QuoteName(c.name) + ")");
    }
    return statements;
}

bool IsValidName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameLength || name.front() == ' ') return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // Compared as a signed char, bytes from 0x80 up would be negative and count as control
        // characters.
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || c == '.' || c == '!' || c == '`' || c == '[' || c == ']';
    });
}

std::string RowKeyName(const sql::TableInfo& table) {
    for (const char* key : {"rowid", "_rowid_", "oid"}) {
        // A column with one of these names hides the row key under it. SQLite ignores case in
        // names, so a column "RowID" moves the choice on to _rowid_.
        const bool taken = std::any_of(table.columns.begin(), table.columns.end(), [key](const sql::ColumnInfo& c) {
            return strcasecmp(c.name.c_str(), key) == 0;
        });
        if (!taken) return key;
    }
    return {};
}

}  // namespace dao::schema
