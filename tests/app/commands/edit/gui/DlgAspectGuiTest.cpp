// The colours and aspect dialog on real wx controls (under Xvfb): eight tabs
// in their order, opened on the Cloud tab for two selected clouds; Cancel
// puts the previewed colour back. A screenshot is kept for review.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/notebook.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/commands/edit/DlgAspect.h"
#include "app/commands/edit/DlgAspectCloud.h"
#include "core/cloud/GCloud.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiScript.h"
#include "platform/ui/VtnUiWxBackend.h"
#include "platform/ui/VtnWxDialogPeer.h"
#include "scene/components/DCloud.h"
#include "scene/document/DCompTree.h"
#include "scene/document/Preference.h"
#include "scene/document/SettingsFixture.h"

namespace {

class AspectWxEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (wxTheApp)
            return;
        wxApp::SetInstance(new wxApp);
        static int argc = 1;
        static char name[] = "test_app_gui";
        static char* argv[] = {name, nullptr};
        ASSERT_TRUE(wxEntryStart(argc, argv)) << "wx cannot start: is there a display (DISPLAY, xvfb-run)?";
        ASSERT_TRUE(wxTheApp->CallOnInit());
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
const auto* const g_AspectEnvironment = ::testing::AddGlobalTestEnvironment(new AspectWxEnvironment);

}  // namespace

class AspectDialogGui : public SettingsFixture {};

TEST_F(AspectDialogGui, EightTabsOpenOnTheCloudTab)
{
    const Preference saved = PrefGlobal;
    VtnUiScript script;
    auto backend = std::make_unique<VtnUiWxBackend>();
    backend->SetScript(&script);
    VtnUi::Install(std::move(backend));
    DCompTree doc;
    DCloud* clouds[2];
    for (DCloud*& c : clouds) {
        auto* cloud = new GCloud();
        cloud->AddPointInMemory(GPointDouble(0, 0, 0));
        c = new DCloud(cloud);
        c->SetColors(0x336699UL);
        doc.CompInsert(c, 0, doc.m_GroupCloud, 0);
        doc.SelectionInsert(c);
    }
    {
        DlgAspect dlg(&doc);
        ASSERT_TRUE(dlg.Create());
        auto* peer = dynamic_cast<VtnWxDialogPeer*>(dlg.Peer());
        ASSERT_NE(peer, nullptr);
        auto* book = dynamic_cast<wxNotebook*>(peer->Control(DlgAspect::IDC_TAB));
        ASSERT_NE(book, nullptr);
        ASSERT_EQ(book->GetPageCount(), 8u);
        const char* titles[] = {"General", "Point", "Cloud", "Polyline", "Set of polylines", "Mesh", "Surface", "VtnCAD"};
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(book->GetPageText(i), titles[i]);
        EXPECT_EQ(book->GetSelection(), DlgAspect::Cloud);
        static_cast<DlgAspectCloud*>(dlg.Page(DlgAspect::Cloud))->m_SelectionColor.SetColor(0x00FF00);
        EXPECT_EQ(clouds[0]->GetColor(0), 0x00FF00ul);

        wxWindow* window = peer->Window();
        window->Update();
        wxYield();
        const wxSize size = window->GetClientSize();
        wxBitmap shot(size.GetWidth(), size.GetHeight());
        {
            wxClientDC source(window);
            wxMemoryDC target(shot);
            target.Blit(0, 0, size.GetWidth(), size.GetHeight(), &source, 0, 0);
        }
        const char* folder = std::getenv("VTN_SCREENSHOTS");
        const std::filesystem::path file =
            (folder && *folder ? std::filesystem::path(folder) : std::filesystem::current_path()) / "DlgAspect-cloud.png";
        EXPECT_TRUE(shot.ConvertToImage().SaveFile(file.string(), wxBITMAP_TYPE_PNG));
        std::printf("screenshot: %s\n", file.string().c_str());
        dlg.StopCommand();
        EXPECT_TRUE(dlg.HasEnded());
    }
    EXPECT_EQ(clouds[0]->GetColor(0), 0x336699ul);
    EXPECT_EQ(script.Unconsumed(), 0u);
    VtnUi::Install(nullptr);
    PrefGlobal = saved;
}
