// The global lattice stretching on documents built in memory: the markers of
// the lattice, picks and drags through the command's own entry points (no
// view: a mouse point is the scene point), the mirror symmetry, the fine
// movement, the preview's identities, OK in one undo step and Cancel.
#include <gtest/gtest.h>

#include <cmath>

#include "app/commands/mesh/DlgStretchGlobal.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/SearchTestMeshes.h"
#include "core/mesh/TopologyTestMeshes.h"
#include "core/meshproc/StretchGlobal.h"
#include "core/runtime/GVertex1.h"
#include "platform/ui/VtnDialogDriver.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/document/DialogFixture.h"

namespace {

using D = DlgStretchGlobal;

// Fixture for tests that drive the dialog without a view. Each test puts a mesh in m_Doc first,
// then builds the dialog on that document, calls TakeSelection and then Create. The dialogs are
// locals of the test body, so they are gone before m_Doc is destroyed.
class StretchGlobalDialog : public DialogFixture {
protected:
    DPolyhedron* AddSphere(const char16_t* name = u"Ball")
    {
        topotest::Mesh m;
        searchtest::Sphere(m, 10, 20, 1.0, 0.5, 0.2, 0.1);
        return Add(m, name);
    }
    DPolyhedron* AddGrid()
    {
        topotest::Mesh m;
        topotest::Grid(m, 4);
        return Add(m, u"Sheet");
    }
    // Hands the polyhedron over to a new component: m.poly is cleared so that the caller's local m
    // no longer refers to it when it goes out of scope. The component is inserted first and
    // selected afterwards, which gives TakeSelection something to find.
    DPolyhedron* Add(topotest::Mesh& m, const char16_t* name)
    {
        auto* comp = new DPolyhedron(m.poly);
        m.poly = nullptr;
        comp->SetName(name);
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupMesh, 0);
        m_Doc.SelectionInsert(comp);
        return comp;
    }
    // Must run before the dialog is constructed, because the constructor is what reads these
    // values. They are written unchecked, so a test can also store counts that are out of range.
    static void SaveRows(int u, int v, int w)
    {
        CIniFile ini{VtnString("DlgStretchGlobal")};
        ini.Save(VtnString("m_NbRowU"), u, CIniFile::SaveProfile);
        ini.Save(VtnString("m_NbRowV"), v, CIniFile::SaveProfile);
        ini.Save(VtnString("m_NbRowW"), w, CIniFile::SaveProfile);
    }
    // Returns a copy, so a position taken before a drag keeps its old value for later comparison.
    // The marker must not be null.
    static GPointDouble At(const DPoint* marker) { return *marker->m_Entity; }

    DCompTree m_Doc;
};

}  // namespace

TEST_F(StretchGlobalDialog, TheLatticeHasAMarkerPerControlPointAndRowCountsStayWithinTwoToTen)
{
    AddSphere();
    D dlg(m_Doc);
    ASSERT_TRUE(dlg.TakeSelection());
    dlg.Create();
    // Three rows per direction make 3 x 3 x 3 = 27 control points, one more than the markers
    // counted here: the single inner point has none. With 2 x 2 x 2 there is no inner point and
    // all 8 are shown.
    EXPECT_EQ(dlg.Markers().size(), 26u);
    EXPECT_EQ(m_Doc.m_LButtonDownKeys.m_Count, 1u);
    VtnDialogDriver d(dlg);
    for (int id : {D::IDC_ROWS_U, D::IDC_ROWS_V, D::IDC_ROWS_W})
        d.SetText(id, "2");
    EXPECT_EQ(dlg.Markers().size(), 8u);
    // 11 and 1 lie just outside the allowed range. Each is refused with one beep and the count
    // stays at 2; a total of two beeps also shows that the three valid edits above were silent.
    d.SetText(D::IDC_ROWS_U, "11");
    d.SetText(D::IDC_ROWS_U, "1");
    EXPECT_EQ(m_Backend->Beeps().size(), 2u);
    EXPECT_EQ(dlg.m_NbRowU, 2);
    // A closed mesh: no free edges to keep, the volume reported.
    EXPECT_FALSE(d.Visible(D::IDC_NO_MOVE_FREE));
    // A lower bound, not an exact figure, since flat facets enclose less than the round sphere
    // they approximate.
    EXPECT_GT(dlg.InitialVolume(), 3.0);
    d.Click(IDCANCEL);
    // The counts are unsigned and cannot cancel out, so a sum of zero means that each of the three
    // tables is empty.
    EXPECT_EQ(m_Doc.m_LButtonDownKeys.m_Count + m_Doc.m_MouseMoveKeys.m_Count + m_Doc.m_LButtonUpKeys.m_Count, 0u);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);

    SaveRows(50, -3, 4);  // out of range: the defaults
    D again(m_Doc);
    // 50 and -3 both fall back to the default 3 instead of being pulled to the nearest limit, 10
    // or 2. Each count is judged by itself, so the valid 4 survives beside them.
    EXPECT_EQ(again.m_NbRowU, 3);
    EXPECT_EQ(again.m_NbRowV, 3);
    EXPECT_EQ(again.m_NbRowW, 4);
}

TEST_F(StretchGlobalDialog, WithUSymmetryADraggedPointMovesItsMirrorAndAltMovesAHundredth)
{
    AddSphere();
    // With four rows along U the mirror of row 0 is row 3, and no row lies on the mirror plane,
    // where a point would be its own mirror.
    SaveRows(4, 3, 3);
    D dlg(m_Doc);
    ASSERT_TRUE(dlg.TakeSelection());
    dlg.Create();
    VtnDialogDriver d(dlg);
    d.Click(D::IDC_SYM_U);
    ASSERT_EQ(dlg.m_SymU, 1);
    StretchGlobal& lattice = *dlg.Lattice();
    // The last W row is chosen because (0, 1, 0) and (0, 1, 1) lie under the same point when seen
    // along z, and the pick has to prefer the highest.
    DPoint* corner = dlg.MarkerAt(0, 1, 2);
    ASSERT_NE(corner, nullptr);
    // Seen along z, the highest of the markers under the point is picked.
    dlg.PickControlPoint(D::MK_LBUTTON, At(corner));
    ASSERT_EQ(dlg.Selected().size(), 1u);
    EXPECT_EQ(dlg.Selected()[0], corner);
    EXPECT_EQ(corner->m_SelectionState, 2);
    const GPointDouble start = At(corner);
    // The three offsets differ in size, so mixed-up axes would show in the checks below.
    const GPointDouble to(start.x - 0.3, start.y + 0.2, start.z + 0.1);
    dlg.DragControlPoints(D::MK_LBUTTON, to);
    EXPECT_NEAR(At(corner).x, to.x, 1e-9);
    DPoint* mirror = dlg.MarkerAt(3, 1, 2);
    ASSERT_NE(mirror, nullptr);
    // The mirror plane passes through the lattice's centre: x becomes 2 * cx - x while y and z are
    // carried over. With a centre at 0.5, a point dragged to -0.8 puts its mirror at 1.8.
    const double cx = lattice.GetCentre().x;
    EXPECT_NEAR(At(mirror).x, 2 * cx - to.x, 1e-6);
    EXPECT_NEAR(At(mirror).y, to.y, 1e-6);
    EXPECT_NEAR(At(mirror).z, to.z, 1e-6);
    // Reads the point back from the lattice itself, to show that the drag changed more than the
    // displayed marker. The tolerance is wider because the lattice stores single precision.
    GPointDouble stored;
    ASSERT_EQ(lattice.GetControlPoint(3, 1, 2, stored), 0);
    EXPECT_NEAR(stored.x, 2 * cx - to.x, 1e-5);

    // With Alt a drag moves a hundredth of the mouse's way.
    const GPointDouble before = At(corner);
    // The first drag left the mouse at "to", so this step is (1, 2, 3) and the marker moves by
    // (0.01, 0.02, 0.03).
    dlg.DragControlPoints(D::MK_LBUTTON | D::MK_ALT, GPointDouble(to.x + 1, to.y + 2, to.z + 3));
    EXPECT_NEAR(At(corner).x, before.x + 0.01, 1e-9);
    EXPECT_NEAR(At(corner).y, before.y + 0.02, 1e-9);
    EXPECT_NEAR(At(corner).z, before.z + 0.03, 1e-9);
    // Without the left button nothing moves; a miss with a selection keeps it.
    dlg.DragControlPoints(0, GPointDouble(9, 9, 9));
    EXPECT_NEAR(At(corner).z, before.z + 0.03, 1e-9);
    dlg.PickControlPoint(D::MK_LBUTTON, GPointDouble(50, 50, 50));
    EXPECT_EQ(dlg.Selected().size(), 1u);
    EXPECT_TRUE(m_Backend->Beeps().empty());
    d.Click(IDCANCEL);
}

TEST_F(StretchGlobalDialog, AnUndeformedLatticeKeepsTheMeshAndAMovedOneTranslatesIt)
{
    DPolyhedron* ball = AddSphere();
    D dlg(m_Doc);
    ASSERT_TRUE(dlg.TakeSelection());
    dlg.Create();
    ASSERT_TRUE(dlg.DeformPreview());
    ASSERT_EQ(dlg.Preview().size(), 1u);
    const GPolyhedron& source = *ball->m_Entity;
    // Largest coordinate error over all vertices, compared index by index, so the preview must
    // keep the source's vertex order. The preview is fetched anew on each call because
    // DeformPreview is run again between the two uses.
    auto maxGap = [&](const GVector3& shift) {
        const GPolyhedron& out = *dlg.Preview()[0]->m_Entity;
        double gap = 0.0;
        for (unsigned long i = 0; i < source.m_Vertices.GetCount(); ++i) {
            const GVertex1& a = *source.m_Vertices.GetAt(i);
            const GVertex1& b = *out.m_Vertices.GetAt(i);
            gap = std::max({gap, std::fabs(b.x - a.x - shift.x), std::fabs(b.y - a.y - shift.y),
                            std::fabs(b.z - a.z - shift.z)});
        }
        return gap;
    };
    // The lattice keeps its control points in single precision.
    EXPECT_LT(maxGap(GVector3()), 1e-6);
    EXPECT_FALSE(ball->IsVisible(nullptr));
    // Quarters, halves and eighths are exact in binary, so the shift itself brings in no rounding
    // error.
    const GVector3 t(0.25, -0.5, 0.125);
    StretchGlobal& lattice = *dlg.Lattice();
    // Goes through the lattice and not the markers, so that the inner point without a marker moves
    // too. If one point stayed behind, the mesh would bend instead of being translated.
    for (long i = 0; i < lattice.GetCtrlPointNumber(); ++i) {
        GPointDouble p;
        ASSERT_EQ(lattice.GetControlPoint(i, p), 0);
        GPointDouble moved = p + t;
        ASSERT_EQ(lattice.SetControlPoint(i, moved), 0);
    }
    ASSERT_TRUE(dlg.DeformPreview());
    EXPECT_LT(maxGap(t), 1e-6);
    EXPECT_NE(dlg.GetItemText(D::IDC_COMMENT).find("Delta volume: "), std::string::npos);
    // Reset points: back to the undeformed lattice, no preview.
    VtnDialogDriver(dlg).Click(D::IDC_RESET_POINTS);
    EXPECT_TRUE(dlg.Preview().empty());
    EXPECT_TRUE(ball->IsVisible(nullptr));
    dlg.DestroyWindow();
}

TEST_F(StretchGlobalDialog, OkInsertsTheStretchedMeshesInOneStepAndCancelGivesTheSourcesBack)
{
    DPolyhedron* sheet = AddGrid();
    // Taken after the mesh was added, so later comparisons count only the steps made by the
    // dialogs.
    const unsigned long undoBefore = m_Doc.m_UndoStack.m_Count;
    {
        D dlg(m_Doc);
        ASSERT_TRUE(dlg.TakeSelection());
        dlg.Create();
        VtnDialogDriver d(dlg);
        EXPECT_TRUE(d.Visible(D::IDC_NO_MOVE_FREE));  // an open mesh
        EXPECT_EQ(dlg.InitialVolume(), 0.0);
        // OK before any drag inserts nothing.
        d.Click(IDOK);
        EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 1u);
        EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undoBefore);
    }
    D dlg(m_Doc);
    ASSERT_TRUE(dlg.TakeSelection());
    dlg.Create();
    // The middle of the top W face in the default 3 x 3 x 3 lattice.
    DPoint* top = dlg.MarkerAt(1, 1, 2);
    ASSERT_NE(top, nullptr);
    dlg.PickControlPoint(D::MK_LBUTTON, At(top));
    ASSERT_EQ(dlg.Selected().size(), 1u);
    const GPointDouble p = At(top);
    dlg.DragControlPoints(D::MK_LBUTTON, GPointDouble(p.x, p.y, p.z + 2.0));
    // Ends the gesture of pick, drag and release; the preview is examined only after the release.
    dlg.ButtonUp();
    ASSERT_EQ(dlg.Preview().size(), 1u);
    const std::string comment = dlg.GetItemText(D::IDC_COMMENT);
    EXPECT_NE(comment.find("Delta Surface: "), std::string::npos);
    EXPECT_EQ(comment.find("volume"), std::string::npos);
    EXPECT_FALSE(sheet->IsVisible(nullptr));
    VtnDialogDriver(dlg).Click(IDOK);
    EXPECT_FALSE(dlg.IsWindow());
    // The stretched mesh is added beside its source, which stays in the group and is merely
    // hidden.
    ASSERT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 2u);
    EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.GetAt(1)->GetName().ToUtf8(), "Stretched Sheet 1");
    EXPECT_FALSE(sheet->IsVisible(nullptr));
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undoBefore + 1);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    // A single undo both removes the new mesh and shows the source again, so the two changes
    // belong to one step.
    m_Doc.Undo(false);
    EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 1u);
    EXPECT_TRUE(sheet->IsVisible(nullptr));

    D third(m_Doc);
    ASSERT_TRUE(third.TakeSelection());
    third.Create();
    // Asks for a preview without any drag, which is enough to hide the source. Cancel then has to
    // show it again and empty the temporary group.
    ASSERT_TRUE(third.DeformPreview());
    EXPECT_FALSE(sheet->IsVisible(nullptr));
    VtnDialogDriver(third).Click(IDCANCEL);
    EXPECT_TRUE(sheet->IsVisible(nullptr));
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 1u);
}

TEST_F(StretchGlobalDialog, ARotationSliderTurnsTheBoxAndItsReleaseRebuildsTheLatticeAlongTheNewAxes)
{
    AddSphere();
    D dlg(m_Doc);
    ASSERT_TRUE(dlg.TakeSelection());
    dlg.Create();
    VtnDialogDriver d(dlg);
    d.SetPos(D::IDC_ROT_W, 949);  // (9.49)^2: about 90 degrees
    d.ReleaseThumb(D::IDC_ROT_W);
    // The slider springs back to zero on release, because the turn has by then gone into the
    // lattice's axes.
    EXPECT_EQ(d.Pos(D::IDC_ROT_W), 0);
    // A quarter turn about W carries the first axis from x onto y; fabs accepts either sense of
    // rotation.
    const GVector3& u = dlg.Lattice()->GetAxis(0);
    EXPECT_NEAR(std::fabs(u.y), 1.0, 0.01);
    d.Click(D::IDC_RESET_ROTATION);
    // The axis is fetched again because u refers to the lattice as it was before the reset. The
    // tight tolerance demands the original axis, not one turned back approximately.
    EXPECT_NEAR(dlg.Lattice()->GetAxis(0).x, 1.0, 1e-12);
    d.Click(IDCANCEL);
}
