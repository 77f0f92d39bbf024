// Local stretching on a grid built in memory: a circular zone picked in the
// view or given directly, the typed "Total", the refused typed component,
// OK fused or separated in one undo step, the stored contour reused, and
// OK before any zone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/commands/mesh/DlgStretchLocal.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/TopologyTestMeshes.h"
#include "core/runtime/GVertex1.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnResources.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/app/commands/mesh/ScriptedPicking.h"
#include "tests/scene/document/DialogFixture.h"

namespace {

using D = DlgStretchLocal;

// Holds the document in a base class to fix its lifetime. Bases are built in the order they are
// listed, so m_Doc comes after DialogFixture and before ScriptedPicking, and is destroyed only
// once ScriptedPicking is gone. As an ordinary member of the fixture it would be destroyed first.
struct LocalDocument {
    DCompTree m_Doc;
};

// Tests get their zone in one of two ways: directly through ZoneFromCircle, or by scripted clicks
// in a view attached to the document. The helpers measure the outcome from the geometry and the
// temporary group, not from the dialog's own fields.
class StretchLocalDialog : public DialogFixture, protected LocalDocument, public ScriptedPicking {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
    }
    // A flat 10 x 10 grid of unit cells, selected.
    DPolyhedron* AddGrid()
    {
        // Since the grid is flat, any difference in z found later comes from the stretching.
        topotest::Mesh m;
        topotest::Grid(m, 10);
        auto* comp = new DPolyhedron(m.poly);
        m.poly = nullptr;
        comp->SetName(u"Grid");
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupMesh, 0);
        m_Doc.SelectionInsert(comp);
        return comp;
    }
    static double HighestZ(const DPolyhedron& comp)
    {
        // Starts below any height used here. A part without vertices would return -1e9, so callers
        // check that the part exists first.
        double z = -1e9;
        for (unsigned long i = 0; i < comp.m_Entity->m_Vertices.GetCount(); ++i)
            z = std::max(z, double(comp.m_Entity->m_Vertices.GetAt(i)->z));
        return z;
    }
    // The handle's arrows, the orange ones across the axis z or the blue
    // ones along it.
    int HandleArrows(bool across)
    {
        // Counts afresh from the temporary group on each call, so the result follows the lock
        // chosen in the dialog. Only lines with exactly one arrow inside a group named "BallGroup"
        // are considered.
        int n = 0;
        for (unsigned long i = 0; i < m_Doc.m_GroupTemp->m_Children.m_Count; ++i) {
            auto* g = dynamic_cast<DGroup*>(m_Doc.m_GroupTemp->m_Children.GetAt(i));
            if (!g || g->GetName().ToUtf8() != "BallGroup")
                continue;
            for (unsigned long k = 0; k < g->m_Children.m_Count; ++k) {
                auto* line = dynamic_cast<DMultiLine*>(g->m_Children.GetAt(k));
                if (!line || line->m_ArrowCount != 1)
                    continue;
                const GVertex& a = *line->m_Entity->GetElm(0);
                const GVertex& b = *line->m_Entity->GetElm(1);
                // Equal heights at both ends mean the arrow lies across z: one from (5, 5, 0) to
                // (6, 5, 0) is flat, one from (5, 5, 0) to (5, 5, 1) is not.
                const bool flat = std::fabs(b.z - a.z) < 1e-9;
                // Exact comparison of floats works here because 1, 0.5 and 0 have exact binary
                // forms. A flat line of another colour is counted in neither case.
                if (across && flat && line->m_Red == 1.0f && line->m_Green == 0.5f && line->m_Blue == 0.0f)
                    ++n;
                if (!across && !flat && line->m_Blue == 1.0f)
                    ++n;
            }
        }
        return n;
    }
    // Needed beside HighestZ because the stretch direction may point up or down, and a zone pulled
    // down has its peak at the lowest vertex.
    static double LowestZ(const DPolyhedron& comp)
    {
        double z = 1e9;
        for (unsigned long i = 0; i < comp.m_Entity->m_Vertices.GetCount(); ++i)
            z = std::min(z, double(comp.m_Entity->m_Vertices.GetAt(i)->z));
        return z;
    }
};

}  // namespace

TEST_F(StretchLocalDialog, ACircleZoneTypedTotalFiveMovesTheBallFiveAndDeformsOnceThenOkFuses)
{
    DPolyhedron* grid = AddGrid();
    const unsigned long undoBefore = m_Doc.m_UndoStack.m_Count;
    D dlg(m_Doc);
    ASSERT_TRUE(dlg.TakeSelection());
    dlg.Create();
    dlg.m_Separate = 0;
    // Passes the field on to the controls, so that the window agrees with the value just set.
    dlg.UpdateData(false);
    ASSERT_NE(dlg.ZoneFromCircle(GPointDouble(5, 5, 0), 2.0, GVector3(0, 0, 1)), 4);
    ASSERT_NE(dlg.StretchedPart(), nullptr);
    ASSERT_NE(dlg.UnchangedPart(), nullptr);
    EXPECT_FALSE(grid->IsVisible(nullptr));
    VtnDialogDriver d(dlg);
    // Taken after the zone is built, so only the typed edit is counted. Exactly one more
    // deformation is allowed, although the edit also rewrites other fields such as Z.
    const int before = dlg.DeformCount();
    d.SetText(D::IDC_TOTAL, "5");
    EXPECT_EQ(dlg.DeformCount(), before + 1);
    const GVector3 moved = dlg.Displacement();
    // The product of two vectors is their dot product, so this is the length of the displacement.
    // Length 5 together with a projection of 5 on the unit direction u means that the move runs
    // along u and in its sense.
    EXPECT_NEAR(std::sqrt(moved * moved), 5.0, 1e-9);
    const GVector3 u = dlg.StretchDirection();
    EXPECT_NEAR(moved * u, 5.0, 1e-9);
    EXPECT_NEAR(std::fabs(moved.z), 5.0, 1e-9);
    // The zone follows: its farthest vertex went 5 along z.
    const double reach = std::max(std::fabs(HighestZ(*dlg.StretchedPart())), std::fabs(LowestZ(*dlg.StretchedPart())));
    // The wide tolerance is for the farthest vertex, which need not match the ball's travel
    // exactly.
    EXPECT_NEAR(reach, 5.0, 0.5);
    EXPECT_EQ(d.Text(D::IDC_Z), moved.z > 0 ? "5.000" : "-5.000");

    d.Click(IDOK);
    EXPECT_FALSE(dlg.IsWindow());
    // Fusing leaves one mesh in the group: the result takes the source's place and the source goes
    // to the trash.
    ASSERT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 1u);
    DComp* result = m_Doc.m_GroupMesh->m_Children.GetAt(0);
    EXPECT_EQ(result->GetName().ToUtf8(), "Stretched Grid 1");
    EXPECT_TRUE(m_Doc.IsInTrash(grid));
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undoBefore + 1);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    m_Doc.Undo(false);
    ASSERT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 1u);
    // Compares pointers: undo brings back the very same component, not a copy.
    EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.GetAt(0), grid);
    EXPECT_TRUE(grid->IsVisible(nullptr));

    // The circle was stored: "Same as previous contour" rebuilds the zone
    // without any picking.
    m_Doc.SelectionInsert(grid);
    D again(m_Doc);
    ASSERT_TRUE(again.TakeSelection());
    again.Create();
    VtnDialogDriver d2(again);
    ASSERT_TRUE(d2.Visible(D::IDC_PREVIOUS));
    d2.Click(D::IDC_PREVIOUS);
    ASSERT_NE(again.StretchedPart(), nullptr);
    // A loose bound: a circle of radius 2 covers about 12.6 unit cells, so a properly rebuilt zone
    // has well over ten triangles.
    EXPECT_GT(again.StretchedPart()->m_Entity->m_Triangles.GetCount(), 10u);
    EXPECT_FALSE(grid->IsVisible(nullptr));
    d2.Click(IDCANCEL);
    EXPECT_TRUE(grid->IsVisible(nullptr));
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
}

TEST_F(StretchLocalDialog, SeparateInsertsBothPartsAndHidesTheSource)
{
    DPolyhedron* grid = AddGrid();
    const unsigned long undoBefore = m_Doc.m_UndoStack.m_Count;
    D dlg(m_Doc);
    ASSERT_TRUE(dlg.TakeSelection());
    dlg.Create();
    VtnDialogDriver d(dlg);
    d.Click(D::IDC_CIRCLE);
    ASSERT_NE(dlg.ZoneFromCircle(GPointDouble(5, 5, 0), 2.5, GVector3(0, 0, 1)), 4);
    // The choice is made after the zone exists, which is early enough because it takes effect on
    // OK.
    d.Click(D::IDC_SEPARATE);
    d.SetText(D::IDC_TOTAL, "2");
    d.Click(IDOK);
    // The source plus its two parts. Unlike the fused case, the source stays in the group, hidden
    // and not in the trash.
    ASSERT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 3u);
    EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.GetAt(1)->GetName().ToUtf8(), "Unchanged part 1");
    EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.GetAt(2)->GetName().ToUtf8(), "Stretched part 1");
    EXPECT_FALSE(grid->IsVisible(nullptr));
    EXPECT_FALSE(m_Doc.IsInTrash(grid));
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undoBefore + 1);
    m_Doc.Undo(false);
    EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 1u);
    EXPECT_TRUE(grid->IsVisible(nullptr));
}

TEST_F(StretchLocalDialog, InAllDirectionsAComponentTheDirectionLacksIsRefused)
{
    AddGrid();
    D dlg(m_Doc);
    ASSERT_TRUE(dlg.TakeSelection());
    dlg.Create();
    ASSERT_NE(dlg.ZoneFromCircle(GPointDouble(5, 5, 0), 2.0, GVector3(0, 0, 1)), 4);
    VtnDialogDriver d(dlg);
    d.Click(D::IDC_ALL_DIRECTIONS);
    d.SetText(D::IDC_TOTAL, "1");
    // A copy, kept for comparison after the refused edit. With a total of 1 along z it has no X
    // part.
    const GVector3 kept = dlg.Displacement();
    // The stretch direction is along z: an X cannot be met along it.
    d.SetText(D::IDC_X, "3");
    // Reaching X = 3 would mean dividing by the direction's x part, which is zero. The edit is
    // refused with one beep and the displacement stays exactly as it was, so no infinite value
    // reaches the vertices checked below.
    EXPECT_EQ(m_Backend->Beeps().size(), 1u);
    const GVector3 now = dlg.Displacement();
    EXPECT_EQ(now.x, kept.x);
    EXPECT_EQ(now.z, kept.z);
    EXPECT_TRUE(std::isfinite(HighestZ(*dlg.StretchedPart())));
    // The handle shows four orange arrows across the axis (z) beside the
    // two blue ones along it, none locked along an axis.
    EXPECT_EQ(HandleArrows(true), 4);
    EXPECT_EQ(HandleArrows(false), 2);
    // Locked along the contour normal, the edits of the other axes are off.
    d.Click(D::IDC_ALONG_CONTOUR);
    // With the move locked to the contour normal, here z, the arrows across it disappear and only
    // the Z edit stays usable.
    EXPECT_EQ(HandleArrows(true), 0);
    EXPECT_FALSE(d.Enabled(D::IDC_X));
    EXPECT_TRUE(d.Enabled(D::IDC_Z));
    d.Click(D::IDC_RESET);
    const GVector3 reset = dlg.Displacement();
    EXPECT_EQ(reset.z, 0.0);
    d.Click(IDCANCEL);
}

TEST_F(StretchLocalDialog, OkBeforeAnyZoneSavesNothingAndACircleIsPickedInTheView)
{
    DPolyhedron* grid = AddGrid();
    {
        D dlg(m_Doc);
        ASSERT_TRUE(dlg.TakeSelection());
        dlg.Create();
        EXPECT_FALSE(VtnDialogDriver(dlg).Visible(D::IDC_PREVIOUS));  // nothing stored yet
        VtnDialogDriver(dlg).Click(IDOK);
        EXPECT_FALSE(dlg.IsWindow());
    }
    CIniFile ini{VtnString("DlgStretchLocal")};
    // 7 is the fallback given to Load, so getting it back shows that OK without a zone stored no
    // value under this key.
    EXPECT_EQ(ini.Load(VtnString("m_Continuity"), 7l, CIniFile::LoadProfile), 7);
    EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 1u);

    // The view has to be attached and framed before scene points can be turned into window
    // positions.
    Attach(m_Doc);
    Frame();
    D dlg(m_Doc);
    ASSERT_TRUE(dlg.TakeSelection());
    dlg.Create();
    Click(5, 5, 0);
    // While the radius is picked the circle follows the mouse.
    double followed = 0.0;
    Meanwhile([&] {
        // Rounding to whole pixels shifts the point slightly, which is why the radius is later
        // compared within 0.05.
        const GPointDouble w = WindowOf(7, 5, 0);
        m_View.OnMouseMove(0, int(std::lround(w.x)), int(std::lround(w.y)));
        // With no circle on display, followed stays 0 and the check after the pick fails instead
        // of a null pointer being read.
        if (const DMultiLine* circle = dlg.ContourDisplay()) {
            const GMultiLine& line = *circle->m_Entity;
            // The farthest vertex from the centre (5, 5) gives the radius: for the mouse at (7, 5)
            // that is hypot(2, 0) = 2.
            for (unsigned long i = 0; i < line.GetNumber(); ++i)
                followed = std::max(followed, std::hypot(line.GetVertex(i)->x - 5, line.GetVertex(i)->y - 5));
        }
    });
    Click(7, 5, 0);
    VtnDialogDriver(dlg).Click(D::IDC_ENTER);
    // Read only after the pick has been entered, since the lambda fills followed by reference.
    EXPECT_NEAR(followed, 2.0, 0.05);
    // The circle was only a picking aid and must be gone once the zone exists.
    EXPECT_EQ(dlg.ContourDisplay(), nullptr);
    ASSERT_NE(dlg.StretchedPart(), nullptr);
    EXPECT_FALSE(grid->IsVisible(nullptr));
    VtnDialogDriver(dlg).Click(IDCANCEL);
    EXPECT_TRUE(grid->IsVisible(nullptr));
    // Undoes Attach while the document and the dialog still exist.
    Detach();
}
