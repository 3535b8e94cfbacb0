// A handler bound to a manager whose network-information folder is a fresh
// temporary folder, with its workspace open.
//
// The internals behind the handler are reached through its session
// (module/SessionOf.h), e.g. varnel::SessionOf(handler).GetFieldCount(kind).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <VarnelHost/GCDataQuessor.h>
#include <VarnelHost/GCDataQuessorManager.h>
#include <VarnelNetDB/GCVarnelShareDBHandler.h>

#include "TempDir.h"
#include "dbfile/DbFile.h"
#include "module/SessionOf.h"
#include "records/Records.h"
#include "storage/Session.h"

// Session calls the tests make behind the handler, with the host's status.
inline std::uint32_t CloseDataBase(GCVarnelShareDBHandler& h) {
    return varnel::SessionOf(h).CloseDataBase().ToHost();
}
inline std::uint32_t OpenRecordset(GCVarnelShareDBHandler& h, const char* sql, std::int32_t type = varnel::kOpenDynaset,
                                   std::int32_t options = varnel::kOptionInconsistent) {
    return varnel::SessionOf(h).OpenRecordset(sql, type, options).ToHost();
}
inline std::uint32_t CloseRecordset(GCVarnelShareDBHandler& h) {
    return varnel::SessionOf(h).CloseRecordset().ToHost();
}
inline CDaoRecordset* recordset(GCVarnelShareDBHandler& h) {
    return varnel::SessionOf(h).m_pRecordset;
}

class HandlerTest : public ::testing::Test {
protected:
    HandlerTest() : manager(std::make_unique<GCDataQuessorManager>(dir.path().c_str())) {
        manager->SetActiveQuessor(&quessor);
        handler.SetTarnManagerAddr(manager.get());
    }

    void SetUp() override { ASSERT_EQ(handler.Initialize(), 0u); }
    void TearDown() override {
        handler.CloseShareDataBase();
        handler.Terminate();
    }

    // Creates the share database (and so selects kind 0).
    void CreateDatabase() { ASSERT_EQ(handler.CreateShareDataBase(0), 0u); }

    std::string DatabasePath() const { return dir.file("NetworkInformation.mdb"); }
    std::uint16_t Selector() { return quessor.ResidentFile().m_nShareDBKind; }

    // The calling interface exactly as a host sees it.
    GCVarnelShareDBHandler_Abstruct& api() { return handler; }

    TempDir dir;
    GCDataQuessor quessor;
    std::unique_ptr<GCDataQuessorManager> manager;
    GCVarnelShareDBHandler handler;
};
