/*
 * Starts wx before the tests run and shuts it down afterwards; if an application object already
 * exists, both steps are skipped.
 */
#pragma once
// Starts wx once for the scene library's gui tests (under xvfb-run).
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

class SceneWxEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (wxTheApp)
            return;
        wxApp::SetInstance(new wxApp);
        // Static, so the arguments outlive SetUp.
        static int argc = 1;
        static char name[] = "test_scene_gui";
        static char* argv[] = {name, nullptr};
        ASSERT_TRUE(wxEntryStart(argc, argv)) << "wx cannot start: is there a display (DISPLAY, xvfb-run)?";
        ASSERT_TRUE(wxTheApp->CallOnInit());
        m_Started = true;
    }
    void TearDown() override
    {
        if (m_Started)
            wxEntryCleanup();
    }

private:
    bool m_Started = false;
};
