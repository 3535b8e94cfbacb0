// The schema catalogue and its lookups.

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include <VarnelNetDB/ShareDBLayouts.h>

#include "HandlerFixture.h"
#include "schema/Catalogue.h"

namespace {

// Calls into the core behind the handler.
using H = GCVarnelShareDBHandler;
int GetDBName(H&, std::uint16_t k, char* s) {
    return varnel::GetDBName(k, s);
}
int GetTableName(H& h, std::uint16_t k, char* s) {
    return varnel::SessionOf(h).GetTableName(k, s);
}
int GetIDName(H&, std::uint16_t k, char* s) {
    return varnel::GetIDName(k, s);
}
int GetFeildIDOfID(H&, std::uint16_t k, _FieldID* f) {
    return varnel::GetFeildIDOfID(k, f);
}
std::int32_t GetFieldCount(H& h, std::uint16_t k) {
    return varnel::SessionOf(h).GetFieldCount(k);
}
int ByPosition(H& h, std::uint16_t k, std::int32_t p, _STFIELDDATA* f) {
    return varnel::SessionOf(h).GetFieldData(k, p, f);
}
int ByName(H& h, std::uint16_t k, const char* n, _STFIELDDATA* f, std::int32_t* p) {
    return varnel::SessionOf(h).GetFieldData(k, n, f, p);
}
int ByID(H& h, std::uint16_t k, _FieldID id, _STFIELDDATA* f, std::int32_t* p) {
    return varnel::SessionOf(h).GetFieldData(k, id, f, p);
}
int GetTableKindFromID(H& h, std::uint16_t k, std::uint16_t* t) {
    return varnel::SessionOf(h).GetTableKindFromID(k, t);
}
std::int32_t GetTableCount(H&, std::uint16_t k) {
    return varnel::GetTableCount(k);
}
int IsTablePassword(H& h, std::uint16_t k, char* s) {
    return varnel::SessionOf(h).IsTablePassword(k, s);
}
int IsOneRecordTable(H& h, std::uint16_t k) {
    return varnel::SessionOf(h).IsOneRecordTable(k);
}

// No database is created for these tests. The lookups need only a selected kind, so opening with a
// selector is all the preparation they get.
class CatalogueTest : public HandlerTest {
protected:
    // The call is expected to return 0 even for a kind the catalogue lacks, such as 5 or 0xFFFF,
    // which is how the tests reach the state without a selection. A failed assertion here leaves
    // only this helper, and the test body goes on.
    void Select(std::uint16_t kind) { ASSERT_EQ(handler.OpenShareDataBase(kind, 0), 0u); }
};

TEST(CatalogueData, DatabaseListHoldsOneDatabaseWithEightTablesThenEndRecords) {
    const _STDATABASEDATA* db = varnel::kDataBaseData;
    EXPECT_EQ(+db[0].nDBKind, 0);
    EXPECT_STREQ(db[0].szDBName, "NetworkInformation.mdb");
    EXPECT_EQ(+db[1].nDBKind, varnel::kNoKind);
    EXPECT_EQ(db[1].szDBName[0], '\0');
    const char* names[] = {"Station", "Unit", "Drive", "File", "Cnct", "Overlap", "Host", "ID Master"};
    for (std::uint16_t kind = 0; kind < 8; ++kind) {
        EXPECT_EQ(+db[0].stTableData[kind].nTableKind, kind);
        EXPECT_STREQ(db[0].stTableData[kind].szTableName, names[kind]);
    }
    EXPECT_EQ(+db[0].stTableData[8].nTableKind, varnel::kNoKind);
    EXPECT_EQ(db[0].stTableData[8].szTableName[0], '\0');
}

TEST(CatalogueData, FieldListsEndRightAfterTheirLastFieldAndNoFieldIsAnEndMark) {
    const int endAt[] = {11, 15, 5, 8, 34, 2, 1, 3};
    const _STDATABASEDATA& db = varnel::kDataBaseData[0];
    for (int kind = 0; kind < 8; ++kind) {
        const _STTABLEDATA& table = db.stTableData[kind];
        for (int i = 0; i < endAt[kind]; ++i) {
            EXPECT_NE(+table.stFieldData[i].eFieldID, FIELD_END) << table.szTableName << " " << i;
            EXPECT_NE(table.stFieldData[i].szFieldName[0], '\0');
        }
        EXPECT_EQ(+table.stFieldData[endAt[kind]].eFieldID, FIELD_END) << table.szTableName;
        EXPECT_EQ(table.stFieldData[endAt[kind]].szFieldName[0], '\0');
    }
}

TEST(CatalogueData, AFieldIDHasOneNameTypeAndSizeInEveryTable) {
    const _STDATABASEDATA& db = varnel::kDataBaseData[0];
    std::array<const _STFIELDDATA*, FIELD_END> seen{};
    for (int kind = 0; kind < 8; ++kind) {
        for (const _STFIELDDATA* f = db.stTableData[kind].stFieldData; f->eFieldID != FIELD_END; ++f) {
            if (seen[+f->eFieldID] == nullptr) {
                seen[+f->eFieldID] = f;
                continue;
            }
            EXPECT_STREQ(seen[+f->eFieldID]->szFieldName, f->szFieldName);
            EXPECT_EQ(+seen[+f->eFieldID]->nFieldType, +f->nFieldType);
            EXPECT_EQ(+seen[+f->eFieldID]->lFieldSize, +f->lFieldSize);
        }
    }
    for (int id = 0; id < FIELD_END; ++id) EXPECT_NE(seen[id], nullptr) << id;
}

// The field lists in column order, and the record layouts that hold them:
// a table with a record type lists exactly its members' fields, in member
// order, each with the type and size its member is laid out for.
TEST(CatalogueData, FieldListsAreTheRecordLayoutsWhereATableHasARecord) {
    using varnel::FieldKind;
    const std::vector<std::vector<int>> lists = {
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
        {11, 0, 12, 13, 14, 15, 16, 17, 18, 6, 19, 20, 21, 22, 23},
        {24, 0, 25, 26, 27},
        {24, 28, 29, 30, 31, 32, 33, 34},
        {0,  35, 15, 17, 18, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47,
         48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64},
        {0, 65},
        {0},
        {0, 11, 24},
    };
    const _STDATABASEDATA& db = varnel::kDataBaseData[0];
    for (std::uint16_t kind = 0; kind < 8; ++kind) {
        const _STTABLEDATA& table = db.stTableData[kind];
        const varnel::RecordLayout* layout = varnel::FindRecordLayout(kind);
        EXPECT_EQ(layout == nullptr, kind == varnel::kTableOverlap || kind == varnel::kTableIDMaster) << kind;
        for (std::size_t p = 0; p < lists[kind].size(); ++p) {
            const _STFIELDDATA& field = table.stFieldData[p];
            EXPECT_EQ(+field.eFieldID, lists[kind][p]) << table.szTableName << " " << p;
            if (layout == nullptr) continue;
            ASSERT_EQ(layout->memberCount, lists[kind].size()) << table.szTableName;
            const varnel::RecordMember& member = layout->members[p];
            EXPECT_EQ(+member.eFieldID, +field.eFieldID) << table.szTableName << " " << p;
            const std::int16_t type = member.eKind == FieldKind::Boolean   ? varnel::kFieldTypeBoolean
                                      : member.eKind == FieldKind::Integer ? varnel::kFieldTypeInteger
                                      : member.eKind == FieldKind::Long    ? varnel::kFieldTypeLong
                                                                           : varnel::kFieldTypeText;
            EXPECT_EQ(+field.nFieldType, +type) << field.szFieldName;
            const std::size_t width =
                member.eKind == FieldKind::Boolean ? 4 : static_cast<std::size_t>(field.lFieldSize);
            EXPECT_EQ(member.size, width) << field.szFieldName;
        }
        EXPECT_EQ(+table.stFieldData[lists[kind].size()].eFieldID, FIELD_END) << table.szTableName;
    }
}

TEST(CatalogueData, IdentifierKindsNameTheFirstFieldOfTheirTable) {
    const _STIDDATA* ids = varnel::kIDData;
    const _STDATABASEDATA& db = varnel::kDataBaseData[0];
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(+ids[k].nIDKind, k);
        EXPECT_EQ(+db.stTableData[k].nIDKind, k);
        EXPECT_EQ(+db.stTableData[k].stFieldData[0].eFieldID, +ids[k].eFieldID);
        EXPECT_STREQ(db.stTableData[k].stFieldData[0].szFieldName, ids[k].szIDName);
    }
    EXPECT_EQ(+ids[3].nIDKind, varnel::kNoKind);
}

TEST_F(CatalogueTest, FieldCountsByTableKind) {
    Select(0);
    const std::int32_t expected[] = {11, 15, 5, 8, 34, 2, 1, 3, 0, 0};
    for (std::uint16_t kind = 0; kind < 10; ++kind) EXPECT_EQ(GetFieldCount(handler, kind), expected[kind]);
    EXPECT_EQ(GetFieldCount(handler, varnel::kNoKind), 0);
}

TEST_F(CatalogueTest, LookupsBySelectorFindNothingWithoutASelection) {
    for (std::uint16_t selector : {std::uint16_t(0xFFFF), std::uint16_t(5)}) {
        Select(selector);
        char buffer[100];
        std::memset(buffer, 'x', sizeof buffer);
        _STFIELDDATA field;
        std::memset(&field, 0x5A, sizeof field);
        std::int32_t position = 77;
        std::uint16_t tableKind = 99;
        EXPECT_EQ(GetFieldCount(handler, 0), 0);
        EXPECT_EQ(ByPosition(handler, 0, 0, &field), 0);
        EXPECT_EQ(ByName(handler, 0, "CPU ID", &field, &position), 0);
        EXPECT_EQ(ByID(handler, 0, FIELD_CPU_ID, &field, &position), 0);
        EXPECT_EQ(GetTableName(handler, 0, buffer), 0);
        EXPECT_EQ(GetTableKindFromID(handler, 0, &tableKind), 0);
        EXPECT_EQ(IsOneRecordTable(handler, 6), 0);
        EXPECT_EQ(IsTablePassword(handler, 7, buffer), 0);
        EXPECT_EQ(buffer[0], 'x');
        EXPECT_EQ(position, 77);
        EXPECT_EQ(tableKind, 99);
        EXPECT_EQ(reinterpret_cast<unsigned char*>(&field)[0], 0x5A);
    }
}

TEST_F(CatalogueTest, FieldLookupsByNameIdentifierAndPosition) {
    Select(0);
    struct Case {
        std::uint16_t table;
        const char* name;
        _FieldID id;
        std::int32_t position;
        std::int16_t type;
        std::int32_t size;
    };
    const Case cases[] = {
        {1, "CPU ID", FIELD_CPU_ID, 1, varnel::kFieldTypeLong, 4},
        {4, "IP Address", FIELD_IP_ADDRESS, 33, varnel::kFieldTypeText, 100},
        {0, "Valid", FIELD_VALID, 1, varnel::kFieldTypeBoolean, 1},
        {3, "Last Day", FIELD_LAST_DAY, 5, varnel::kFieldTypeInteger, 2},
        {7, "DRIVE ID", FIELD_DRIVE_ID, 2, varnel::kFieldTypeLong, 4},
    };
    for (const Case& c : cases) {
        _STFIELDDATA field{};
        std::int32_t position = -1;
        ASSERT_EQ(ByName(handler, c.table, c.name, &field, &position), 1) << c.name;
        EXPECT_EQ(position, c.position);
        EXPECT_EQ(+field.eFieldID, c.id);
        EXPECT_EQ(+field.nFieldType, c.type);
        EXPECT_EQ(+field.lFieldSize, c.size);
        position = -1;
        ASSERT_EQ(ByID(handler, c.table, c.id, &field, &position), 1);
        EXPECT_EQ(position, c.position);
        EXPECT_STREQ(field.szFieldName, c.name);
        _STFIELDDATA atPosition{};
        ASSERT_EQ(ByPosition(handler, c.table, c.position, &atPosition), 1);
        EXPECT_EQ(+atPosition.eFieldID, c.id);
    }
    _STFIELDDATA field{};
    std::int32_t position = -1;
    EXPECT_EQ(ByName(handler, 1, "cpu id", &field, &position), 0);    // letter case counts
    EXPECT_EQ(ByID(handler, 3, FIELD_CPU_ID, &field, &position), 0);  // "File" has no "CPU ID"
    EXPECT_EQ(position, -1);
    for (std::int32_t outside : {-1, 11, 49, 50, 1000000}) EXPECT_EQ(ByPosition(handler, 0, outside, &field), 0);
}

TEST_F(CatalogueTest, FieldCopyLeavesCallerBytesAfterTheTerminators) {
    Select(0);
    _STFIELDDATA field;
    std::memset(&field, 'q', sizeof field);
    ASSERT_EQ(ByPosition(handler, 0, 0, &field), 1);
    EXPECT_STREQ(field.szFieldName, "CPU ID");
    EXPECT_EQ(field.szFieldName[7], 'q');
    EXPECT_EQ(field.szDefaultText[0], '\0');
    EXPECT_EQ(field.szDefaultText[1], 'q');
}

TEST_F(CatalogueTest, DefaultsOfTheOneRecordTables) {
    Select(0);
    _STFIELDDATA field{};
    ASSERT_EQ(ByPosition(handler, 6, 0, &field), 1);
    EXPECT_EQ(+field.lDefaultLong, -1);
    for (std::int32_t p = 0; p < 3; ++p) {
        ASSERT_EQ(ByPosition(handler, 7, p, &field), 1);
        EXPECT_EQ(+field.lDefaultLong, 1);
    }
    ASSERT_EQ(ByPosition(handler, 1, 1, &field), 1);
    EXPECT_EQ(+field.lDefaultLong, 0);
}

TEST_F(CatalogueTest, TableFlagsAndIdentifierLookups) {
    Select(0);
    for (std::uint16_t kind = 0; kind < 9; ++kind)
        EXPECT_EQ(IsOneRecordTable(handler, kind) != 0, kind == 6 || kind == 7);

    char password[30];
    std::memset(password, 'x', sizeof password);
    EXPECT_EQ(IsTablePassword(handler, 6, password), 0);
    EXPECT_STREQ(password, "");
    EXPECT_NE(IsTablePassword(handler, 7, password), 0);

    struct KindCase {
        std::uint16_t idKind;
        int found;
        std::uint16_t table;
    };
    for (const KindCase& c :
         {KindCase{0, 1, 0}, KindCase{1, 1, 1}, KindCase{2, 1, 2}, KindCase{3, 0, 42}, KindCase{0xFFFF, 1, 3}}) {
        std::uint16_t table = 42;
        EXPECT_EQ(GetTableKindFromID(handler, c.idKind, &table), c.found) << c.idKind;
        EXPECT_EQ(table, c.table) << c.idKind;
    }

    char name[300] = "unchanged";
    EXPECT_EQ(GetTableName(handler, 7, name), 1);
    EXPECT_STREQ(name, "ID Master");
    EXPECT_EQ(GetTableName(handler, 8, name), 0);
    EXPECT_STREQ(name, "ID Master");

    EXPECT_EQ(GetTableCount(handler, 0), 8);
    EXPECT_EQ(GetTableCount(handler, 1), 0);
    EXPECT_EQ(GetTableCount(handler, 0xFFFF), 0);

    _FieldID id = FIELD_END;
    EXPECT_EQ(GetFeildIDOfID(handler, 2, &id), 1);
    EXPECT_EQ(id, FIELD_DRIVE_ID);
    EXPECT_EQ(GetFeildIDOfID(handler, 3, &id), 0);
    EXPECT_EQ(id, FIELD_DRIVE_ID);
    char idName[10] = "same";
    EXPECT_EQ(GetIDName(handler, 3, idName), 0);
    EXPECT_STREQ(idName, "same");
    EXPECT_EQ(GetIDName(handler, 1, idName), 1);
    EXPECT_STREQ(idName, "UNIT ID");
}

TEST_F(CatalogueTest, DatabaseNameIgnoresTheSelector) {
    Select(0xFFFF);
    char name[300] = "unchanged";
    EXPECT_EQ(GetDBName(handler, 0, name), 1);
    EXPECT_STREQ(name, "NetworkInformation.mdb");
    std::strcpy(name, "unchanged");
    EXPECT_EQ(GetDBName(handler, 1, name), 0);
    EXPECT_EQ(GetDBName(handler, 0xFFFF, name), 0);
    EXPECT_STREQ(name, "unchanged");
}

}  // namespace
