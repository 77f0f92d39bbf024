#pragma once
// Test fixture: a private folder under $TMPDIR for each test, and the
// temporary-folder variables (TMPDIR, TMP, TEMP) restored afterwards, so a
// test may point them anywhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

class TempFolderEnvTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* v : kNames) {
            const char* value = std::getenv(v);
            m_Saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
        const char* tmp = std::getenv("TMPDIR");
        m_Dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vtntest-XXXXXX";
        ASSERT_NE(::mkdtemp(m_Dir.data()), nullptr);
    }
    void TearDown() override
    {
        for (std::size_t i = 0; i < m_Saved.size(); ++i) {
            if (m_Saved[i])
                ::setenv(kNames[i], m_Saved[i]->c_str(), 1);
            else
                ::unsetenv(kNames[i]);
        }
        std::filesystem::remove_all(m_Dir);
    }

    std::string Path(const std::string& name) const { return m_Dir + "/" + name; }

    // The bytes of a file; empty when it cannot be read.
    static std::string Contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    static constexpr const char* kNames[3] = {"TMPDIR", "TMP", "TEMP"};
    std::vector<std::optional<std::string>> m_Saved;
    std::string m_Dir;
};
