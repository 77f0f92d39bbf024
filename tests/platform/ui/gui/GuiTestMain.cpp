// Starts wx once for the gui tests (which run under Xvfb) and turns wx
// assertions into test failures instead of message boxes.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>

namespace {
class WxEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // No macro makes the application object here, so it is set by hand before wxEntryStart
        // needs it.
        wxApp::SetInstance(new wxApp);
        // Static, so the arguments outlive SetUp for whatever in wx still points at them.
        static int argc = 1;
        static char name[] = "test_platform_ui_gui";
        static char* argv[] = {name, nullptr};
        ASSERT_TRUE(wxEntryStart(argc, argv)) << "wx cannot start: is there a display (DISPLAY, xvfb-run)?";
        ASSERT_TRUE(wxTheApp->CallOnInit());
        wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
            ADD_FAILURE() << "wx assertion " << cond.utf8_str() << " in " << func.utf8_str() << " (" << file.utf8_str()
                          << ":" << line << "): " << msg.utf8_str();
        });
        // A failed ASSERT above returns from SetUp early and leaves this false, so TearDown does
        // not clean up a wx that did not start.
        m_started = true;
    }
    void TearDown() override
    {
        if (m_started)
            wxEntryCleanup();
    }

private:
    bool m_started = false;
};
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new WxEnvironment);
    return RUN_ALL_TESTS();
}
