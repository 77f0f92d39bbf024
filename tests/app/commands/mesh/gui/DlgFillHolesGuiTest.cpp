// The fill holes dialog on real wx controls (under Xvfb): with "Curvature
// filling" ticked, the sketch shows three red curves with white tangent
// stubs on black. A screenshot of the dialog is kept for review.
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
#include <memory>

#include "app/commands/mesh/DlgFillHoles.h"
#include "core/meshedit/MeshEditTestMeshes.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiScript.h"
#include "platform/ui/VtnUiWxBackend.h"
#include "platform/ui/VtnWxDialogPeer.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"
#include "tests/app/WxGuiTest.h"

TEST(FillHolesDialogGui, CurvatureSketchShowsThreeRedCurvesOnBlack)
{
    // The PNG handler has to be registered before a screenshot can be written as a .png file.
    wxInitAllImageHandlers();
    // The backend is given only the address of the script, so the script is declared outside the
    // block and outlives the dialog.
    VtnUiScript script;
    auto backend = std::make_unique<VtnUiWxBackend>();
    backend->SetScript(&script);
    VtnUi::Install(std::move(backend));
    {
        // The inner block destroys the dialog and the document before the backend is uninstalled
        // at the end.
        DCompTree doc;
        topotest::Mesh m;
        topotest::Grid(m, 4);
        // Cell (1,1) is an inner cell of the 4 x 4 grid, so removing it opens a hole apart from
        // the outer border.
        meshedit_test::RemoveCells(m, 4, {{1, 1}});
        auto* comp = new DPolyhedron(m.poly);
        m.poly = nullptr;
        comp->SetName(u"Open grid");
        doc.CompInsert(comp, 0, doc.m_GroupMesh, 0);
        doc.SelectionInsert(comp);

        std::unique_ptr<DlgFillHoles> dlg = DlgFillHoles::Start(doc);
        ASSERT_TRUE(dlg);
        VtnDialogDriver drive(*dlg);
        // Ticked before the sketch is looked up, because the sketch is expected to be visible with
        // this option on.
        drive.SetCheck(DlgFillHoles::IDC_CURV_FILL, 1);
        auto* peer = dynamic_cast<VtnWxDialogPeer*>(dlg->Peer());
        ASSERT_NE(peer, nullptr);
        wxWindow* sketch = peer->Control(DlgFillHoles::IDC_SKETCH);
        ASSERT_NE(sketch, nullptr);
        ASSERT_TRUE(sketch->IsShown());

        const wxImage whole = WindowShot(peer->Window());
        EXPECT_FALSE(KeepScreenshot(whole, "DlgFillHoles-curvature.png").empty());

        const wxImage image = WindowShot(sketch);
        // The loops below read kWidth columns, so a narrower image would be read out of bounds.
        ASSERT_GE(image.GetWidth(), DlgFillHoleCurv::kWidth);
        long black = 0, white = 0, red[3] = {0, 0, 0};
        for (int y = 0; y < DlgFillHoleCurv::kHeight; ++y)
            for (int x = 0; x < DlgFillHoleCurv::kWidth; ++x) {
                const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
                // The bands leave gaps on purpose-neutral tones: a blended edge pixel such as
                // (128,0,0) counts as none of the three colours.
                if (r < 40 && g < 40 && b < 40)
                    ++black;
                else if (r > 200 && g < 60 && b < 60)
                    ++red[x * 3 / DlgFillHoleCurv::kWidth];
                else if (r > 200 && g > 200 && b > 200)
                    ++white;
            }
        EXPECT_GT(black, DlgFillHoleCurv::kWidth * DlgFillHoleCurv::kHeight / 2);
        // Checked per third, so a missing curve fails even when the other two have plenty of red.
        for (long n : red)
            EXPECT_GT(n, 30);
        EXPECT_GT(white, 6 * 8);
        drive.Click(IDCANCEL);
        // Cancel destroys the window, while the dialog object itself lives on in dlg and can still
        // be asked.
        EXPECT_FALSE(dlg->IsWindow());
    }
    EXPECT_EQ(script.Unconsumed(), 0u);
    VtnUi::Install(nullptr);
}
