#pragma once
// In-memory application object and user interface for the document tests:
// cursors are names, message boxes answer from a script and are recorded.
#include <deque>
#include <string>
#include <vector>

#include "scene/document/CVtnDCompApp.h"
#include "scene/document/VtnDCompUi.h"
#include "scene/document/VtnMainApp.h"

class FakeMainApp : public VtnMainApp {
public:
    VtnCursorHandle SetCursorByName(const char16_t* name) override
    {
        VtnCursorHandle previous = m_Cursor;
        // The handle is the name's own address, not a copy, so tests compare pointers and the
        // string must stay alive while it is the cursor.
        m_Cursor = name;
        ++m_Changes;
        return previous;
    }
    VtnCursorHandle SetCursorHandle(VtnCursorHandle cursor) override
    {
        VtnCursorHandle previous = m_Cursor;
        m_Cursor = cursor;
        ++m_Changes;
        return previous;
    }
    VtnString GetAppPath(bool folderOnly) override { return VtnString(folderOnly ? "/opt/vtn/" : "/opt/vtn/app"); }

    VtnCursorHandle m_Cursor = nullptr;
    int m_Changes = 0;
};

class FakeUi : public VtnDCompUi {
public:
    struct Shown {
        std::u16string text;
        unsigned int type;
    };
    int MessageBox(const VtnString& text, unsigned int type) override
    {
        // A null text is recorded as an empty string, because building a u16string from a null
        // pointer is undefined.
        m_Shown.push_back({text.m_Wide ? std::u16string(text.m_Wide) : std::u16string(), type});
        // With no scripted answer left, the box answers OK whatever buttons its type asks for.
        if (m_Answers.empty())
            return VTN_IDOK;
        const int answer = m_Answers.front();
        m_Answers.pop_front();
        return answer;
    }
    void MessageBeep(unsigned int type) override { m_Beeps.push_back(type); }

    std::deque<int> m_Answers;
    std::vector<Shown> m_Shown;
    std::vector<unsigned int> m_Beeps;
};

// Installs a fake application and interface for the life of a test.
class FakeAppScope {
public:
    FakeAppScope()
    {
        CVtnDCompApp::SetMainAppli(&m_App, nullptr);
        CVtnDCompApp::SetUi(&m_Ui);
    }
    ~FakeAppScope()
    {
        // The pointers are set to null, not back to earlier values, so an outer scope would be
        // disconnected when an inner one ends.
        CVtnDCompApp::SetMainAppli(nullptr, nullptr);
        CVtnDCompApp::SetUi(nullptr);
    }
    FakeMainApp m_App;
    FakeUi m_Ui;
};
