// Making a new share database from the catalogue: the file, every table of
// the database kind with its columns in catalogue order (the column order
// that every later read and write relies on), and the default row of each
// one-record table.

#include <memory>
#include <string>

#include <VarnelDao/CDaoDatabase.h>
#include <VarnelDao/CDaoException.h>
#include <VarnelDao/CDaoRecordset.h>
#include <VarnelDao/CDaoTableDef.h>
#include <VarnelDao/JetError.h>
#include <VarnelHost/GCVarnelCFile.h>
#include <VarnelNetDB/GCVarnelShareDBHandler.h>

#include "schema/Catalogue.h"
#include "storage/Status.h"

using namespace varnel;

std::uint32_t GCVarnelShareDBHandler::CreateShareDataBase(std::uint16_t nDBKind) {
    // The selection must be recordable, or the tables could not be looked up:
    // without it nothing is created.
    if (GetShareDBSelectorObject() == nullptr) return 1;

    char path[kPathSize] = {};
    GetDBPath(nDBKind, path);

    // An existing file is never replaced: the engine refuses to create over
    // it, and it is left as it was, selector included.
    auto database = std::make_unique<CDaoDatabase>(m_pWorkSpace);
    try {
        if (path[0] == '\0') dao::ThrowJetError(dao::jet::kInvalidPath);
        database->Create(path, kLocale, kDBFormatVersion30);
    } catch (const CDaoException& e) {
        return StatusOf(e);
    }
    m_pDataBase = database.release();

    // The catalogue lookups go by the selection, so it comes first; it stays
    // set whatever the tables' outcome.
    if (GCVarnelCFile* selector = GetShareDBSelectorObject()) selector->m_nShareDBKind = nDBKind;

    std::uint32_t status = 0;
    const std::int32_t tableCount = GetTableCount(nDBKind);
    for (std::int32_t table = 0; table < tableCount && status == 0; ++table) {
        status = CreateTable(static_cast<std::uint16_t>(table), m_pDataBase);
    }

    const std::uint32_t closeStatus = CloseDataBase();
    return status != 0 ? status : closeStatus;
}

std::uint32_t GCVarnelShareDBHandler::CreateTable(std::uint16_t nTableKind, CDaoDatabase* pDataBase) {
    char tableName[kTableNameSize] = {};
    GetTableName(nTableKind, tableName);

    try {
        CDaoTableDef tableDef(pDataBase);
        tableDef.Create(tableName, 0);
        const std::int32_t fieldCount = GetFieldCount(nTableKind);
        for (std::int32_t position = 0; position < fieldCount; ++position) {
            _STFIELDDATA field{};
            if (!GetFieldData(nTableKind, position, &field)) continue;
            tableDef.CreateField(field.szFieldName, field.nFieldType, field.lFieldSize, 0);
        }
        tableDef.Append();
    } catch (const CDaoException& e) {
        return StatusOf(e);
    }

    if (!IsOneRecordTable(nTableKind)) return 0;

    // The one row of a one-record table, holding the catalogue defaults.
    const std::string sql = std::string("Select * From [") + tableName + "]";
    if (const std::uint32_t status = OpenRecordset(sql.c_str(), kOpenDynaset, kOptionInconsistent)) return status;
    std::uint32_t status = 0;
    try {
        m_pRecordset->AddNew();
        status = SetDefaultData(nTableKind, m_pRecordset);
        // A row whose defaults could not all be set is not added.
        if (status == 0) m_pRecordset->Update();
    } catch (const CDaoException& e) {
        status = StatusOf(e);
    }
    const std::uint32_t closeStatus = CloseRecordset();
    return status != 0 ? status : closeStatus;
}
