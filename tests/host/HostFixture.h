// A host as a real one is built: the plug-in loaded by path, the factory
// found by name, a handler bound to a manager over a fresh folder and
// initialised. Only the public headers and the host library are used.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <VarnelHost/GCDataQuessor.h>
#include <VarnelHost/GCDataQuessorManager.h>
#include <VarnelNetDB/GCVarnelShareDBHandler.h>

#include "TempDir.h"

class HostTest : public ::testing::Test {
protected:
    using Factory = std::int32_t (*)(GCVarnelShareDBHandler_Abstruct**);

    HostTest() : m_plugin(dlopen(VARNEL_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL)), m_manager(m_dir.path().c_str()) {
        m_manager.SetActiveQuessor(&m_quessor);
    }
    ~HostTest() override {
        if (m_plugin) dlclose(m_plugin);
    }

    void SetUp() override {
        ASSERT_NE(m_plugin, nullptr) << dlerror();
        auto make = reinterpret_cast<Factory>(dlsym(m_plugin, "GetVarnelShareDBObject"));
        ASSERT_NE(make, nullptr);
        ASSERT_EQ(make(&m_handler), 1);
        m_handler->SetTarnManagerAddr(&m_manager);
        ASSERT_EQ(m_handler->Initialize(), 0u);
    }
    void TearDown() override {
        if (m_handler) {
            m_handler->CloseShareDataBase();
            m_handler->Terminate();
            delete m_handler;
        }
    }

    GCVarnelShareDBHandler_Abstruct& db() { return *m_handler; }

    void* m_plugin;
    TempDir m_dir;
    GCDataQuessor m_quessor;
    GCDataQuessorManager m_manager;
    GCVarnelShareDBHandler_Abstruct* m_handler = nullptr;
};
