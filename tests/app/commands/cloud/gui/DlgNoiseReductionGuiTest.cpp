// The filter / explode clouds dialog on real wx controls (under Xvfb): each
// filter type shows its own controls, and the explosion preview runs.
#include <gtest/gtest.h>

#include <memory>

#include "app/commands/cloud/DlgNoiseReduction.h"
#include "core/cloud/GCloud.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiScript.h"
#include "platform/ui/VtnUiWxBackend.h"
#include "platform/ui/VtnWxDialogPeer.h"
#include "scene/components/DCloud.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/app/WxGuiTest.h"

// Builds a cloud of two well separated blocks of points, opens the filter dialog on it and drives
// it through the driver, while the peer gives access to the real controls whose visibility is
// checked. Switching type must swap the controls, previewing must put its result in the temporary
// group, and cancelling must close the dialog and empty that group again.
TEST(DlgNoiseReductionGui, EachFilterTypeShowsItsControls)
{
    VtnUiScript script;
    auto backend = std::make_unique<VtnUiWxBackend>();
    backend->SetScript(&script);
    VtnUi::Install(std::move(backend));
    {
        // This scope destroys the dialog, then the document it was started on, before the backend
        // is uninstalled below.
        DCompTree doc;
        auto* cloud = new GCloud(0);
        // Each block is a 4 x 4 x 4 grid spaced 0.1: i = 21 gives (0.1, 0.1, 0.1). The blocks span
        // x from 0 to 0.3 and from 10 to 10.3, so the distance 0.5 typed below separates them
        // without splitting either.
        for (int b = 0; b < 2; ++b)
            for (int i = 0; i < 64; ++i)
                cloud->AddPointInMemory(GPointDouble(10.0 * b + 0.1 * (i % 4), 0.1 * (i / 4 % 4), 0.1 * (i / 16)));
        auto* comp = new DCloud(cloud);
        doc.CompInsert(comp, 0, doc.m_GroupCloud, 0);
        doc.SelectionInsert(comp);
        std::unique_ptr<DlgNoiseReduction> dlg = DlgNoiseReduction::Start(doc);
        ASSERT_TRUE(dlg);
        auto* peer = dynamic_cast<VtnWxDialogPeer*>(dlg->Peer());
        ASSERT_NE(peer, nullptr);
        VtnDialogDriver d(*dlg);
        d.Click(DlgNoiseReduction::IDC_NOISE);
        EXPECT_TRUE(peer->Control(DlgNoiseReduction::IDC_SLIDER)->IsShown());
        EXPECT_FALSE(peer->Control(DlgNoiseReduction::IDC_PREVIEW)->IsShown());
        d.Click(DlgNoiseReduction::IDC_EXPLODE_DISTANCE);
        EXPECT_FALSE(peer->Control(DlgNoiseReduction::IDC_SLIDER)->IsShown());
        EXPECT_TRUE(peer->Control(DlgNoiseReduction::IDC_MAX_DIST)->IsShown());
        d.SetText(DlgNoiseReduction::IDC_MAX_DIST, "0.5");
        d.Click(DlgNoiseReduction::IDC_PREVIEW);
        EXPECT_EQ(doc.m_GroupTemp->m_Children.m_Count, 2u);
        d.Click(DlgNoiseReduction::IDC_REDUCE);
        EXPECT_TRUE(peer->Control(DlgNoiseReduction::IDC_NB_REDUCE)->IsShown());
        EXPECT_FALSE(peer->Control(DlgNoiseReduction::IDC_MAX_DIST)->IsShown());
        EXPECT_FALSE(KeepScreenshot(WindowShot(peer->Window()), "DlgNoiseReduction-reduce.png").empty());
        d.Click(IDCANCEL);
        EXPECT_FALSE(dlg->IsWindow());
        EXPECT_EQ(doc.m_GroupTemp->m_Children.m_Count, 0u);
    }
    EXPECT_EQ(script.Unconsumed(), 0u);
    VtnUi::Install(nullptr);
}
