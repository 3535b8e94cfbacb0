/*
 * Reads, exports, imports and inspects a share database file directly through the DAO classes,
 * guided by the table descriptors. Work on a file runs inside WithDatabase, which opens it and
 * translates engine errors; only the inspection opens it by itself, because it collects findings.
 * Columns are addressed by position, so tables are compared with their descriptors before rows are
 * read or written. An import has two stages: the JSON document is first turned into checked engine
 * values without touching a file, then the tables are written inside one savepoint. A dry run
 * takes the same path and yields the same counts, but leaves out the writes.
 */
#include "Engine.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <set>

#include <VarnelDao/CDaoDatabase.h>
#include <VarnelDao/CDaoException.h>
#include <VarnelDao/CDaoRecordset.h>
#include <VarnelDao/DaoConstants.h>

#include "Connection.h"
#include "Messages.h"

namespace netdb {
namespace {

// Compares without regard to letter case. The casts are needed because std::tolower is undefined
// for negative values, which a signed char gives for bytes above 127.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Why the file's table does not match the descriptor; empty when it does.
std::string Mismatch(dao::Connection& connection, const TableDesc& table) {
    // Compares presence, then the number of columns, then their names by position; column types
    // are not looked at. Position matters because rows are read and written by column index, so
    // the same names in another order count as a mismatch.
    const auto* info = connection.FindTable(table.name);
    if (!info) return "no table \"" + std::string(table.name) + "\"";
    // The columns beyond the descriptor's count are named as the extra ones: with 5 fields and 7
    // columns, the sixth and seventh.
    if (info->columns.size() > table.fields.size()) {
        std::string extra;
        for (std::size_t i = table.fields.size(); i < info->columns.size(); ++i)
            extra += (extra.empty() ? "\"" : ", \"") + info->columns[i].name + "\"";
        return "table \"" + std::string(table.name) + "\" has " +
               (info->columns.size() - table.fields.size() == 1 ? "an extra column " : "extra columns ") + extra;
    }
    if (info->columns.size() != table.fields.size())
        return "table \"" + std::string(table.name) + "\" has " + std::to_string(info->columns.size()) +
               " columns, not " + std::to_string(table.fields.size());
    for (std::size_t i = 0; i < table.fields.size(); ++i)
        if (!SameName(info->columns[i].name, table.fields[i].name))
            return "table \"" + std::string(table.name) + "\": column " + std::to_string(i + 1) + " is \"" +
                   info->columns[i].name + "\", not \"" + table.fields[i].name + "\"";
    return {};
}

// The brackets let a table name hold a space, as "ID Master" does. The star returns columns in
// table order, which Mismatch has compared with the field order.
std::string SelectAll(const TableDesc& table) {
    return std::string("Select * From [") + table.name + "]";
}

// Runs `body` with the file open, turning the engine's errors into one
// message that names the file.
template <typename Body>
auto WithDatabase(const std::string& file, const char* doing, bool readOnly, Body&& body) {
    // Only the engine's exception is translated. An ImportError, ToolError or FileError thrown by
    // `body` passes through unchanged. The database object lives inside the try block, so it is
    // destroyed before the handler runs. The result is returned by value and must not refer to the
    // database.
    try {
        CDaoDatabase db;
        db.Open(file.c_str(), false, readOnly);
        return body(db);
    } catch (const CDaoException& e) {
        const auto status = static_cast<std::uint32_t>(e.m_pErrorInfo->m_lErrorCode);
        throw FileError(file, std::string(doing) + ": " + StatusCause(status), ExitCodeOfStatus(status));
    }
}

// Stops at the first table that does not match, before any row is touched.
void RequireTables(const std::string& file, dao::Connection& connection, const std::vector<const TableDesc*>& tables) {
    for (const TableDesc* table : tables)
        if (const std::string why = Mismatch(connection, *table); !why.empty())
            throw FileError(file, why + ": not a complete share database", kExitNotDatabase);
}

std::vector<const TableDesc*> EveryTable() {
    std::vector<const TableDesc*> out;
    for (const TableDesc& t : AllTables()) out.push_back(&t);
    return out;
}

// The engine's true may be any nonzero value, such as -1, and is always exported as 1. Null stays
// null here, unlike in StoreValue, where it becomes zero bytes.
Json ValueToJson(const FieldDesc& field, const COleVariant& v) {
    if (v.IsNull()) return nullptr;
    switch (field.type) {
        case FieldType::Boolean:
            return v.boolVal != 0 ? 1 : 0;
        case FieldType::Integer:
            return v.iVal;
        case FieldType::Long:
            return v.lVal;
        case FieldType::Text:
            return Cp1252ToUtf8(v.strVal);
    }
    return nullptr;
}

// A number must be a JSON integer equal to 0 or 1, so 2 and 1.0 are both refused. Null has already
// been handled by JsonToValue.
COleVariant BooleanValue(const Json& value, const std::string& where) {
    if (value.is_boolean()) return COleVariant::Boolean(value.get<bool>());
    if (value.is_number_integer() && (value == 0 || value == 1)) return COleVariant::Boolean(value == 1);
    throw ImportError(where + "a Boolean must be 0, 1, true, false or null, not " + value.dump());
}

// Serves both integer widths; the field type picks the limits, and the value is narrowed only
// after the range check.
COleVariant IntegerValue(const FieldDesc& field, const Json& value, const std::string& where) {
    if (!value.is_number_integer()) throw ImportError(where + "expected an integer or null, not " + value.dump());
    const bool wide = field.type == FieldType::Long;
    const std::int64_t lo = wide ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int16_t>::min();
    const std::int64_t hi = wide ? std::numeric_limits<std::int32_t>::max() : std::numeric_limits<std::int16_t>::max();
    // The JSON library keeps large positive integers as unsigned, and reading one above the signed
    // 64-bit maximum as signed would change its value. Unsigned values therefore need only the
    // upper limit. For a 16-bit field 40000 is refused because it exceeds 32767, while -32768
    // passes through the signed branch.
    const bool inRange = value.is_number_unsigned()
                             ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(hi)
                             : value.get<std::int64_t>() >= lo && value.get<std::int64_t>() <= hi;
    if (!inRange)
        throw ImportError(where + value.dump() + " is out of the " + (wide ? "32" : "16") + "-bit range " +
                          std::to_string(lo) + " to " + std::to_string(hi));
    return wide ? COleVariant(value.get<std::int32_t>()) : COleVariant(value.get<std::int16_t>());
}

// The length is checked after conversion, because the limit counts code page 1252 bytes, one per
// character. An é takes two bytes in UTF-8 but one here. With a field width of 33, a text of 32
// characters fits and one of 33 is refused.
COleVariant TextValue(const FieldDesc& field, const Json& value, const std::string& where) {
    if (!value.is_string()) throw ImportError(where + "expected a text or null, not " + value.dump());
    const auto bytes = Utf8ToCp1252(value.get_ref<const std::string&>());
    if (!bytes) throw ImportError(where + "the text holds a character outside code page 1252 (or a NUL)");
    const auto limit = static_cast<std::size_t>(TextCapacity(field));
    if (bytes->size() > limit)
        throw ImportError(where + "a text of " + std::to_string(bytes->size()) + " characters is longer than the " +
                          std::to_string(limit) + " the field holds (its width " + std::to_string(field.size) +
                          " less the terminator)");
    return COleVariant(bytes->data(), bytes->size());
}

// The checked engine value of one JSON value of the field.
COleVariant JsonToValue(const TableDesc& table, const FieldDesc& field, const Json& value, std::size_t row) {
    // Null is accepted for every field type, so it is settled before the type checks.
    if (value.is_null()) return COleVariant::Null();
    // This exception is built only for its text: with an empty reason it gives the table, row and
    // field that the checks put before their own messages.
    const std::string where = ImportError(table.name, row, field.name, "").what();
    switch (field.type) {
        case FieldType::Boolean:
            return BooleanValue(value, where);
        case FieldType::Integer:
        case FieldType::Long:
            return IntegerValue(field, value, where);
        case FieldType::Text:
            return TextValue(field, value, where);
    }
    return COleVariant::Null();
}

// Stores the value into its member of the packed record (zeroed before).
void StoreValue(const FieldDesc& field, const COleVariant& v, std::byte* record) {
    // A null leaves the member as it is, so the caller must supply a zeroed record; the null then
    // reads as 0 or as an empty text.
    if (v.IsNull()) return;
    std::byte* member = record + field.offset;
    switch (field.type) {
        case FieldType::Boolean: {
            // The flag is stored as a 32-bit 0 or 1, whatever nonzero value the engine uses for
            // true. Copying bytes also works for members of a packed record that are not aligned.
            const std::int32_t flag = v.boolVal != 0 ? 1 : 0;
            std::memcpy(member, &flag, sizeof flag);
            break;
        }
        case FieldType::Integer:
            std::memcpy(member, &v.iVal, sizeof v.iVal);
            break;
        case FieldType::Long:
            std::memcpy(member, &v.lVal, sizeof v.lVal);
            break;
        case FieldType::Text:
            // Copies at most the field's capacity, which excludes the terminator, so the zero
            // after the text remains. The bytes stay in code page 1252.
            std::memcpy(member, v.strVal.data(),
                        std::min(v.strVal.size(), static_cast<std::size_t>(TextCapacity(field))));
            break;
    }
}

// The table's row from one JSON object, every value checked.
std::vector<COleVariant> RowFromJson(const TableDesc& table, const Json& object, std::size_t row) {
    if (!object.is_object()) throw ImportError(table.name, "row " + std::to_string(row) + " is not an object");
    // Unknown names are refused before any value is converted, so a misspelt field is reported and
    // not silently dropped.
    for (const auto& item : object.items())
        if (!FindField(table, item.key())) throw ImportError(table.name, row, item.key(), "no such field");
    std::vector<COleVariant> values;
    // Values are collected in descriptor order, whatever the order of keys in the object, because
    // ImportTable writes them by index.
    for (const FieldDesc& field : table.fields) {
        if (object.contains(field.name)) {
            values.push_back(JsonToValue(table, field, object[field.name], row));
            continue;
        }
        // The single row is set, not added to: a field left out would
        // silently lose its value.
        if (table.oneRecord)
            throw ImportError(table.name, row, field.name, "missing (every field of this table must be given)");
        // In the other tables a missing field means the same as an explicit null.
        values.push_back(COleVariant::Null());
    }
    return values;
}

// The name must equal the descriptor's name exactly, even where FindTable accepts a variant of it.
// An empty array for a one-row table is let through here, since whether it is allowed depends on
// the mode and on the rows already stored.
TableRows TableFromJson(const std::string& name, const Json& array) {
    const TableDesc* table = FindTable(name);
    if (!table || name != table->name) throw ImportError(name, "no such table");
    if (!array.is_array()) throw ImportError(name, "expected an array of rows");
    if (table->oneRecord && array.size() > 1)
        throw ImportError(name, "the table holds one row, the file gives " + std::to_string(array.size()));
    TableRows rows{table, {}};
    // Rows are counted from 1 in messages, hence r + 1.
    for (std::size_t r = 0; r < array.size(); ++r) rows.rows.push_back(RowFromJson(*table, array[r], r + 1));
    return rows;
}

[[noreturn]] void RefuseEmptyOneRow(const TableDesc& table) {
    throw ImportError(table.name, "the table must hold exactly one row, and the file gives it none");
}

// The column whose value says which stored rows a row of the table stands
// for: the table's own identifier, else that of the row it belongs to; -1
// for the one-row tables.
int KeyColumn(const TableDesc& table) {
    // A one-row table needs no key, as its row is replaced as a whole.
    if (table.oneRecord) return -1;
    // A kind above kIDKindDrive has no identifier of its own, so the search starts with the CPU's.
    // A table without that column falls back to the drive's identifier. A key taken from an owner
    // need not be unique: rows with the same owner share it, and an upsert replaces them as one
    // group.
    const std::uint16_t own = table.kind <= kIDKindDrive ? table.kind : kIDKindCpu;
    const char* name = HasIdColumn(table, own) ? IdName(own) : IdName(kIDKindDrive);
    for (std::size_t i = 0; i < table.fields.size(); ++i)
        if (std::strcmp(table.fields[i].name, name) == 0) return static_cast<int>(i);
    return -1;
}

// Reads the value as a 32-bit integer, so it is meant for key columns only. A null has no key:
// such a row never matches a stored one and is always added.
std::optional<std::int32_t> KeyOf(const COleVariant& value) {
    if (value.IsNull()) return std::nullopt;
    return value.lVal;
}

// The identifiers of the document's rows of one table.
std::set<std::int32_t> DocumentKeys(const TableRows& t, int column) {
    std::set<std::int32_t> keys;
    // Without a key column the set stays empty, and so no stored row is found to be shared.
    if (column < 0) return keys;
    for (const auto& row : t.rows)
        if (const auto key = KeyOf(row[static_cast<std::size_t>(column)])) keys.insert(*key);
    return keys;
}

// The first of the document's rows whose identifier is among `stored`.
[[noreturn]] void RefuseStored(const TableRows& t, int column, const std::set<std::int32_t>& stored) {
    // The column must be a real one. That holds because identifiers are only reported as shared
    // when there is a key column.
    const FieldDesc& field = t.table->fields[static_cast<std::size_t>(column)];
    for (std::size_t r = 0; r < t.rows.size(); ++r)
        if (const auto key = KeyOf(t.rows[r][static_cast<std::size_t>(column)]); key && stored.contains(*key))
            throw ImportError(t.table->name, r + 1, field.name,
                              std::to_string(*key) +
                                  " is already stored (--upsert replaces the stored rows, --ignore-existing "
                                  "keeps them, --replace replaces the whole table)");
    // Ends the function when no row matched, as it must not return.
    throw ImportError(t.table->name, "rows already stored");
}

// Deletes the stored rows that the import replaces; counts the stored rows
// and notes the identifiers the document shares with them.
void ScanStored(CDaoRecordset& rs, const TableRows& t, ImportMode mode, bool dry, TableChange& change,
                std::set<std::int32_t>& shared, std::size_t& stored) {
    const int column = KeyColumn(*t.table);
    const std::set<std::int32_t> keys = DocumentKeys(t, column);
    // A one-row table whose row is given counts as fully replaced in every mode, even when
    // existing rows are to be refused or ignored. If the document gives no row and the mode is not
    // Replace, the stored row is left alone.
    const bool wholeTable = mode == ImportMode::Replace || (t.table->oneRecord && !t.rows.empty());
    for (; !rs.IsEOF(); rs.MoveNext()) {
        ++stored;
        const auto key = column < 0 ? std::nullopt : KeyOf(rs.GetFieldValue(column));
        const bool isShared = key && keys.contains(*key);
        if (isShared) shared.insert(*key);
        // With keys 1, 2, 3 stored and 2, 3, 4 in the document, Upsert removes 2 and 3, Replace
        // removes all three, and the other two modes remove none. In each mode `shared` ends up as
        // 2 and 3.
        if (!wholeTable && !(isShared && mode == ImportMode::Upsert)) continue;
        ++change.removed;
        // In a dry run the removal is counted but not carried out, as the recordset is then open
        // for reading only.
        if (!dry) rs.Delete();
    }
}

// Scans and deletes first, then adds, so the scan never meets rows that this import has added. For
// keys 1, 2, 3 stored and 2, 3, 4 given, Upsert reports 2 removed, 3 added and 2 replaced;
// IgnoreExisting reports 2 kept and 1 added. Replaced rows are also counted as added.
TableChange ImportTable(CDaoRecordset& rs, const TableRows& t, ImportMode mode, bool dry) {
    TableChange change{t.table};
    std::set<std::int32_t> shared;
    std::size_t stored = 0;
    ScanStored(rs, t, mode, dry, change, shared, stored);
    const int column = KeyColumn(*t.table);
    // The refusal waits for the complete scan, so that it can name the first conflicting row in
    // document order, not in storage order.
    if (mode == ImportMode::Refuse && !shared.empty()) RefuseStored(t, column, shared);
    // An empty array is acceptable for a one-row table only if its single stored row stays.
    // Replace would remove that row, and with any other stored count the table would not hold
    // exactly one.
    if (t.table->oneRecord && t.rows.empty() && (mode == ImportMode::Replace || stored != 1))
        RefuseEmptyOneRow(*t.table);
    for (const auto& row : t.rows) {
        const auto key = column < 0 ? std::nullopt : KeyOf(row[static_cast<std::size_t>(column)]);
        const bool isShared = (key && shared.contains(*key)) || (t.table->oneRecord && stored > 0);
        // One-row tables never take this branch, because the scan has already removed their stored
        // row and the new one must go in.
        if (isShared && mode == ImportMode::IgnoreExisting && !t.table->oneRecord) {
            ++change.kept;
            continue;
        }
        ++change.added;
        if (isShared && !t.table->oneRecord) ++change.replaced;
        // The counts above are complete by now, so a dry run reports the same figures as a real
        // import.
        if (dry) continue;
        rs.AddNew();
        for (std::size_t i = 0; i < row.size(); ++i) rs.SetFieldValue(static_cast<int>(i), row[i]);
        rs.Update();
    }
    return change;
}

}  // namespace

// Results come in the order of `tables`. All of them are read within one snapshot, so rows of
// different tables belong to the same state of the file.
std::vector<Rows> ReadRecords(const std::string& file, const std::vector<const TableDesc*>& tables) {
    return WithDatabase(file, "cannot read", true, [&](CDaoDatabase& db) {
        db.BeginSnapshot();
        RequireTables(file, *db.connection(), tables);
        std::vector<Rows> out;
        for (const TableDesc* table : tables) {
            if (table->access != Access::Records)
                throw ToolError(std::string("\"") + table->name + "\" has no record type");
            Rows rows{table, {}};
            CDaoRecordset rs(&db);
            rs.Open(dao::kOpenSnapshot, SelectAll(*table).c_str(), dao::kReadOnly);
            for (std::size_t r = 0; !rs.IsEOF(); rs.MoveNext(), ++r) {
                // Adds one zeroed record, which StoreValue relies on for nulls and short texts.
                // Growing may move the buffer, so the record's address is asked for again with
                // rows.at(r) and must not be kept between rows.
                rows.bytes.resize((r + 1) * table->recordSize, std::byte{0});
                for (std::size_t i = 0; i < table->fields.size(); ++i)
                    StoreValue(table->fields[i], rs.GetFieldValue(static_cast<int>(i)), rows.at(r));
            }
            out.push_back(std::move(rows));
        }
        db.EndSnapshot();
        return out;
    });
}

// Works field by field and so needs no record type, which lets it cover the tables ReadRecords
// refuses. The ordered JSON object keeps tables and columns in descriptor order.
Json ReadAllTables(const std::string& file) {
    return WithDatabase(file, "cannot export", true, [&](CDaoDatabase& db) {
        db.BeginSnapshot();
        RequireTables(file, *db.connection(), EveryTable());
        Json document = Json::object();
        for (const TableDesc& table : AllTables()) {
            Json array = Json::array();
            CDaoRecordset rs(&db);
            rs.Open(dao::kOpenSnapshot, SelectAll(table).c_str(), dao::kReadOnly);
            for (; !rs.IsEOF(); rs.MoveNext()) {
                Json object = Json::object();
                for (std::size_t i = 0; i < table.fields.size(); ++i)
                    object[table.fields[i].name] = ValueToJson(table.fields[i], rs.GetFieldValue(static_cast<int>(i)));
                array.push_back(std::move(object));
            }
            document[table.name] = std::move(array);
        }
        db.EndSnapshot();
        return document;
    });
}

// Performs a full export and counts its arrays, so it costs as much as the export and fails on the
// same files. The counts follow the order of AllTables().
std::vector<std::size_t> CountAllRows(const std::string& file) {
    const Json document = ReadAllTables(file);
    std::vector<std::size_t> counts;
    for (const TableDesc& table : AllTables()) counts.push_back(document[table.name].size());
    return counts;
}

// Checks the entire document without a database, so a bad value in the last table is found before
// anything is written. Tables the document does not name are absent from the result and are left
// untouched by the import.
std::vector<TableRows> TablesFromJson(const Json& document) {
    if (!document.is_object()) throw ImportError("the file must hold one object with an array per table");
    std::vector<TableRows> tables;
    for (const auto& [name, array] : document.items()) tables.push_back(TableFromJson(name, array));
    return tables;
}

// A dry run opens the file read-only and uses snapshot recordsets, but goes through the same
// ImportTable, so refusals show up there too. Only the tables named in the document have to match
// their descriptors.
std::vector<TableChange> WriteAllTables(const std::string& file, const std::vector<TableRows>& tables, ImportMode mode,
                                        bool dry) {
    return WithDatabase(file, dry ? "cannot read" : "cannot import", dry, [&](CDaoDatabase& db) {
        std::vector<const TableDesc*> named;
        named.reserve(tables.size());
        for (const TableRows& t : tables) named.push_back(t.table);
        RequireTables(file, *db.connection(), named);
        // Every changeable recordset of the database shares one write
        // transaction, committed when the last closes; the savepoint takes
        // back everything written when any step fails, a refusal too. The
        // stored identifiers are read inside it, so nothing comes between.
        std::vector<std::unique_ptr<CDaoRecordset>> recordsets;
        for (const TableRows& t : tables) {
            recordsets.push_back(std::make_unique<CDaoRecordset>(&db));
            recordsets.back()->Open(dry ? dao::kOpenSnapshot : dao::kOpenDynaset, SelectAll(*t.table).c_str(),
                                    dry ? dao::kReadOnly : 0);
        }
        std::vector<TableChange> changes;
        // Tables are imported in document order, and `changes` gets one entry for each in that
        // order.
        db.connection()->Atomically([&] {
            for (std::size_t k = 0; k < tables.size(); ++k)
                changes.push_back(ImportTable(*recordsets[k], tables[k], mode, dry));
        });
        // The recordsets belong to the database, so they are closed before it. Closing the last
        // one commits the import.
        recordsets.clear();
        db.Close();
        return changes;
    });
}

// Gives the counts of an import into a file with no rows, without opening one: each row is new and
// the other counts are 0. The rule for one-row tables still applies, so an empty array for one is
// refused here too.
std::vector<TableChange> ChangesIntoEmpty(const std::vector<TableRows>& tables) {
    std::vector<TableChange> changes;
    for (const TableRows& t : tables) {
        if (t.table->oneRecord && t.rows.empty()) RefuseEmptyOneRow(*t.table);
        changes.push_back({t.table, t.rows.size(), 0, 0, 0});
    }
    return changes;
}

// Goes through all tables and gathers each problem, where RequireTables stops at the first. An
// engine error becomes the `cause` of the result, except for a busy file, which is thrown.
Inspection Inspect(const std::string& file) {
    Inspection found;
    try {
        CDaoDatabase db;
        db.OpenForInspection(file.c_str());
        found.interruptedWrite = db.InterruptedWrite();
        found.opens = true;
        for (const TableDesc& table : AllTables()) {
            // Missing tables are tested separately because Mismatch would report them too, and
            // they have a list of their own.
            if (db.connection()->FindTable(table.name) == nullptr)
                found.missingTables.emplace_back(table.name);
            else if (std::string why = Mismatch(*db.connection(), table); !why.empty())
                found.mismatches.push_back(std::move(why));
        }
    } catch (const CDaoException& e) {
        const auto code = static_cast<std::uint32_t>(e.m_pErrorInfo->m_lErrorCode);
        // The engine names what it refuses between quotes: a journal or WAL
        // when that is what it refused.
        const std::string& text = e.m_pErrorInfo->m_strDescription;
        // With no quote, or only one, the position stays npos and `named` is empty. For the text x
        // 'a.db-wal' the quotes are at 2 and 11, so 8 characters from position 3 are taken:
        // a.db-wal.
        const std::size_t open = text.find('\'');
        const std::size_t close = open == std::string::npos ? open : text.find('\'', open + 1);
        const std::string named = close == std::string::npos ? std::string() : text.substr(open + 1, close - open - 1);
        const auto endsWith = [&](std::string_view suffix) {
            // The name must be longer than the suffix, so a bare "-wal" does not count as a
            // journal's name.
            return named.size() > suffix.size() &&
                   named.compare(named.size() - suffix.size(), suffix.size(), suffix) == 0;
        };
        // A held lock is no fault of the file: the answer is "busy".
        if (ExitCodeOfStatus(code) == kExitBusy) throw FileError(file, StatusCause(code), kExitBusy);
        // Both the code and the file name must fit; otherwise only the general cause below is
        // recorded.
        if (code == 3049 && (endsWith("-journal") || endsWith("-wal"))) found.refusedJournal = named;
        found.cause = "cannot open: " + StatusCause(code);
    }
    return found;
}

}  // namespace netdb
