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

#include "platform/ui/VtnUi.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/VtnDCompUi.h"
#include "tests/scene/document/DialogFixture.h"

// The document's messages shown as the program shows them, through the
// window layer (where the test's script answers them).
class ReportUi : public VtnDCompUi {
public:
    int MessageBox(const VtnString& text, unsigned int type) override { return VtnUi::MessageBox(text.ToUtf8(), type); }
    void MessageBeep(unsigned int type) override { VtnUi::MessageBeep(type); }
};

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
        CVtnDCompApp::SetUi(&m_Ui);
    }
    void TearDown() override
    {
        CVtnDCompApp::SetUi(nullptr);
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
    ReportUi m_Ui;
    std::optional<std::string> m_SavedTmp;
};
