#pragma once
// Installs a fresh in-memory window backend for each test, with the built-in
// resources only, and checks at the end that every scripted answer was used.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiMemoryBackend.h"
#include "platform/ui/VtnUiTrace.h"

class UiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto backend = std::make_unique<VtnUiMemoryBackend>();
        m_backend = backend.get();
        VtnUi::Install(std::move(backend));
        VtnResources::Reset();
        VtnUiTrace::SetHook([this](const std::string& line) { traces.push_back(line); });
    }
    void TearDown() override
    {
        EXPECT_EQ(Script().Unconsumed(), 0u) << "scripted answers left unused";
        VtnUiTrace::SetHook({});
        VtnUi::Install(nullptr);
    }
    VtnUiMemoryBackend& Backend() { return *m_backend; }
    VtnUiScript& Script() { return m_backend->Script(); }

    std::vector<std::string> traces;

private:
    VtnUiMemoryBackend* m_backend = nullptr;
};
