// The feature line tool on real wx controls (under Xvfb): its tabs follow
// the steps (step 1 alone at the start; steps 2 and 3 once the feature line
// is taken, step 1 then refused) and a click on a disabled tab keeps the
// current one.
#include <gtest/gtest.h>

#include <wx/aui/auibook.h>

#include <memory>

#include "app/commands/sections/DlgFeatureBorderFictiveLines.h"
#include "app/commands/sections/DlgFeatureLine2.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiScript.h"
#include "platform/ui/VtnUiWxBackend.h"
#include "platform/ui/VtnWxDialogPeer.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/app/WxGuiTest.h"
#include "tests/app/commands/sections/FilletedBox.h"

TEST(DlgFeatureBorderFictiveLinesGui, TabsFollowTheStepsAndDisabledTabsAreRefused)
{
    VtnUiScript script;
    auto backend = std::make_unique<VtnUiWxBackend>();
    backend->SetScript(&script);
    VtnUi::Install(std::move(backend));
    {
        DCompTree doc;
        fillet_test::FilletedBox b;
        topotest::Mesh m;
        fillet_test::BuildFilletedBox(m, b, 1.0, false);
        auto* comp = new DPolyhedron(m.poly);
        m.poly = nullptr;
        doc.CompInsert(comp, 0, doc.m_GroupMesh, 0);
        doc.SelectionInsert(comp);
        std::unique_ptr<DlgFeatureBorderFictiveLines> tool = DlgFeatureBorderFictiveLines::Start(doc);
        ASSERT_TRUE(tool);
        auto* peer = dynamic_cast<VtnWxDialogPeer*>(tool->Peer());
        ASSERT_NE(peer, nullptr);
        auto* book = dynamic_cast<wxAuiNotebook*>(peer->Control(DlgFeatureBorderFictiveLines::IDC_TAB));
        ASSERT_NE(book, nullptr);
        // At the start: step 1 only.
        EXPECT_EQ(book->GetSelection(), 0);
        for (int tab : {1, 2}) {
            book->SetSelection(tab);
            EXPECT_EQ(book->GetSelection(), 0) << "tab " << tab;
        }
        // The line taken (one-line mode): step 1 refused, steps 2 and 3 open.
        tool->m_Page1->TakeFeatureLines();
        tool->m_Tabs.SelectTab(1);
        EXPECT_EQ(book->GetSelection(), 1);
        book->SetSelection(0);
        EXPECT_EQ(book->GetSelection(), 1);
        book->SetSelection(2);
        EXPECT_EQ(book->GetSelection(), 2);
        // By code too.
        EXPECT_EQ(tool->m_Tabs.SelectTab(0), 0);
        EXPECT_EQ(book->GetSelection(), 2);
        EXPECT_FALSE(KeepScreenshot(WindowShot(peer->Window()), "DlgFeatureBorderFictiveLines.png").empty());
        // "Reset": step 1 alone again, selected.
        tool->OnReset();
        EXPECT_EQ(book->GetSelection(), 0);
        book->SetSelection(1);
        EXPECT_EQ(book->GetSelection(), 0);
        VtnDialogDriver(*tool).Close();
        EXPECT_FALSE(tool->IsWindow());
        EXPECT_EQ(doc.m_GroupTemp->m_Children.m_Count, 0u);
    }
    EXPECT_EQ(script.Unconsumed(), 0u);
    VtnUi::Install(nullptr);
}
