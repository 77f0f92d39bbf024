#pragma once
// What the program's window tests share under Xvfb: wx started once for the
// test program (whichever source asks first), and screenshots of windows
// kept for review beside the run (or where VTN_SCREENSHOTS says).
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/window.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

class WxGuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!wxTheApp) {
            wxApp::SetInstance(new wxApp);
            static int argc = 1;
            static char name[] = "test_app_gui";
            static char* argv[] = {name, nullptr};
            ASSERT_TRUE(wxEntryStart(argc, argv)) << "wx cannot start: is there a display (DISPLAY, xvfb-run)?";
            ASSERT_TRUE(wxTheApp->CallOnInit());
            m_started = true;
        }
        wxInitAllImageHandlers();
    }
    void TearDown() override
    {
        if (m_started)
            wxEntryCleanup();
    }

private:
    bool m_started = false;
};
inline const auto* const g_WxGuiEnvironment = ::testing::AddGlobalTestEnvironment(new WxGuiEnvironment);

// The window's client area as it is painted now.
inline wxImage WindowShot(wxWindow* window)
{
    // The window system sizes a window after it was asked to: the shot
    // waits until its place and size have held for a few rounds, so that the new area
    // is laid out and painted rather than left black.
    window->Update();
    wxRect last = window->GetScreenRect();
    for (int round = 0, steady = 0; round < 100 && (round < 5 || steady < 4); ++round) {
        wxYield();
        wxMilliSleep(5);
        const wxRect now = window->GetScreenRect();
        steady = now == last ? steady + 1 : 0;
        last = now;
    }
    const wxSize size = window->GetClientSize();
    wxBitmap shot(size.GetWidth(), size.GetHeight());
    {
        wxClientDC source(window);
        wxMemoryDC target(shot);
        target.Blit(0, 0, size.GetWidth(), size.GetHeight(), &source, 0, 0);
    }
    return shot.ConvertToImage();
}

// Saves a PNG screenshot for review; its path, or an empty path on failure.
inline std::filesystem::path KeepScreenshot(const wxImage& image, const std::string& name)
{
    const char* folder = std::getenv("VTN_SCREENSHOTS");
    const std::filesystem::path file =
        (folder && *folder ? std::filesystem::path(folder) : std::filesystem::current_path()) / name;
    if (!image.SaveFile(file.string(), wxBITMAP_TYPE_PNG))
        return {};
    std::printf("screenshot: %s\n", file.string().c_str());
    return file;
}
