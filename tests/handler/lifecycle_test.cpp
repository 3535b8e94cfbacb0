// Handler life cycle: factory, workspace, selection.

#include <memory>

#include "HandlerFixture.h"

namespace {

// Calls into the core behind the handler.
bool HasWorkspace(GCVarnelShareDBHandler& h) {
    return varnel::SessionOf(h).m_pWorkSpace != nullptr;
}
bool HasDatabaseOrRecordset(GCVarnelShareDBHandler& h) {
    return varnel::SessionOf(h).m_pDataBase != nullptr || varnel::SessionOf(h).m_pRecordset != nullptr;
}

TEST(Lifecycle, FactoryMakesDistinctHandlers) {
    GCVarnelShareDBHandler_Abstruct* first = nullptr;
    GCVarnelShareDBHandler_Abstruct* second = nullptr;
    // The factory returns 1 for success and 0 for a null argument, the reverse of the handler's
    // own calls, where 0 is success. The caller owns the object and deletes it.
    EXPECT_EQ(GetVarnelShareDBObject(&first), 1);
    EXPECT_EQ(GetVarnelShareDBObject(&second), 1);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(GetVarnelShareDBObject(nullptr), 0);
    delete first;
    GCVarnelErrorHandler* asBase = second;  // deletion through any class of the tree
    delete asBase;
}

TEST(Lifecycle, TerminateWithoutInitializeAndTwice) {
    GCVarnelShareDBHandler handler;
    EXPECT_EQ(handler.Terminate(), 0u);
    EXPECT_EQ(handler.Terminate(), 0u);
    EXPECT_FALSE(HasWorkspace(handler));
    EXPECT_FALSE(HasDatabaseOrRecordset(handler));
}

TEST(Lifecycle, InitializeOpensOneWorkspaceAndASecondCallKeepsIt) {
    GCVarnelShareDBHandler handler;
    EXPECT_EQ(handler.Initialize(), 0u);
    EXPECT_TRUE(HasWorkspace(handler));
    EXPECT_EQ(handler.Initialize(), 0u);
    EXPECT_EQ(handler.Terminate(), 0u);
    EXPECT_FALSE(HasWorkspace(handler));
    EXPECT_EQ(handler.Initialize(), 0u);  // again after Terminate
    // The destructor closes the still-open workspace (checked by the sanitizer build).
}

TEST_F(HandlerTest, LifecycleSelectionIsStoredInTheActiveQuessor) {
    // 0xFFFF marks that no database kind is selected; closing puts this value back.
    EXPECT_EQ(Selector(), 0xFFFF);
    EXPECT_EQ(api().OpenShareDataBase(0, 0), 0u);
    EXPECT_EQ(Selector(), 0);
    EXPECT_EQ(api().OpenShareDataBase(5, 1), 0u);  // any value is stored; the mode has no effect
    EXPECT_EQ(Selector(), 5);
    EXPECT_EQ(api().CloseShareDataBase(), 0u);
    EXPECT_EQ(Selector(), 0xFFFF);
}

TEST_F(HandlerTest, LifecycleSelectionFollowsTheActiveQuessorAndWorksBeforeInitialize) {
    // This handler is not initialized, yet it can select: the selection goes through the shared
    // manager to the active quessor and needs no workspace.
    GCVarnelShareDBHandler fresh;
    fresh.SetTarnManagerAddr(manager.get());
    EXPECT_EQ(fresh.OpenShareDataBase(3, 0), 0u);
    EXPECT_EQ(Selector(), 3);

    GCDataQuessor other;
    manager->SetActiveQuessor(&other);
    // The active quessor is looked up at the time of the call, so the same handler now stores 0 in
    // the other one, while the first keeps 3.
    EXPECT_EQ(api().OpenShareDataBase(0, 0), 0u);
    EXPECT_EQ(other.ResidentFile().m_nShareDBKind, 0);
    EXPECT_EQ(Selector(), 3);  // the first quessor keeps its own selection
    // The other quessor is local to this test, so the manager must stop pointing at it before it
    // is destroyed.
    manager->SetActiveQuessor(&quessor);
}

TEST(Lifecycle, SelectionWithoutManagerOrQuessorFailsWithoutCrashing) {
    GCVarnelShareDBHandler handler;
    // Two stages of missing setup give the same status 1: first no manager at all, then a manager
    // without an active quessor.
    EXPECT_EQ(handler.OpenShareDataBase(0, 0), 1u);
    EXPECT_EQ(handler.CloseShareDataBase(), 1u);
    GCDataQuessorManager manager("/tmp");
    handler.SetTarnManagerAddr(&manager);
    EXPECT_EQ(handler.OpenShareDataBase(0, 0), 1u);
    EXPECT_EQ(handler.CloseShareDataBase(), 1u);
}

}  // namespace
