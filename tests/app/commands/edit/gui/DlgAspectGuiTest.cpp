// The colours and aspect dialog on real wx controls (under Xvfb): eight tabs
// in their order, opened on the Cloud tab for two selected clouds; Cancel
// puts the previewed colour back. A screenshot is kept for review.
#include <gtest/gtest.h>

#include <wx/bookctrl.h>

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
#include "tests/app/WxGuiTest.h"

// Opens the aspect dialog over a document with two selected clouds, checks its tabs on the real
// book control, and follows one colour change through preview and cancellation. The clouds start
// at 0x336699; setting the page's colour changes the first one at once, and stopping the dialog
// has to bring the old value back. The UI backend is installed before the dialog is created and
// removed after it is gone.
class AspectDialogGui : public SettingsFixture {};

TEST_F(AspectDialogGui, EightTabsOpenOnTheCloudTab)
{
    // The preferences are global, so they are saved here and put back at the end to keep the
    // dialog's effects out of other tests.
    const Preference saved = PrefGlobal;
    // The backend is given a pointer to this local, which therefore has to stay alive until the
    // backend is uninstalled.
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
        auto* book = dynamic_cast<wxBookCtrlBase*>(peer->Control(DlgAspect::IDC_TAB));
        ASSERT_NE(book, nullptr);
        ASSERT_EQ(book->GetPageCount(), 8u);
        const char* titles[] = {"General", "Point", "Cloud", "Polyline", "Set of polylines", "Mesh", "Surface", "VtnCAD"};
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(book->GetPageText(i), titles[i]);
        EXPECT_EQ(book->GetSelection(), DlgAspect::Cloud);
        static_cast<DlgAspectCloud*>(dlg.Page(DlgAspect::Cloud))->m_SelectionColor.SetColor(0x00FF00);
        EXPECT_EQ(clouds[0]->GetColor(0), 0x00FF00ul);

        EXPECT_FALSE(KeepScreenshot(WindowShot(peer->Window()), "DlgAspect-cloud.png").empty());
        // Ends the dialog the way Cancel does, without a click.
        dlg.StopCommand();
        EXPECT_TRUE(dlg.HasEnded());
    }
    EXPECT_EQ(clouds[0]->GetColor(0), 0x336699ul);
    EXPECT_EQ(script.Unconsumed(), 0u);
    VtnUi::Install(nullptr);
    PrefGlobal = saved;
}
