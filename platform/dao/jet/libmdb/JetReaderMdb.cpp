// The Jet reader over libmdb (mdbtools), run only in the child process.
//
// libmdb is used for what it does soundly: opening the file, reading a
// table's definition and columns, walking its rows (mdb_fetch_row), cutting
// a row into fields (mdb_crack_row) and following long values. What it does
// not check is checked here first: the table list comes from the system
// table's rows (its catalogue reader parses table properties and can loop
// forever on damaged ones), every column type must be one of Jet 3.0 / 4.0
// (it crashes on others), and a table's page map must be usable before its
// rows are fetched (it crashes on an empty one).
#include <glib.h>
#include <mdbtools.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "VarnelDao/DaoConstants.h"
#include "VarnelDao/JetFormat.h"
#include "jet/JetReader.h"
#include "jet/JetStream.h"

namespace dao::jetfile {
namespace {

namespace fmt = jetformat;

constexpr std::size_t kFlushBytes = std::size_t{256} * 1024;
// A long value arrives in pieces of at most a page (an inline one is part of
// a row, so shorter still).
constexpr std::size_t kLongValueChunk = std::size_t{2} * MDB_PGSIZE;

struct Failure {
    int code;
};

[[noreturn]] void Fail(int code) {
    throw Failure{code};
}

struct HandleCloser {
    void operator()(MdbHandle* mdb) const noexcept { mdb_close(mdb); }
};
struct TableFreer {
    void operator()(MdbTableDef* table) const noexcept { mdb_free_tabledef(table); }
};
using Handle = std::unique_ptr<MdbHandle, HandleCloser>;
using Table = std::unique_ptr<MdbTableDef, TableFreer>;

// The stream, written to the pipe in pieces.
class PipeOut {
public:
    explicit PipeOut(int fd) noexcept : m_fd(fd) {}
    StreamWriter& writer() noexcept { return m_writer; }
    void FlushIfFull() {
        if (m_writer.bytes().size() >= kFlushBytes) Flush();
    }
    void Flush() {
        const std::string& bytes = m_writer.bytes();
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) Fail(exitcode::kWriteFailed);
            done += static_cast<std::size_t>(n);
        }
        m_writer.bytes().clear();
    }

private:
    int m_fd;
    StreamWriter m_writer;
};

bool KnownType(int type) noexcept {
    switch (type) {
        case kTypeBoolean:
        case kTypeByte:
        case kTypeInteger:
        case kTypeLong:
        case kTypeCurrency:
        case kTypeSingle:
        case kTypeDouble:
        case kTypeDateTime:
        case kTypeBinary:
        case kTypeText:
        case kTypeOle:
        case kTypeMemo:
        case kTypeGuid:
        case kTypeNumeric:
            return true;
        default:
            return false;
    }
}

MdbColumn* ColumnAt(MdbTableDef* table, unsigned i) noexcept {
    return static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
}

std::uint32_t Le32(const unsigned char* bytes) noexcept {
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// A page map (of the pages a table owns, or of those with free space) must
// be of a known kind, and every page it names must lie within the file: a
// table whose pages are cut off is not whole.
void CheckPageMap(MdbHandle* mdb, unsigned char* map, std::size_t size, std::uint64_t pageCount) {
    if (map == nullptr || size < fmt::kMinPageMapBytes ||
        (map[0] != fmt::kPageMapInline && map[0] != fmt::kPageMapPages)) {
        Fail(exitcode::kBadPageMap);
    }
    if (map[0] == fmt::kPageMapPages) {
        // The pages that hold the bitmaps themselves.
        for (std::size_t at = 1; at + 4 <= size; at += 4) {
            if (Le32(map + at) >= pageCount) Fail(exitcode::kBadPageMap);
        }
    }
    const auto length = static_cast<unsigned>(size);
    for (gint32 page = mdb_map_find_next(mdb, map, length, 0); page > 0;
         page = mdb_map_find_next(mdb, map, length, static_cast<guint32>(page))) {
        if (static_cast<std::uint64_t>(page) >= pageCount) Fail(exitcode::kBadPageMap);
    }
}

// Every page the table's map names must be a data page of that table. libmdb
// only warns about another page and skips it, so a damaged page would drop
// its rows without a word.
void CheckOwnedPages(MdbTableDef* table) {
    MdbHandle* mdb = table->entry->mdb;
    const auto length = static_cast<unsigned>(table->map_sz);
    for (gint32 page = mdb_map_find_next(mdb, table->usage_map, length, 0); page > 0;
         page = mdb_map_find_next(mdb, table->usage_map, length, static_cast<guint32>(page))) {
        if (mdb_read_pg(mdb, static_cast<unsigned long>(page)) == 0 || mdb->pg_buf[0] != MDB_PAGE_DATA ||
            Le32(mdb->pg_buf + fmt::kDataPageTableOffset) != table->entry->table_pg) {
            Fail(exitcode::kBadPageMap);
        }
    }
}

// A table's definition and columns, with what libmdb leaves unchecked
// checked: the column count and types (a system table may also hold Jet
// 4.0's system-only type), and the page maps.
Table ReadTable(MdbCatalogEntry& entry, int failure, std::uint64_t pageCount, bool system = false) {
    Table table(mdb_read_table(&entry));
    if (!table || table->num_cols == 0 || table->num_cols > fmt::kMaxColumns) Fail(failure);
    if (mdb_read_columns(table.get()) == nullptr || table->columns->len != table->num_cols) Fail(failure);
    for (unsigned i = 0; i < table->num_cols; ++i) {
        const int type = ColumnAt(table.get(), i)->col_type;
        if (!KnownType(type) && !(system && type == fmt::kTypeSystemBinary)) Fail(exitcode::kUnknownType);
    }
    CheckPageMap(entry.mdb, table->usage_map, table->map_sz, pageCount);
    CheckPageMap(entry.mdb, table->free_usage_map, table->freemap_sz, pageCount);
    CheckOwnedPages(table.get());
    return table;
}

// The fields of the row mdb_fetch_row has just read, each checked to lie
// within the row.
void CrackCurrentRow(MdbTableDef* table, std::vector<MdbField>& fields) {
    MdbHandle* mdb = table->entry->mdb;
    int start = 0;
    std::size_t length = 0;
    if (table->cur_row == 0 || mdb_find_row(mdb, static_cast<int>(table->cur_row) - 1, &start, &length) != 0) {
        Fail(exitcode::kBadRow);
    }
    start &= fmt::kRowOffsetMask;
    fields.assign(table->num_cols, MdbField{});
    if (mdb_crack_row(table, start, length, fields.data()) < 0) Fail(exitcode::kBadRow);
    const auto* rowBegin = mdb->pg_buf + start;
    const auto* rowEnd = rowBegin + length;
    for (const MdbField& f : fields) {
        if (f.is_null || f.siz == 0) continue;
        const auto* value = static_cast<const unsigned char*>(f.value);
        if (f.siz < 0 || value < rowBegin || value > rowEnd ||
            static_cast<std::size_t>(f.siz) > static_cast<std::size_t>(rowEnd - value)) {
            Fail(exitcode::kBadRow);
        }
    }
}

std::string_view Bytes(const MdbField& field) noexcept {
    return {static_cast<const char*>(field.value), static_cast<std::size_t>(field.siz)};
}

// The whole of a Memo or OLE value, from its in-row header.
std::string ReadLongValue(MdbHandle* mdb, MdbColumn* column, const MdbField& field) {
    if (static_cast<std::size_t>(field.siz) < fmt::kLongValueHeader) Fail(exitcode::kBadRow);
    unsigned char header[fmt::kLongValueHeader];
    std::memcpy(header, field.value, sizeof header);
    const std::size_t declared = static_cast<std::size_t>(mdb_get_int32(header, 0)) & fmt::kLongValueLengthMask;

    std::vector<char> chunk(kLongValueChunk);
    struct Binding {
        MdbColumn* column;
        ~Binding() { column->bind_ptr = nullptr; }  // later fetches must not fill it
    } binding{column};
    column->bind_ptr = chunk.data();
    column->cur_value_start = field.start;
    column->cur_value_len = field.siz;

    std::string value;
    std::size_t n = mdb_ole_read(mdb, column, header, chunk.size());
    while (n > 0) {
        if (n > chunk.size()) Fail(exitcode::kBadRow);
        value.append(chunk.data(), n);
        // A chain of pages that runs past the declared length is damaged
        // (possibly a loop).
        if (value.size() > declared) Fail(exitcode::kBadRow);
        n = mdb_ole_read_next(mdb, column, header);
    }
    if (value.size() != declared) Fail(exitcode::kBadRow);
    return value;
}

// Writes the current row to `out`; with none, only reads it whole.
void WriteRow(MdbTableDef* table, const std::vector<MdbField>& fields, StreamWriter* out) {
    MdbHandle* mdb = table->entry->mdb;
    if (out != nullptr) out->BeginRow();
    for (unsigned i = 0; i < table->num_cols; ++i) {
        MdbColumn* column = ColumnAt(table, i);
        const MdbField& f = fields[i];
        const bool longValue =
            (column->col_type == kTypeMemo || column->col_type == kTypeOle) && !f.is_null && f.siz > 0;
        if (out == nullptr) {
            if (longValue) ReadLongValue(mdb, column, f);
        } else if (column->col_type == kTypeBoolean) {
            // The value is the null bit: set means True.
            out->Value(f.is_null ? std::string_view("\0", 1) : std::string_view("\1", 1));
        } else if (f.is_null) {
            out->Null();
        } else if (longValue) {
            out->Value(ReadLongValue(mdb, column, f));
        } else {
            out->Value(Bytes(f));
        }
    }
}

// The rows read must be as many as the table's definition counts: fewer
// means rows were lost on the way.
void CheckRowCount(const MdbTableDef* table, std::uint64_t read) {
    if (read != table->num_rows) Fail(exitcode::kBadRow);
}

void ReadRows(MdbTableDef* table, PipeOut* out) {
    std::vector<MdbField> fields;
    std::uint64_t read = 0;
    mdb_rewind_table(table);
    while (mdb_fetch_row(table)) {
        CrackCurrentRow(table, fields);
        WriteRow(table, fields, out != nullptr ? &out->writer() : nullptr);
        if (out != nullptr) out->FlushIfFull();
        ++read;
    }
    CheckRowCount(table, read);
}

void WriteTable(MdbCatalogEntry& entry, std::string_view rawName, std::uint64_t pageCount, PipeOut& out) {
    const Table table = ReadTable(entry, exitcode::kBadTable, pageCount);
    StreamWriter& w = out.writer();
    w.Table(rawName, static_cast<std::uint16_t>(table->num_cols));
    for (unsigned i = 0; i < table->num_cols; ++i) {
        const MdbColumn* c = ColumnAt(table.get(), i);
        if (c->col_size < 0 || c->col_size > UINT16_MAX || c->col_prec < 0 || c->col_prec > UINT8_MAX ||
            c->col_scale < 0 || c->col_scale > UINT8_MAX) {
            Fail(exitcode::kBadTable);
        }
        StreamColumn column;
        column.jetType = static_cast<std::int16_t>(c->col_type);
        column.size = static_cast<std::uint16_t>(c->col_size);
        // libmdb's names of these two are swapped: col_scale holds the
        // precision (the byte before the scale in the column's entry).
        column.precision = static_cast<std::uint8_t>(c->col_scale);
        column.scale = static_cast<std::uint8_t>(c->col_prec);
        column.name.assign(c->name, strnlen(c->name, sizeof c->name));
        w.Column(column);
    }
    ReadRows(table.get(), &out);
}

struct CatalogTable {
    std::string rawName;
    std::uint32_t page;
    bool system;  // read to see that it is whole, and not handed over
};

// The position of the system table's column of that name and type; -1 when
// it has none and may lack it.
int ColumnNamed(MdbTableDef* table, const char* name, int type, bool required = true) {
    for (unsigned i = 0; i < table->num_cols; ++i) {
        const MdbColumn* c = ColumnAt(table, i);
        if (g_ascii_strcasecmp(c->name, name) == 0) {
            if (c->col_type != type) Fail(exitcode::kBadSystemTable);
            return static_cast<int>(i);
        }
    }
    if (required) Fail(exitcode::kBadSystemTable);
    return -1;
}

// A table's properties record must be whole: every page of it there, and
// its blocks within it. Jet reads it with the table; a file in which it is
// damaged is damaged (and libmdb's own reader of it loops or over-reads).
void CheckProperties(MdbTableDef* system, const std::vector<MdbField>& fields, int column) {
    if (column < 0 || fields[column].is_null || fields[column].siz == 0) return;
    MdbHandle* mdb = system->entry->mdb;
    const std::string value = ReadLongValue(mdb, ColumnAt(system, static_cast<unsigned>(column)), fields[column]);
    const auto& mark = IS_JET3(mdb) ? fmt::kPropertiesMarkJet3 : fmt::kPropertiesMarkJet4;
    if (value.size() < mark.size() || value.compare(0, mark.size(), mark.data(), mark.size()) != 0) {
        Fail(exitcode::kBadSystemTable);
    }
    for (std::size_t at = mark.size(); at < value.size();) {
        if (value.size() - at < fmt::kPropertyBlockHeader) Fail(exitcode::kBadSystemTable);
        std::size_t length = 0;
        for (std::size_t i = 0; i < 4; ++i)
            length |= static_cast<std::size_t>(static_cast<unsigned char>(value[at + i])) << (8 * i);
        if (length < fmt::kPropertyBlockHeader || length > value.size() - at) Fail(exitcode::kBadSystemTable);
        at += length;
    }
}

// A fixed-size integer field; `ifNull` when it is Null.
std::int64_t FixedValue(const MdbField& field, std::size_t size, std::int64_t ifNull) {
    if (field.is_null) return ifNull;
    if (static_cast<std::size_t>(field.siz) != size) Fail(exitcode::kBadSystemTable);
    return size == fmt::kSizeInteger
               ? static_cast<std::int16_t>(mdb_get_int16(field.value, 0))
               : static_cast<std::int64_t>(static_cast<std::uint32_t>(mdb_get_int32(field.value, 0)));
}

// The tables, from the rows of the system table of objects; every object's
// properties are checked to be whole on the way.
std::vector<CatalogTable> ReadCatalog(MdbHandle* mdb, std::uint64_t pageCount) {
    MdbCatalogEntry system{};
    system.mdb = mdb;
    system.object_type = MDB_TABLE;
    system.table_pg = fmt::kSystemTablePage;
    std::snprintf(system.object_name, sizeof system.object_name, "%s", fmt::kSystemTableName);
    const Table table = ReadTable(system, exitcode::kBadSystemTable, pageCount);
    const int id = ColumnNamed(table.get(), fmt::kSystemColumnId, kTypeLong);
    const int name = ColumnNamed(table.get(), fmt::kSystemColumnName, kTypeText);
    const int type = ColumnNamed(table.get(), fmt::kSystemColumnType, kTypeInteger);
    const int flags = ColumnNamed(table.get(), fmt::kSystemColumnFlags, kTypeLong);
    const int properties = ColumnNamed(table.get(), fmt::kSystemColumnProperties, kTypeOle, false);

    std::vector<CatalogTable> tables;
    std::vector<MdbField> fields;
    std::uint64_t read = 0;
    mdb_rewind_table(table.get());
    while (mdb_fetch_row(table.get())) {
        ++read;
        CrackCurrentRow(table.get(), fields);
        CheckProperties(table.get(), fields, properties);
        if (FixedValue(fields[type], fmt::kSizeInteger, 0) != fmt::kObjectTypeTable) continue;
        const std::int64_t flagBits = FixedValue(fields[flags], fmt::kSizeLong, 0);
        const std::int64_t objectId = FixedValue(fields[id], fmt::kSizeLong, -1);
        if (objectId < 0 || fields[name].is_null || fields[name].siz == 0) Fail(exitcode::kBadSystemTable);
        const auto page = static_cast<std::uint32_t>(objectId) & fmt::kIdPageMask;
        // The system table itself is read already.
        if (page == fmt::kSystemTablePage) continue;
        tables.push_back(CatalogTable{std::string(Bytes(fields[name])), page,
                                      (static_cast<std::uint32_t>(flagBits) & fmt::kSystemFlags) != 0});
    }
    CheckRowCount(table.get(), read);
    return tables;
}

}  // namespace

int ReadJetFile(const char* path, const JetHeader& header, int fd) noexcept {
    try {
        const Handle mdb(mdb_open(path, MDB_NOFLAGS));
        if (!mdb || mdb->f->jet_version != header.version ||
            static_cast<std::size_t>(mdb->fmt->pg_size) != header.pageSize) {
            return exitcode::kCannotOpen;
        }
        PipeOut out(fd);
        out.writer().File(StreamFile{header.version, header.codePage, header.sortOrder});
        const std::vector<CatalogTable> tables = ReadCatalog(mdb.get(), header.pageCount);
        for (const CatalogTable& t : tables) {
            // The entry outlives the table read from it.
            MdbCatalogEntry entry{};
            entry.mdb = mdb.get();
            entry.object_type = MDB_TABLE;
            entry.table_pg = t.page;
            std::snprintf(entry.object_name, sizeof entry.object_name, "table@%u", static_cast<unsigned>(t.page));
            if (t.system) {
                const Table table = ReadTable(entry, exitcode::kBadSystemTable, header.pageCount, true);
                ReadRows(table.get(), nullptr);
            } else {
                WriteTable(entry, t.rawName, header.pageCount, out);
            }
        }
        out.writer().End();
        out.Flush();
        return exitcode::kDone;
    } catch (const Failure& failure) {
        return failure.code;
    } catch (...) {
        return exitcode::kFailed;
    }
}

}  // namespace dao::jetfile
