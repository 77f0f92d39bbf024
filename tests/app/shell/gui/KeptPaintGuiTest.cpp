// Paints the window system asks for (the view uncovered) put the kept image
// back when nothing changed since the last full paint at rest; a repaint
// request or a camera change makes the next paint a full one.
#include <gtest/gtest.h>

#include <wx/frame.h>

#include <cmath>
#include <cstdint>

#include "app/shell/GLSceneView.h"
#include "app/shell/WndChild.h"
#include "app/shell/WndChildPanel.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "scene/components/DCloud.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"
#include "tests/app/shell/gui/AppTestRun.h"
#include "tests/core/mesh/TopologyTestMeshes.h"

namespace {

// Covers the view with a window, then takes it away: the view gets the
// window system's paint for what it uncovers.
void CoverAndUncover(AppTestRun& run, GLSceneView& view)
{
    const wxRect area = view.GetScreenRect();
    auto* cover = new wxFrame(nullptr, wxID_ANY, "cover", area.GetPosition(), area.GetSize(),
                              wxFRAME_NO_TASKBAR | wxBORDER_NONE | wxSTAY_ON_TOP);
    cover->Show();
    run.Pump(300);
    cover->Destroy();
    run.Pump(300);
}

uint64_t KeptFingerprint(const GLSceneView& view)
{
    const VtnGlKeptImage& kept = view.KeptImage();
    uint64_t print = 1469598103934665603ull;
    for (int y = 0; y < kept.Height(); ++y)
        for (int x = 0; x < kept.Width(); ++x) {
            uint32_t rgb = 0;
            kept.ColourAt(x, y, rgb);
            print = (print ^ rgb) * 1099511628211ull;
        }
    return print;
}

}  // namespace

TEST(KeptPaintGui, UncoveringPutsBackTheKeptImageAndChangesPaintInFull)
{
    AppTestRun run;
    WndChildPanel* page = run.StartProject();
    ASSERT_NE(page, nullptr);
    GLSceneView* view = page->FirstView();
    DCompTree* tree = page->Child().GetTree();
    tree->m_BackType = 0;
    tree->m_BackColor1 = 0x203040;
    view->Refresh(false);
    run.Pump(300);

    // Uncovered with nothing changed: paint messages, no full paint.
    int paints = view->PaintCount(), messages = view->PaintMessages();
    CoverAndUncover(run, *view);
    if (view->PaintMessages() == messages)
        GTEST_SKIP() << "this X server sends no paint for an uncovered window";
    EXPECT_EQ(view->PaintCount(), paints);

    // A change asked to be shown paints in full, with the change.
    tree->m_BackColor1 = 0x405060;
    tree->Invalidate(0);
    run.Pump(300);
    EXPECT_EQ(view->PaintCount(), paints + 1);
    EXPECT_EQ(KeptColourAwayFromOverlays(*view), 0x605040u);  // kept as red, green, blue

    // A camera changed without a paint: uncovering paints in full.
    paints = view->PaintCount();
    view->m_Zoom *= 2;
    view->SetView(0, nullptr);
    CoverAndUncover(run, *view);
    EXPECT_EQ(view->PaintCount(), paints + 1);
}

TEST(KeptPaintGui, LitPointsRepaintDrawsWhatAFullPaintDraws)
{
    AppTestRun run;
    WndChildPanel* page = run.StartProject();
    ASSERT_NE(page, nullptr);
    GLSceneView* view = page->FirstView();
    DCompTree* tree = page->Child().GetTree();
    // Two clouds of the same points on a wavy sheet, so that their depths
    // tie everywhere (a full paint shows the first cloud), in two colours,
    // large points overlapping their neighbours; then a flat mesh that cuts
    // through the sheet.
    for (int k = 0; k < 2; ++k) {
        auto* points = new GCloud(0);
        for (int j = 0; j < 240; ++j)
            for (int i = 0; i < 240; ++i) {
                const double x = 8.0 * i / 239.0, y = 8.0 * j / 239.0;
                points->AddPointInMemory(GPointDouble(x, y, 0.6 * std::sin(1.7 * x) * std::cos(1.3 * y)));
            }
        auto* cloud = new DCloud(points);
        cloud->m_Representation = REPR_SMOOTH;
        cloud->m_PointSize = 3.0f;
        cloud->SetColors(k == 0 ? 0.9f : 0.1f, 0.5f, k == 0 ? 0.1f : 0.9f);
        tree->CompInsert(cloud, 0, tree->m_GroupCloud, 0);
    }
    auto* mesh = new DPolyhedron(topotest::UnselectedGrid(8));
    mesh->SetColors(0x00C000ul);
    tree->CompInsert(mesh, 0, tree->m_GroupMesh, 0);
    tree->SetView(5, nullptr, false);  // the whole scene in sight
    tree->Invalidate(0);
    for (int i = 0; i < 100 && (view->LitPointsRepaints() == 0 || DCloud::NormalsBeingComputed()); ++i)
        run.Pump(100);
    ASSERT_EQ(view->LitPointsRepaints(), 1);
    const uint64_t redrawn = KeptFingerprint(*view);

    view->DrawScene();
    EXPECT_EQ(view->LitPointsRepaints(), 1);
    EXPECT_EQ(KeptFingerprint(*view), redrawn);
}
