// The planar sections dialog on real wx controls (under Xvfb): the point
// edits follow the plane type and a preview of a sphere is built.
#include <gtest/gtest.h>

#include <memory>

#include "app/commands/sections/DlgPlanarSections.h"
#include "core/meshedit/MeshEditTestMeshes.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiScript.h"
#include "platform/ui/VtnUiWxBackend.h"
#include "platform/ui/VtnWxDialogPeer.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/app/WxGuiTest.h"

TEST(DlgPlanarSectionsGui, PointEditsFollowThePlaneTypeAndPreviewCuts)
{
    // The backend is handed the address of script, so script is declared first and has to outlive
    // it. The inner block destroys the dialog and the document while the backend is still
    // installed. The closing Install(nullptr) then takes the backend out before script goes out of
    // scope.
    VtnUiScript script;
    auto backend = std::make_unique<VtnUiWxBackend>();
    backend->SetScript(&script);
    VtnUi::Install(std::move(backend));
    {
        DCompTree doc;
        topotest::Mesh m;
        meshedit_test::Icosphere(m, 3, 10.0);
        auto* comp = new DPolyhedron(m.poly);
        // comp now holds the polyhedron. Clearing the pointer leaves m with no hold on it when
        // both are destroyed.
        m.poly = nullptr;
        doc.CompInsert(comp, 0, doc.m_GroupMesh, 0);
        doc.SelectionInsert(comp);
        std::unique_ptr<DlgPlanarSections> dlg = DlgPlanarSections::Start(doc);
        ASSERT_TRUE(dlg);
        auto* peer = dynamic_cast<VtnWxDialogPeer*>(dlg->Peer());
        ASSERT_NE(peer, nullptr);
        VtnDialogDriver d(*dlg);
        d.Click(DlgPlanarSections::IDC_TYPE_SCREEN);
        EXPECT_FALSE(peer->Control(DlgPlanarSections::IDC_P2X)->IsShown());
        d.Click(DlgPlanarSections::IDC_TYPE_3POINTS);
        EXPECT_TRUE(peer->Control(DlgPlanarSections::IDC_P3X)->IsShown());
        EXPECT_FALSE(peer->Control(DlgPlanarSections::IDC_PLANE_THICKNESS)->IsShown());
        d.Click(DlgPlanarSections::IDC_TYPE_Z);
        // The plane count and step are typed before Preview is clicked, so the cut is made with
        // three planes 3 apart, spanning 6 along Z.
        d.SetText(DlgPlanarSections::IDC_NB_PLANS, "3");
        d.SetText(DlgPlanarSections::IDC_STEP, "3");
        d.Click(DlgPlanarSections::IDC_PREVIEW);
        EXPECT_NE(dlg->Preview(), nullptr);
        EXPECT_FALSE(KeepScreenshot(WindowShot(peer->Window()), "DlgPlanarSections.png").empty());
        d.Click(IDCANCEL);
        EXPECT_FALSE(dlg->IsWindow());
        // Cancel has to take the preview out of the temporary group as well as close the window.
        EXPECT_EQ(doc.m_GroupTemp->m_Children.m_Count, 0u);
    }
    EXPECT_EQ(script.Unconsumed(), 0u);
    VtnUi::Install(nullptr);
}
