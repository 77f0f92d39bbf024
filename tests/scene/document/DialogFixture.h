#pragma once
// Test fixture for dialogs over the document: settings folders of the test's
// own (SettingsFixture) and a fresh in-memory window backend whose scripted
// answers must all be used by the end of the test.
#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiMemoryBackend.h"
#include "platform/ui/VtnUiScript.h"
#include "tests/scene/document/SettingsFixture.h"

class DialogFixture : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        auto backend = std::make_unique<VtnUiMemoryBackend>();
        m_Backend = backend.get();
        VtnUi::Install(std::move(backend));
    }
    void TearDown() override
    {
        EXPECT_EQ(Script().Unconsumed(), 0u) << "scripted answers left unused";
        VtnUi::Install(nullptr);
        SettingsFixture::TearDown();
    }
    VtnUiScript& Script() { return m_Backend->Script(); }

    VtnUiMemoryBackend* m_Backend = nullptr;
};
