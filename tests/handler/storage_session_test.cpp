// Closing a session once: explicitly with the commit's outcome, or on the
// way out of the scope.

#include <VarnelDao/CDaoException.h>
#include <VarnelDao/JetError.h>

#include "HandlerFixture.h"
#include "schema/Catalogue.h"

namespace {

// Checks when a varnel::SessionCloser closes the handler's session and which status comes out.
// Each test opens a session over the Host rows, puts a closer on it and reads the session's two
// engine pointers to see whether it is still open. One test leaves the closing to the unwinding of
// an exception; the others call Close() with a status and compare what it returns.
constexpr const char* kHostRows = "Select * From [Host]";

class StorageSession : public HandlerTest {
protected:
    void SetUp() override {
        HandlerTest::SetUp();
        CreateDatabase();
    }
    varnel::Session& session() { return varnel::SessionOf(handler); }
    bool Open() { return session().OpenSession(0, kHostRows, varnel::kOpenDynaset, varnel::kOptionInconsistent).ok(); }
    // Either pointer still set counts as open, so a false result means that both are null.
    bool IsOpen() { return session().m_pDataBase != nullptr || session().m_pRecordset != nullptr; }
};

TEST_F(StorageSession, ScopeEndClosesAlsoWhenTheEngineRaises) {
    ASSERT_TRUE(Open());
    try {
        // Declared inside the try block, so its destructor has run before the check below.
        varnel::SessionCloser closer(session());
        dao::ThrowJetError(dao::jet::kItemNotFound);
    } catch (const CDaoException&) {
    }
    EXPECT_FALSE(IsOpen());
}

TEST_F(StorageSession, ExplicitCloseReportsAndTheScopeEndLeavesTheNextSessionAlone) {
    ASSERT_TRUE(Open());
    {
        varnel::SessionCloser closer(session());
        EXPECT_EQ(closer.Close(varnel::Status::Ok()), varnel::Status::Ok());
        EXPECT_FALSE(IsOpen());
        EXPECT_EQ(closer.Close(varnel::Status::Absent()), varnel::Status::Absent()) << "closes only once";
        // A session opened after the explicit close is not the closer's.
        ASSERT_TRUE(Open());
    }
    // The closer is gone by now, so the test must close this second session itself.
    EXPECT_TRUE(IsOpen());
    EXPECT_EQ(session().CloseSession(varnel::Status::Ok()), varnel::Status::Ok());
}

TEST_F(StorageSession, AFailedOperationKeepsItsStatusOverTheClose) {
    ASSERT_TRUE(Open());
    varnel::SessionCloser closer(session());
    EXPECT_EQ(closer.Close(varnel::Status::Engine(dao::jet::kFieldTooSmall)),
              varnel::Status::Engine(dao::jet::kFieldTooSmall));
    EXPECT_FALSE(IsOpen());
}

}  // namespace
