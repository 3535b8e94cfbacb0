// The schema catalogue's record types and the constants that name its
// entries (the kinds a host passes are in <VarnelNetDB/ShareDBKinds.h>).
// Internal to the library.
#pragma once

#include <cstddef>
#include <cstdint>

#include <VarnelDao/DaoConstants.h>
#include <VarnelNetDB/ShareDBKinds.h>
#include <VarnelNetDB/ShareDBRecords.h>

namespace varnel {

// Selector value that ends every list and means "none".
constexpr std::uint16_t kNoKind = 0xFFFF;

// Jet field types as the catalogue records them: the engine's codes.
constexpr std::int16_t kFieldTypeBoolean = dao::kTypeBoolean;
constexpr std::int16_t kFieldTypeInteger = dao::kTypeInteger;
constexpr std::int16_t kFieldTypeLong = dao::kTypeLong;
constexpr std::int16_t kFieldTypeText = dao::kTypeText;

// Capacities (each counts the end record) and string widths.
constexpr std::size_t kMaxDatabases = 2;
constexpr std::size_t kMaxTables = 100;
constexpr std::size_t kMaxFields = 50;
constexpr std::size_t kDBNameSize = 300;
constexpr std::size_t kTableNameSize = 100;
constexpr std::size_t kPasswordSize = 30;
constexpr std::size_t kFieldNameSize = 100;
constexpr std::size_t kDefaultTextSize = 50;
constexpr std::size_t kIDNameSize = 10;

// The share-database path buffer, terminator included.
constexpr std::size_t kPathSize = 300;

// Engine settings the services use, as the engine names them.
constexpr const char* kLocale = dao::kLocaleGeneral;
constexpr int kDBFormatVersion30 = dao::kVersion30;
constexpr std::int32_t kOpenDynaset = dao::kOpenDynaset;
constexpr std::int32_t kOpenSnapshot = dao::kOpenSnapshot;
constexpr std::int32_t kOptionReadOnly = dao::kReadOnly;
constexpr std::int32_t kOptionInconsistent = dao::kInconsistent;
constexpr std::int32_t kOptionSeeChanges = dao::kSeeChanges;

// Identifier that selects every row (clearing, bulk updates).
constexpr std::int32_t kAllRows = -1;

// The environment variable holding the guarded table's clearing password.
constexpr const char* kClearPasswordVariable = "VARNEL_SHAREDB_CLEAR_PASSWORD";

// Sort orders of the query engine.
constexpr std::int32_t kSortNone = 0;
constexpr std::int32_t kSortAscending = 1;
constexpr std::int32_t kSortDescending = 2;

// Topology codes as the network queries test them.
constexpr std::int32_t kLinkTypeZenring = 0;
constexpr std::int32_t kLinkTypeCCLink = 1;
constexpr std::int32_t kStationTypeZenringUnlisted = 8;  // never in a Zenring station list
constexpr std::int32_t kStationTypeCCLinkListed = 9;     // returned by the CC-Link existence check
constexpr std::int16_t kCpuSeriesCCLink = 3;             // the series whose CC-Link units are listed
constexpr std::int32_t kNetworkNone = -1;                // "Network Number" of a unit on no network
constexpr std::int32_t kLimitNone = 0;                   // "Limit" of a unit the existence checks return
constexpr std::int32_t kTotalUnknown = -1;               // Zenring total when none is recorded
constexpr std::int32_t kTotalUnset = 0;                  // "All Station Number" also meaning unset
constexpr std::int32_t kZenringStationFirst = 0;         // Zenring station numbers, inclusive
constexpr std::int32_t kZenringStationLast = 64;

// The file operations: the rebuild's temporary copy in the network-information
// folder, and the query that a sound network information database answers.
constexpr const char* kRebuildTempName = "ShareDBTemp.mdb";
constexpr const char* kCheckQuery = "Select * From [Host]";

}  // namespace varnel

#pragma pack(push, 1)

struct _STFIELDDATA {
    _FieldID eFieldID;
    char szFieldName[varnel::kFieldNameSize];
    std::int16_t nFieldType;
    std::int32_t lFieldSize;
    std::int32_t lDefaultLong;
    std::int16_t nDefaultInteger;
    std::int32_t bDefaultBoolean;
    char szDefaultText[varnel::kDefaultTextSize];
};

struct _STTABLEDATA {
    std::uint16_t nTableKind;
    char szTableName[varnel::kTableNameSize];
    std::uint16_t nIDKind;
    std::int32_t bHasPassword;
    char szPassword[varnel::kPasswordSize];
    std::int32_t bOneRecord;
    _STFIELDDATA stFieldData[varnel::kMaxFields];
};

struct _STDATABASEDATA {
    std::uint16_t nDBKind;
    char szDBName[varnel::kDBNameSize];
    _STTABLEDATA stTableData[varnel::kMaxTables];
};

struct _STIDDATA {
    std::uint16_t nIDKind;
    char szIDName[varnel::kIDNameSize];
    _FieldID eFieldID;
};

#pragma pack(pop)

static_assert(sizeof(_STFIELDDATA) == 170);
static_assert(sizeof(_STIDDATA) == 16);

namespace varnel {

// The catalogue: the database kinds (ended by a kNoKind record) with their
// tables and fields, and the identifier kinds (likewise ended).
extern const _STDATABASEDATA kDataBaseData[kMaxDatabases];
extern const _STIDDATA kIDData[];

}  // namespace varnel
