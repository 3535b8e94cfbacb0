// A host built only against the public headers and the host library: it
// loads the plug-in by path, finds the factory by name and drives the
// handler through its virtual interface.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include <VarnelHost/GCDataQuessor.h>
#include <VarnelHost/GCDataQuessorManager.h>
#include <VarnelNetDB/GCVarnelShareDBHandler.h>

#include "TempDir.h"

namespace {

using Factory = std::int32_t (*)(GCVarnelShareDBHandler_Abstruct**);

// Owns one dlopen handle. Copying is deleted because a second owner would call dlclose on the same
// handle again. A handler's code lives in the plug-in, so each test deletes its handlers before
// its Plugin goes out of scope.
class Plugin {
public:
    // RTLD_NOW resolves the plug-in's undefined symbols here, so a missing one shows as a null
    // handle rather than at a later call.
    Plugin() : m_handle(dlopen(VARNEL_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL)) {}
    ~Plugin() {
        if (m_handle) dlclose(m_handle);
    }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    bool loaded() const { return m_handle != nullptr; }
    // Call this only after loaded() is true, because dlsym needs the handle of a loaded library.
    // The result is null when the name is not exported.
    Factory factory() const { return reinterpret_cast<Factory>(dlsym(m_handle, "GetVarnelShareDBObject")); }

private:
    void* m_handle;
};

TEST(HostDlopen, FactoryIsFoundByItsPlainName) {
    Plugin plugin;
    ASSERT_TRUE(plugin.loaded()) << dlerror();
    Factory make = plugin.factory();
    ASSERT_NE(make, nullptr);
    GCVarnelShareDBHandler_Abstruct* a = nullptr;
    GCVarnelShareDBHandler_Abstruct* b = nullptr;
    EXPECT_EQ(make(&a), 1);
    EXPECT_EQ(make(&b), 1);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(a, b);
    delete a;
    delete b;
}

TEST(HostDlopen, LifeCycleThroughTheVirtualInterface) {
    Plugin plugin;
    ASSERT_TRUE(plugin.loaded()) << dlerror();
    TempDir dir;
    GCDataQuessorManager manager(dir.path().c_str());
    GCDataQuessor quessor;
    manager.SetActiveQuessor(&quessor);

    GCVarnelShareDBHandler_Abstruct* handler = nullptr;
    ASSERT_EQ(plugin.factory()(&handler), 1);
    handler->SetTarnManagerAddr(&manager);
    EXPECT_EQ(handler->GetTarnManagerAddr(), &manager);
    // Terminate before any Initialize must succeed too.
    EXPECT_EQ(handler->Terminate(), 0u);
    ASSERT_EQ(handler->Initialize(), 0u);

    EXPECT_EQ(handler->CreateShareDataBase(0), 0u);
    EXPECT_EQ(quessor.ResidentFile().m_nShareDBKind, 0);
    std::ifstream file(dir.file("NetworkInformation.mdb"), std::ios::binary);
    // The header is 16 bytes, 15 characters and a null byte. The expected string is given its
    // length, or it would stop before that null.
    std::string header(16, '\0');
    file.read(header.data(), 16);
    EXPECT_EQ(header, std::string("SQLite format 3\0", 16));

    EXPECT_EQ(handler->CloseShareDataBase(), 0u);
    EXPECT_EQ(quessor.ResidentFile().m_nShareDBKind, 0xFFFF);
    EXPECT_EQ(handler->OpenShareDataBase(0, 1), 0u);
    std::int32_t host = 0;
    EXPECT_EQ(handler->GetHostStation(&host), 0u);
    // A fresh database names no host station. The variable starts at 0, so -1 proves that the call
    // wrote it.
    EXPECT_EQ(host, -1);
    EXPECT_EQ(handler->CloseShareDataBase(), 0u);
    EXPECT_EQ(handler->Terminate(), 0u);
    delete handler;
}

TEST(HostDlopen, HandlerDeletedWithItsWorkspaceOpen) {
    Plugin plugin;
    ASSERT_TRUE(plugin.loaded()) << dlerror();
    GCVarnelShareDBHandler_Abstruct* handler = nullptr;
    ASSERT_EQ(plugin.factory()(&handler), 1);
    ASSERT_EQ(handler->Initialize(), 0u);
    // Deleting through the base class needs its destructor to be virtual. Terminate is left out on
    // purpose, so the destructor has to do its work.
    GCVarnelErrorHandler* base = handler;
    delete base;  // closes and releases the workspace first
}

}  // namespace
