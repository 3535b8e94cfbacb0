// Catalogue lookups over the constant catalogue (schema/Lookups.h).

#include "schema/Lookups.h"

#include <cstring>

#include "schema/Catalogue.h"
#include "schema/ClearPassword.h"

using namespace varnel;

namespace {

// The call's result is dropped: it is made only for its side effect of initialising the static.
// The end record is tested before the match, so asking for kNoKind gives nullptr, never the end
// record.
const _STDATABASEDATA* FindDatabase(const _STDATABASEDATA* list, std::uint16_t dbKind) {
    // The clearing password is a setting taken once, before the first lookup.
    ClearPassword();
    for (std::size_t i = 0; i < kMaxDatabases && list[i].nDBKind != kNoKind; ++i) {
        if (list[i].nDBKind == dbKind) return &list[i];
    }
    return nullptr;
}

// Accepts a null database so that callers can pass FindDatabase's result straight in and test
// once. Slots the catalogue does not fill are zeroed rather than kNoKind, so the walk depends on
// the explicit end record set after the last table.
const _STTABLEDATA* FindTable(const _STDATABASEDATA* db, std::uint16_t tableKind) {
    if (db == nullptr) return nullptr;
    for (std::size_t i = 0; i < kMaxTables && db->stTableData[i].nTableKind != kNoKind; ++i) {
        if (db->stTableData[i].nTableKind == tableKind) return &db->stTableData[i];
    }
    return nullptr;
}

// The end record is not counted, so valid positions run from 0 to count - 1. "Overlap" holds two
// fields and then FIELD_END, which gives 2.
std::int32_t CountFields(const _STTABLEDATA& table) {
    std::int32_t count = 0;
    while (static_cast<std::size_t>(count) < kMaxFields && table.stFieldData[count].eFieldID != FIELD_END) ++count;
    return count;
}

// Copies a catalogue string with its terminator; the bytes after it in the
// target are left as they were.
void CopyWithTerminator(char* target, const char* source, std::size_t width) {
    // At most width - 1 characters are taken, leaving room for the terminator. With width 10,
    // "DRIVE ID" copies 8 characters, puts the terminator at index 8 and leaves index 9 alone.
    const std::size_t length = strnlen(source, width - 1);
    std::memcpy(target, source, length);
    target[length] = '\0';
}

// Copied member by member, since a whole-struct assignment would also overwrite the bytes behind
// the two strings' terminators.
void CopyField(_STFIELDDATA* target, const _STFIELDDATA& source) {
    target->eFieldID = source.eFieldID;
    CopyWithTerminator(target->szFieldName, source.szFieldName, kFieldNameSize);
    target->nFieldType = source.nFieldType;
    target->lFieldSize = source.lFieldSize;
    target->lDefaultLong = source.lDefaultLong;
    target->nDefaultInteger = source.nDefaultInteger;
    target->bDefaultBoolean = source.bDefaultBoolean;
    CopyWithTerminator(target->szDefaultText, source.szDefaultText, kDefaultTextSize);
}

// Unlike the other walks this one has no capacity limit: the list must end with a kNoKind record,
// or the loop reads past the array.
const _STIDDATA* FindIDKind(const _STIDDATA* list, std::uint16_t idKind) {
    for (std::size_t i = 0; list[i].nIDKind != kNoKind; ++i) {
        if (list[i].nIDKind == idKind) return &list[i];
    }
    return nullptr;
}

}  // namespace

namespace varnel {

// The target must have room for kDBNameSize bytes. Session::GetDBPath passes a zeroed buffer and
// relies on a miss leaving it empty.
int GetDBName(std::uint16_t nDBKind, char* szName) {
    const _STDATABASEDATA* db = FindDatabase(kDataBaseData, nDBKind);
    if (db == nullptr) return 0;
    CopyWithTerminator(szName, db->szDBName, kDBNameSize);
    return 1;
}

std::int32_t GetTableCount(std::uint16_t nDBKind) {
    const _STDATABASEDATA* db = FindDatabase(kDataBaseData, nDBKind);
    if (db == nullptr) return 0;
    std::int32_t count = 0;
    while (static_cast<std::size_t>(count) < kMaxTables && db->stTableData[count].nTableKind != kNoKind) ++count;
    return count;
}

int GetTableName(std::uint16_t dbKind, std::uint16_t nTableKind, char* szName) {
    const _STTABLEDATA* table = FindTable(FindDatabase(kDataBaseData, dbKind), nTableKind);
    if (table == nullptr) return 0;
    CopyWithTerminator(szName, table->szTableName, kTableNameSize);
    return 1;
}

std::int32_t GetFieldCount(std::uint16_t dbKind, std::uint16_t nTableKind) {
    const _STTABLEDATA* table = FindTable(FindDatabase(kDataBaseData, dbKind), nTableKind);
    return table ? CountFields(*table) : 0;
}

int GetFieldData(std::uint16_t dbKind, std::uint16_t nTableKind, std::int32_t lPosition, _STFIELDDATA* pstFieldData) {
    const _STTABLEDATA* table = FindTable(FindDatabase(kDataBaseData, dbKind), nTableKind);
    // The table is tested first because CountFields dereferences it. Position 2 of the two-field
    // "Overlap" is its end record and is refused.
    if (table == nullptr || lPosition < 0 || lPosition >= CountFields(*table)) return 0;
    CopyField(pstFieldData, table->stFieldData[lPosition]);
    return 1;
}

int GetFieldData(std::uint16_t dbKind, std::uint16_t nTableKind, const char* szFieldName, _STFIELDDATA* pstFieldData,
                 std::int32_t* plPosition) {
    const _STTABLEDATA* table = FindTable(FindDatabase(kDataBaseData, dbKind), nTableKind);
    if (table == nullptr || szFieldName == nullptr) return 0;
    const std::int32_t count = CountFields(*table);
    for (std::int32_t position = 0; position < count; ++position) {
        // The comparison is exact, case included.
        if (std::strcmp(table->stFieldData[position].szFieldName, szFieldName) == 0) {
            CopyField(pstFieldData, table->stFieldData[position]);
            *plPosition = position;
            return 1;
        }
    }
    return 0;
}

int GetFieldData(std::uint16_t dbKind, std::uint16_t nTableKind, _FieldID eFieldID, _STFIELDDATA* pstFieldData,
                 std::int32_t* plPosition) {
    const _STTABLEDATA* table = FindTable(FindDatabase(kDataBaseData, dbKind), nTableKind);
    if (table == nullptr) return 0;
    const std::int32_t count = CountFields(*table);
    // The walk stops before the end record, so FIELD_END itself is never found.
    for (std::int32_t position = 0; position < count; ++position) {
        if (table->stFieldData[position].eFieldID == eFieldID) {
            CopyField(pstFieldData, table->stFieldData[position]);
            *plPosition = position;
            return 1;
        }
    }
    return 0;
}

int GetTableKindFromID(std::uint16_t dbKind, std::uint16_t nIDKind, std::uint16_t* pnTableKind) {
    const _STDATABASEDATA* db = FindDatabase(kDataBaseData, dbKind);
    if (db == nullptr) return 0;
    for (std::size_t i = 0; i < kMaxTables && db->stTableData[i].nTableKind != kNoKind; ++i) {
        // Several tables can share a value here, and the first in list order wins. Tables without
        // an identifier kind store kNoKind, so that argument matches the first of them instead of
        // missing.
        if (db->stTableData[i].nIDKind == nIDKind) {
            *pnTableKind = db->stTableData[i].nTableKind;
            return 1;
        }
    }
    return 0;
}

int IsTablePassword(std::uint16_t dbKind, std::uint16_t nTableKind, char* szPassword) {
    const _STTABLEDATA* table = FindTable(FindDatabase(kDataBaseData, dbKind), nTableKind);
    if (table == nullptr) return 0;
    // MakeTable sets only the flag for a guarded table, so its password has to come from
    // ClearPassword, whose 29-character limit fits this width uncut.
    CopyWithTerminator(szPassword, table->bHasPassword ? ClearPassword() : table->szPassword, kPasswordSize);
    return table->bHasPassword;
}

int IsOneRecordTable(std::uint16_t dbKind, std::uint16_t nTableKind) {
    const _STTABLEDATA* table = FindTable(FindDatabase(kDataBaseData, dbKind), nTableKind);
    // An unknown table gives 0, the same answer as a table with many rows.
    return table ? table->bOneRecord : 0;
}

int GetIDName(std::uint16_t nIDKind, char* szName) {
    const _STIDDATA* id = FindIDKind(kIDData, nIDKind);
    if (id == nullptr) return 0;
    CopyWithTerminator(szName, id->szIDName, kIDNameSize);
    return 1;
}

// GetShareDBData presets its field to the kind's own number and depends on a miss leaving that
// value in place.
int GetFeildIDOfID(std::uint16_t nIDKind, _FieldID* peFieldID) {
    const _STIDDATA* id = FindIDKind(kIDData, nIDKind);
    if (id == nullptr) return 0;
    *peFieldID = id->eFieldID;
    return 1;
}

}  // namespace varnel
