#pragma once
// Test fixture for the printed and exported reports: the settings and the
// in-memory window backend of DialogFixture, and a temporary folder of the
// test's own (TMPDIR), where the reports' temporary pages and pictures go.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>

#include "tests/scene/document/DialogFixture.h"

class ReportFixture : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        const char* tmp = std::getenv("TMPDIR");
        m_SavedTmp = tmp ? std::optional<std::string>(tmp) : std::nullopt;
        m_Tmp = m_Dir + "/tmp";
        ::mkdir(m_Tmp.c_str(), 0700);
        ::setenv("TMPDIR", m_Tmp.c_str(), 1);
    }
    void TearDown() override
    {
        if (m_SavedTmp)
            ::setenv("TMPDIR", m_SavedTmp->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        DialogFixture::TearDown();
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Write(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static bool Exists(const std::string& path)
    {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0;
    }
    std::string m_Tmp;
    std::optional<std::string> m_SavedTmp;
};
