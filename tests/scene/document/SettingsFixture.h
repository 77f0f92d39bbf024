#pragma once
// Test fixture: the configuration and data folders of the settings point to
// a fresh folder of each test, so the profile and the settings file start
// empty and never touch the user's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 2; ++i) {
            const char* value = std::getenv(kNames[i]);
            m_Saved[i] = value ? std::optional<std::string>(value) : std::nullopt;
        }
        const char* tmp = std::getenv("TMPDIR");
        m_Dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vtnsettings-XXXXXX";
        ASSERT_NE(::mkdtemp(m_Dir.data()), nullptr);
        ::setenv("XDG_CONFIG_HOME", (m_Dir + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_Dir + "/data").c_str(), 1);
    }
    void TearDown() override
    {
        for (int i = 0; i < 2; ++i) {
            if (m_Saved[i])
                ::setenv(kNames[i], m_Saved[i]->c_str(), 1);
            else
                ::unsetenv(kNames[i]);
        }
        std::filesystem::remove_all(m_Dir);
    }

    std::string ProfilePath() const { return m_Dir + "/config/Ostrandel/3DVortana Application.ini"; }
    std::string SettingsPath() const { return m_Dir + "/data/Ostrandel/3DVortanaApplication.ini"; }

    static std::string Contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    static void Write(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    static constexpr const char* kNames[2] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME"};
    std::optional<std::string> m_Saved[2];
    std::string m_Dir;
};
