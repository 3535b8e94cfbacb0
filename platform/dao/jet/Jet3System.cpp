/*
 * Supplies the contents of a new database's system tables as plain in-memory values: SystemTables
 * gives their layouts, CatalogRows the rows of the first of them. CatalogRows calls SystemTables
 * itself and turns each table's position into a page number, so the two agree only while
 * definitions are written in that same order. Nothing here touches a page or keeps state; turning
 * the results into bytes is left to RowEncoder and DefinitionPage.
 */
#include "jet/Jet3System.h"

#include "VarnelDao/DaoConstants.h"

namespace dao::jetfile::jet3 {
namespace {

// This size goes into the column's block on the definition page, while the row encoder takes a
// fixed value's width from its type code, so the two have to agree.
constexpr std::uint16_t kLong = 4;
constexpr std::uint16_t kWide = 255;  // Text and Binary columns of system tables

// Ids of the objects that are no tables (a table's Id is its definition page).
constexpr std::int32_t kIdRoot = 0x0F000000;  // parent of the containers
// The containers' own Ids; kIdTables and kIdDatabases serve again as ParentId of the rows inside
// them. kIdRoot is named only as a parent and gets no row.
constexpr std::int32_t kIdTables = 0x0F000001;
constexpr std::int32_t kIdDatabases = 0x0F000002;
constexpr std::int32_t kIdRelationships = 0x0F000003;
constexpr std::int32_t kIdDatabase = 0x10000000;  // MSysDb
// Object types.
constexpr std::int16_t kObjectTable = 1;
constexpr std::int16_t kObjectDatabase = 2;
constexpr std::int16_t kObjectContainer = 3;
// Flags: the engine's own objects.
constexpr std::int64_t kFlagsSystem = static_cast<std::int32_t>(0x80000000u);
// Owners (security identifiers): the engine, and the default user.
const std::string kOwnerEngine("\x02\x03", 2);
const std::string kOwnerUser("\x03\x01", 2);

// MSysObjects' columns, in order.
enum CatalogColumn { kId, kParentId, kName, kType, kDateCreate, kDateUpdate, kOwner, kFlags, kCatalogColumns = 17 };

// A Value starts out Null, so each of these helpers must clear the flag or the encoder would drop
// the value. The encoder keeps only the low bytes the column holds: kFlagsSystem, -2147483648, is
// stored as 00 00 00 80.
Value Integer(std::int64_t v) {
    Value out;
    out.null = false;
    out.integer = v;
    return out;
}

// Serves Text and Binary alike, as the encoder appends the bytes unconverted. An empty string is
// stored as a zero-length value, not as Null.
Value Bytes(const std::string& v) {
    Value out;
    out.null = false;
    out.bytes = v;
    return out;
}

Value Date(double v) {
    Value out;
    out.null = false;
    out.real = v;
    return out;
}

}  // namespace

std::vector<Table> SystemTables() {
    std::vector<Table> tables(4);
    // The first eight columns must stay in step with CatalogColumn, whose values index the rows,
    // and the total with kCatalogColumns.
    tables[0] = {"MSysObjects",
                 {{"Id", kTypeLong, kLong},
                  {"ParentId", kTypeLong, kLong},
                  {"Name", kTypeText, kWide},
                  {"Type", kTypeInteger, 2},
                  {"DateCreate", kTypeDateTime, 8},
                  {"DateUpdate", kTypeDateTime, 8},
                  {"Owner", kTypeBinary, kWide, true},
                  {"Flags", kTypeLong, kLong},
                  {"Database", kTypeMemo, 0},
                  {"Connect", kTypeMemo, 0},
                  {"ForeignName", kTypeText, kWide},
                  {"RmtInfoShort", kTypeBinary, kWide},
                  {"RmtInfoLong", kTypeOle, 0},
                  {"Lv", kTypeOle, 0},
                  {"LvProp", kTypeOle, 0},
                  {"LvModule", kTypeOle, 0},
                  {"LvExtra", kTypeOle, 0}},
                 true};
    // The fourth member, true for SID, sets the security identifier flag in the column's block.
    // FInheritable is Boolean, so a row for this table must give it a value: the encoder throws on
    // Null.
    tables[1] = {"MSysACEs",
                 {{"ObjectId", kTypeLong, kLong},
                  {"SID", kTypeBinary, kWide, true},
                  {"ACM", kTypeLong, kLong},
                  {"FInheritable", kTypeBoolean, 1}},
                 true};
    tables[2] = {"MSysQueries",
                 {{"ObjectId", kTypeLong, kLong},
                  {"Attribute", kTypeByte, 1},
                  {"Order", kTypeBinary, kWide},
                  {"Name1", kTypeText, kWide},
                  {"Name2", kTypeText, kWide},
                  {"Expression", kTypeMemo, 0},
                  {"Flag", kTypeInteger, 2}},
                 true};
    tables[3] = {"MSysRelationships",
                 {{"szRelationship", kTypeText, kWide},
                  {"grbit", kTypeLong, kLong},
                  {"ccolumn", kTypeLong, kLong},
                  {"icolumn", kTypeLong, kLong},
                  {"szObject", kTypeText, kWide},
                  {"szColumn", kTypeText, kWide},
                  {"szReferencedObject", kTypeText, kWide},
                  {"szReferencedColumn", kTypeText, kWide}},
                 true};
    return tables;
}

std::vector<Row> CatalogRows(const std::vector<CatalogEntry>& userTables, double now) {
    std::vector<Row> rows;
    const auto add = [&](std::int64_t id, std::int64_t parent, const std::string& name, std::int16_t type,
                         const std::string& owner, std::int64_t flags) {
        // All 17 values begin as Null; the eight set below leave Database through LvExtra, indexes
        // 8 to 16, Null.
        Row row(kCatalogColumns);
        row[kId] = Integer(id);
        row[kParentId] = Integer(parent);
        row[kName] = Bytes(name);
        row[kType] = Integer(type);
        row[kDateCreate] = Date(now);
        row[kDateUpdate] = Date(now);
        row[kOwner] = Bytes(owner);
        row[kFlags] = Integer(flags);
        rows.push_back(std::move(row));
    };
    add(kIdTables, kIdRoot, "Tables", kObjectContainer, kOwnerEngine, kFlagsSystem);
    add(kIdDatabases, kIdRoot, "Databases", kObjectContainer, kOwnerEngine, kFlagsSystem);
    add(kIdRelationships, kIdRoot, "Relationships", kObjectContainer, kOwnerEngine, kFlagsSystem);
    add(kIdDatabase, kIdDatabases, "MSysDb", kObjectDatabase, kOwnerUser, kFlagsSystem);
    std::uint32_t page = kFirstSystemPage;
    // Position gives the Id: MSysObjects 2, MSysACEs 3, MSysQueries 4, MSysRelationships 5.
    for (const Table& t : SystemTables()) add(page++, kIdTables, t.name, kObjectTable, kOwnerEngine, kFlagsSystem);
    // Names and pages are taken as given, with no check for duplicates.
    for (const CatalogEntry& t : userTables) add(t.definitionPage, kIdTables, t.name, kObjectTable, kOwnerUser, 0);
    return rows;
}

}  // namespace dao::jetfile::jet3
