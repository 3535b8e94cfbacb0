#include "jet/JetWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <ctime>
#include <limits>

#include "CodePage.h"
#include "ColumnTypes.h"
#include "Connection.h"
#include "ErrorMap.h"
#include "FileOps.h"
#include "Statement.h"
#include "VarnelDao/CDaoException.h"
#include "VarnelDao/DaoConstants.h"
#include "VarnelDao/JetError.h"
#include "jet/Jet3Pages.h"
#include "jet/Jet3System.h"
#include "jet/Jet3Table.h"

namespace dao::jetfile {
namespace {

// Jet dates count days from 1899-12-30, which is this many days before the
// Unix epoch.
constexpr double kUnixEpochAsJetDate = 25569.0;
constexpr double kSecondsPerDay = 86400.0;
// Pages before the definitions: the database page and the free-page map.
constexpr std::uint32_t kFirstDefinitionPage = jet3::kFirstSystemPage;

// `utf8` in code page 1252; 3251 when a character has no byte there.
std::string ToCp1252(std::string_view utf8) {
    std::string out = codepage::Utf8ToCp1252(utf8);
    // The table back is lossless: any character that became '?' shows.
    if (codepage::Cp1252ToUtf8(out) != utf8) ThrowJetError(jet::kNotSupported);
    return out;
}

// Jet's rules for the name of a table or field: at most this many
// characters, no leading space, no control character, none of ". ! ` [ ]".
constexpr std::size_t kMaxJetName = 64;

// Why `name` (in code page 1252, a character a byte) breaks Jet's rules;
// empty when it keeps them.
std::string JetNameFault(std::string_view name) {
    if (name.empty()) return "it is empty";
    if (name.size() > kMaxJetName)
        return "it has " + std::to_string(name.size()) + " characters, more than " + std::to_string(kMaxJetName);
    if (name.front() == ' ') return "it begins with a space";
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "it holds a control character";
        if (std::string_view(".!`[]").find(c) != std::string_view::npos) return std::string("it holds \"") + c + "\"";
    }
    return {};
}

// `utf8` as a Jet name in code page 1252; 3251 naming the name and the rule
// it breaks.
std::string JetName(std::string_view utf8, const char* what) {
    std::string name = ToCp1252(utf8);
    if (const std::string fault = JetNameFault(name); !fault.empty())
        throw CDaoException(jet::kNotSupported, std::string(JetErrorMessage(jet::kNotSupported)) + " The " + what +
                                                    " name '" + std::string(utf8) + "' is not a Jet name: " + fault +
                                                    ".");
    return name;
}

jet3::Column OurColumn(const sql::ColumnInfo& c) {
    jet3::Column out{JetName(c.name, "field"), 0, 0};
    switch (c.jetType) {
        case kTypeBoolean:
            out.type = kTypeBoolean;
            out.size = kSizeBoolean;
            break;
        case kTypeInteger:
            out.type = kTypeInteger;
            out.size = kSizeInteger;
            break;
        case kTypeLong:
            out.type = kTypeLong;
            out.size = kSizeLong;
            break;
        case kTypeText:
            if (c.size < 1 || c.size > kMaxTextSize) ThrowJetError(jet::kNotSupported);
            out.type = kTypeText;
            out.size = static_cast<std::uint16_t>(c.size);
            break;
        default:
            ThrowJetError(jet::kNotSupported);
    }
    return out;
}

// One stored value as the Jet column takes it.
jet3::Value ValueAt(const Statement& st, int i, const jet3::Column& c) {
    jet3::Value v;
    const int type = st.ColumnType(i);
    // Null passes through for every column type, Boolean included, so a Null Boolean is not
    // refused at this point.
    if (type == SQLITE_NULL) return v;
    v.null = false;
    if (c.type == kTypeText) {
        if (type != SQLITE_TEXT) ThrowJetError(jet::kTypeMismatch);
        v.bytes = ToCp1252(st.ColumnText(i));
        // The size is compared after conversion, when each character takes one byte: an é is two
        // bytes in UTF-8 but counts as one here.
        if (v.bytes.size() > c.size) ThrowJetError(jet::kFieldTooSmall);
        return v;
    }
    if (type != SQLITE_INTEGER) ThrowJetError(jet::kTypeMismatch);
    v.integer = st.ColumnInteger(i);
    // SQLite integers have 64 bits, so the value must be shown to fit its column: a Boolean takes
    // just 0 or 1 (-1 is refused), and an Integer takes 32767 but not 32768.
    const bool fits = c.type == kTypeBoolean   ? (v.integer == 0 || v.integer == 1)
                      : c.type == kTypeInteger ? (v.integer >= std::numeric_limits<std::int16_t>::min() &&
                                                  v.integer <= std::numeric_limits<std::int16_t>::max())
                                               : (v.integer >= std::numeric_limits<std::int32_t>::min() &&
                                                  v.integer <= std::numeric_limits<std::int32_t>::max());
    if (!fits) ThrowJetError(jet::kTypeMismatch);
    return v;
}

// A table in both forms: info has the names used to query the source, table has the converted
// definition that goes into the file. Their columns are in the same order, and ValueAt's callers
// rely on that.
struct Source {
    sql::TableInfo info;
    jet3::Table table;
};

std::vector<Source> UserTables(Connection& db) {
    std::vector<std::string> names;
    {
        Statement st(db.handle(), "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY rowid");
        while (st.Step()) names.emplace_back(st.ColumnText(0));
    }
    std::vector<Source> out;
    for (const std::string& name : names) {
        if (Connection::IsReservedName(name)) continue;
        const sql::TableInfo* info = db.FindTable(ToCp1252(name));
        if (info == nullptr) ThrowJetError(jet::kTableNotFound, name);
        Source s{*info, {JetName(info->name, "table"), {}, false}};
        for (const sql::ColumnInfo& c : info->columns) s.table.columns.push_back(OurColumn(c));
        out.push_back(std::move(s));
    }
    return out;
}

// The table's rows, encoded into data pages.
std::vector<std::string> UserDataPages(Connection& db, const Source& s, std::uint32_t definitionPage,
                                       std::uint32_t& rowCount) {
    // The columns are named one by one in the order of s.info.columns, so result column i belongs
    // to s.table.columns[i]. When there is no row key, no order is requested.
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < s.info.columns.size(); ++i) {
        sql += (i > 0 ? ", " : "") + schema::QuoteName(s.info.columns[i].name);
    }
    sql += " FROM " + schema::QuoteName(s.info.name);
    const std::string key = schema::RowKeyName(s.info);
    if (!key.empty()) sql += " ORDER BY " + key;
    Statement st(db.handle(), sql);
    const jet3::RowEncoder encoder(s.table);
    jet3::DataPages pages(definitionPage);
    jet3::Row row(s.table.columns.size());
    rowCount = 0;
    while (st.Step()) {
        // The same row object is reused, which works because every slot is assigned again for each
        // record.
        for (std::size_t i = 0; i < row.size(); ++i) row[i] = ValueAt(st, static_cast<int>(i), s.table.columns[i]);
        pages.Add(encoder.Encode(row));
        // Stops before the 32-bit count can wrap; the largest count accepted is 4294967294.
        if (++rowCount == std::numeric_limits<std::uint32_t>::max()) ThrowJetError(jet::kRecordTooLarge);
    }
    return pages.Finish();
}

void WriteAll(const std::string& path, const std::vector<std::string>& pages) {
    // A file of our own being written (no connection opens it): opened as
    // the regular file that was checked.
    const files::ProbedEntry entry = files::ProbeEntry(path, false);
    if (!entry.IsRegular()) ThrowJetError(jet::kInvalidPath, path);
    const int fd = entry.Open(O_WRONLY | O_TRUNC);
    if (fd < 0) ThrowErrno(errno, path);
    for (const std::string& page : pages) {
        std::size_t done = 0;
        while (done < page.size()) {
            const ssize_t n = ::write(fd, page.data() + done, page.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                const int error = n < 0 ? errno : ENOSPC;
                ::close(fd);
                ThrowErrno(error, path);
            }
            done += static_cast<std::size_t>(n);
        }
    }
    if (::close(fd) != 0) ThrowErrno(errno, path);
    files::SyncFile(path);
}

}  // namespace

// The file, page by page: 0 the database page, 1 the free-page map, then the
// definitions (system tables first, MSysObjects on page 2), the pages that
// hold the usage maps (two rows per table), each table's data pages in
// turn, and last the bitmap pages of maps too wide for their row.
void WriteJet3File(Connection& source, const std::string& path) {
    Connection::ReadScope read(source);
    std::vector<Source> user = UserTables(source);
    std::vector<jet3::Table> tables = jet3::SystemTables();
    const std::size_t systemCount = tables.size();
    for (const Source& s : user) tables.push_back(s.table);

    const auto definitionPage = [](std::size_t t) { return static_cast<std::uint32_t>(kFirstDefinitionPage + t); };
    const std::uint32_t holderStart = definitionPage(tables.size());
    const std::size_t mapRows = 2 * tables.size();
    const auto holders = static_cast<std::uint32_t>((mapRows + jet3::kMapRowsPerPage - 1) / jet3::kMapRowsPerPage);
    const auto mapRef = [&](std::size_t row) {
        return jet3::RowRef{holderStart + static_cast<std::uint32_t>(row / jet3::kMapRowsPerPage),
                            static_cast<std::uint8_t>(row % jet3::kMapRowsPerPage)};
    };

    std::vector<std::string> pages(holderStart + holders);
    std::vector<std::vector<std::uint32_t>> owned(tables.size());
    std::vector<std::uint32_t> rowCounts(tables.size(), 0);
    const auto place = [&](std::size_t t, std::vector<std::string> data) {
        for (std::string& page : data) {
            owned[t].push_back(static_cast<std::uint32_t>(pages.size()));
            pages.push_back(std::move(page));
        }
    };

    // The catalogue first, then the user tables' rows.
    std::vector<jet3::CatalogEntry> entries;
    for (std::size_t i = 0; i < user.size(); ++i)
        entries.push_back({user[i].table.name, definitionPage(systemCount + i)});
    const double now = static_cast<double>(std::time(nullptr)) / kSecondsPerDay + kUnixEpochAsJetDate;
    {
        const jet3::RowEncoder encoder(tables[0]);
        jet3::DataPages catalog(definitionPage(0));
        for (const jet3::Row& row : jet3::CatalogRows(entries, now)) {
            catalog.Add(encoder.Encode(row));
            ++rowCounts[0];
        }
        place(0, catalog.Finish());
    }
    for (std::size_t i = 0; i < user.size(); ++i) {
        const std::size_t t = systemCount + i;
        place(t, UserDataPages(source, user[i], definitionPage(t), rowCounts[t]));
    }

    // Usage maps: the pages each table owns, and those with room (its last).
    std::vector<std::string> mapRowBytes;
    std::vector<std::string> bitmaps;
    auto next = static_cast<std::uint32_t>(pages.size());
    for (std::size_t t = 0; t < tables.size(); ++t) {
        mapRowBytes.push_back(jet3::UsageMapRow(owned[t], next, bitmaps));
        std::vector<std::uint32_t> room;
        if (!owned[t].empty()) room.push_back(owned[t].back());
        mapRowBytes.push_back(jet3::UsageMapRow(room, next, bitmaps));
        pages[definitionPage(t)] = jet3::DefinitionPage(tables[t], rowCounts[t], mapRef(2 * t), mapRef(2 * t + 1));
    }
    for (std::uint32_t h = 0; h < holders; ++h) {
        const std::size_t first = h * jet3::kMapRowsPerPage;
        const std::size_t last = std::min(mapRows, first + jet3::kMapRowsPerPage);
        const auto begin = mapRowBytes.begin();
        pages[holderStart + h] = jet3::MapHolderPage(
            {begin + static_cast<std::ptrdiff_t>(first), begin + static_cast<std::ptrdiff_t>(last)});
    }
    for (std::string& b : bitmaps) pages.push_back(std::move(b));
    pages[0] = jet3::DatabasePage();
    pages[1] = jet3::FreePagesPage(static_cast<std::uint32_t>(pages.size()));
    WriteAll(path, pages);
}

}  // namespace dao::jetfile
