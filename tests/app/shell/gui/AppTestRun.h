#pragma once
// Runs the program's application object in the test process under Xvfb:
// fresh configuration and data folders, scripted answers for message boxes
// and dialogs, the start-up run, a short event pump, and the teardown.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/GLSceneView.h"
#include "app/shell/VortanaAppliApp.h"
#include "app/shell/WndMain.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiScript.h"
#include "platform/ui/VtnUiWxBackend.h"

class AppTestRun {
public:
    // A folder of its own for the profile and the data.
    AppTestRun()
    {
        const char* tmp = std::getenv("TMPDIR");
        m_Dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vtnapp-XXXXXX";
        if (!::mkdtemp(m_Dir.data()))
            ADD_FAILURE() << "no temporary folder";
        std::filesystem::create_directories(m_Dir + "/config/Ostrandel");
        std::filesystem::create_directories(m_Dir + "/data");
        ::setenv("XDG_CONFIG_HOME", (m_Dir + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_Dir + "/data").c_str(), 1);
    }
    ~AppTestRun()
    {
        Stop();
        std::error_code ec;
        std::filesystem::remove_all(m_Dir, ec);
    }

    const std::string& Dir() const { return m_Dir; }
    // A profile that already holds an interface look.
    void WriteLook(unsigned look)
    {
        std::ofstream(m_Dir + "/config/Ostrandel/3DVortana Application.ini")
            << "[Settings]\nApplicationLook=dword:" << look << "\n";
    }

    // Starts the application with the arguments after the program name.
    // Starts in look 213 without the splash and returns the active project's
    // page after a short pump; null, with a failure added, when the program
    // did not start.
    WndChildPanel* StartProject()
    {
        WriteLook(213);
        if (!Start({"-nologo"})) {
            ADD_FAILURE() << "the program did not start";
            return nullptr;
        }
        Pump(300);
        return App().MainFrame()->ActiveProject();
    }

    bool Start(const std::vector<std::string>& args)
    {
        // A "Clear Settings" of an earlier run in this process is not this run's.
        WndMain::SettingsCleared() = false;
        m_WxBefore = wxTheApp != nullptr;
        m_App = new VortanaAppliApp();
        if (m_Setup)
            m_Setup(*m_App);
        wxApp::SetInstance(m_App);
        m_Args = {"Vtnapp60"};
        m_Args.insert(m_Args.end(), args.begin(), args.end());
        for (std::string& a : m_Args)
            m_Argv.push_back(a.data());
        m_Argc = int(m_Argv.size());
        m_Argv.push_back(nullptr);
        if (!wxEntryStart(m_Argc, m_Argv.data()))
            return false;
        // A failed wx check fails the test instead of waiting on a dialog.
        wxSetAssertHandler([](const wxString& file, int line, const wxString&, const wxString& cond,
                              const wxString& msg) {
            ADD_FAILURE() << "wx check failed at " << file << ":" << line << ": " << cond << " " << msg;
        });
        m_Started = true;
        m_Loop = std::make_unique<wxGUIEventLoop>();
        m_Activator = std::make_unique<wxEventLoopActivator>(m_Loop.get());
        auto backend = std::make_unique<VtnUiWxBackend>();
        backend->SetScript(&m_Script);
        VtnUi::Install(std::move(backend));
        return m_App->CallOnInit();
    }

    // Dispatches events for about ms milliseconds.
    void Pump(int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            while (m_Loop->Pending())
                m_Loop->Dispatch();
            m_App->ProcessPendingEvents();
            m_App->ProcessIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    void Stop()
    {
        if (!m_Started)
            return;
        if (WndMain* main = m_App->MainFrame())
            main->Close(true);
        Pump(200);
        m_App->OnExit();
        m_Activator.reset();
        m_Loop.reset();
        VtnUi::Install(nullptr);
        wxEntryCleanup();
        m_Started = false;
        if (m_WxBefore) {
            // The cleanup ended the plain wx the other window tests of this
            // process share (started before the first test): start it again.
            wxApp::SetInstance(new wxApp);
            static int argc = 1;
            static char name[] = "test_app_gui";
            static char* argv[] = {name, nullptr};
            if (wxEntryStart(argc, argv))
                wxTheApp->CallOnInit();
            wxInitAllImageHandlers();
        }
    }

    VortanaAppliApp& App() { return *m_App; }
    VtnUiScript& Script() { return m_Script; }
    std::function<void(VortanaAppliApp&)> m_Setup;

private:
    std::string m_Dir;
    VortanaAppliApp* m_App = nullptr;
    std::vector<std::string> m_Args;
    std::vector<char*> m_Argv;
    int m_Argc = 0;
    bool m_Started = false;
    bool m_WxBefore = false;
    std::unique_ptr<wxGUIEventLoop> m_Loop;
    std::unique_ptr<wxEventLoopActivator> m_Activator;
    VtnUiScript m_Script;
};

// The colour the view kept at its last full paint a fifth of the way in
// from its bottom-left corner, away from the axes and the scale bar.
inline uint32_t KeptColourAwayFromOverlays(const GLSceneView& view)
{
    const wxSize px = view.PixelSize();
    uint32_t rgb = 0xFFFFFFFF;
    EXPECT_TRUE(view.KeptImage().ColourAt(px.x / 5, px.y / 5, rgb));
    return rgb;
}

// Calls tick every period until it answers false: what the user does while a
// command runs a loop of its own (a callback that queued itself again would
// keep a nested loop from ever seeing that it must end).
class StepTimer : public wxTimer {
public:
    explicit StepTimer(std::function<bool()> tick) : m_Tick(std::move(tick)) {}
    void Notify() override
    {
        if (!m_Tick())
            Stop();
    }

private:
    std::function<bool()> m_Tick;
};
