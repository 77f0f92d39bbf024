// The clean / separate command on documents built in memory, seen through
// a view without a window: the polygon selections against a brute-force
// classification of the triangles, a mesh in front hiding facets, the
// double click on the steady clock, the choice and the three ways of
// applying it, and the ways out that leave nothing selected.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../../../core/mesh/TopologyTestMeshes.h"
#include "../../../core/meshedit/MeshEditTestMeshes.h"
#include "ScriptedPicking.h"
#include "app/commands/mesh/DlgCleanSeparate.h"
#include "app/commands/mesh/DlgCleanSeparateMeshChoice.h"
#include "app/commands/mesh/DlgCleanSize.h"
#include "app/files/DlgCleanCompound.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/VtnSteadyClock.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnDialogPeer.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/document/DialogFixture.h"

namespace clean_separate_test {
namespace {

using D = ::DlgCleanSeparate;
using P2 = std::array<double, 2>;

// The time the dialog reads, in milliseconds and moved by hand: SetUp hands FakeNow to the steady
// clock and starts at 1000, and the tests add to s_Now to place two clicks inside or outside the
// 400 ms of a double click.
int64_t s_Now = 0;
int64_t FakeNow() { return s_Now; }

// A convex pentagon over the 10 x 10 grid, its corners off the grid lines.
std::vector<P2> Pentagon()
{
    // The angle grows by 72 degrees per corner, so the corners run counterclockwise, which Inside
    // relies on. The first corner is not repeated at the end: Inside and Apart wrap round with a
    // modulo, while Crossed leaves the closing side out.
    std::vector<P2> p;
    for (int k = 0; k < 5; ++k) {
        const double a = 0.3 + 2.0 * M_PI * k / 5;
        p.push_back({5.13 + 3.07 * std::cos(a), 4.91 + 3.07 * std::sin(a)});
    }
    return p;
}

// Separating axes of two convex polygons: true when they do not overlap.
bool Apart(const std::vector<P2>& a, const std::vector<P2>& b)
{
    // For convex shapes it is enough to try the edge normals of both as axes; a gap along one of
    // them proves them apart. A two-point "polygon" works as well, its segment being walked there
    // and back, and Crossed uses this.
    for (const auto* poly : {&a, &b})
        for (size_t i = 0; i < poly->size(); ++i) {
            const P2 p = (*poly)[i], q = (*poly)[(i + 1) % poly->size()];
            // The normal is not scaled to length 1: both shapes are projected on the same axis, so
            // comparing the ranges is unaffected.
            const P2 n = {q[1] - p[1], p[0] - q[0]};
            double amin = 1e300, amax = -1e300, bmin = 1e300, bmax = -1e300;
            for (const P2& v : a) {
                const double s = n[0] * v[0] + n[1] * v[1];
                amin = std::min(amin, s), amax = std::max(amax, s);
            }
            for (const P2& v : b) {
                const double s = n[0] * v[0] + n[1] * v[1];
                bmin = std::min(bmin, s), bmax = std::max(bmax, s);
            }
            // The comparison is strict, so shapes that merely touch count as overlapping.
            if (amax < bmin || bmax < amin)
                return true;
        }
    return false;
}

// Holds for a convex outline given counterclockwise: a negative cross product puts v to the right
// of an edge, hence outside. With the corners in the other order, inner points would be refused. A
// point on an edge counts as inside.
bool Inside(const std::vector<P2>& poly, const P2& v)
{
    for (size_t i = 0; i < poly.size(); ++i) {
        const P2 p = poly[i], q = poly[(i + 1) % poly.size()];
        if ((q[0] - p[0]) * (v[1] - p[1]) - (q[1] - p[1]) * (v[0] - p[0]) < 0)
            return false;
    }
    return true;
}

// 0 inside, 1 crossing, 2 outside.
int Classify(const std::vector<P2>& poly, const GTriangle1* t)
{
    std::vector<P2> tri;
    int in = 0;
    for (const GVertex1* v : t->m_Vertex) {
        tri.push_back({v->x, v->y});
        in += Inside(poly, tri.back()) ? 1 : 0;
    }
    // The outline is convex, so three corners inside mean that the whole triangle is inside.
    if (in == 3)
        return 0;
    // Having no corner inside does not make a triangle outside: an outline corner may poke into
    // it, or a side may cut across it. The overlap test decides, not the count of corners.
    return Apart(poly, tri) ? 2 : 1;
}

// "Crossing only" takes the outline as drawn, an open polyline: the
// triangles one of its segments meets.
bool Crossed(const std::vector<P2>& line, const GTriangle1* t)
{
    std::vector<P2> tri;
    for (const GVertex1* v : t->m_Vertex)
        tri.push_back({v->x, v->y});
    // Stops one short of the end, so the pentagon's 5 points give 4 segments. A triangle met by
    // nothing but the side from the last point back to the first is class 1 for Classify, yet is
    // not wanted here.
    for (size_t i = 0; i + 1 < line.size(); ++i)
        if (!Apart({line[i], line[i + 1]}, tri))
            return true;
    return false;
}

// Bit 0 works in reverse: clear means selected, set means unselected. The result is a set of
// pointers into the mesh, good for as long as the mesh keeps those triangles.
std::set<const GTriangle1*> Selected(const GPolyhedron& mesh)
{
    std::set<const GTriangle1*> s;
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i)
        if (!mesh.m_Triangles.GetAt(i)->GetLowBit(0))
            s.insert(mesh.m_Triangles.GetAt(i));
    return s;
}

// The fixture bears the same name as the dialog under test, so the tests reach the dialog through
// the alias D. The document is declared before the picking and the dialog, and therefore outlives
// them on destruction.
class DlgCleanSeparate : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
        VtnSteadyClock::SetSource(&FakeNow);
        s_Now = 1000;
    }
    void TearDown() override
    {
        // The dialog goes first, while the view and the document it was opened on still exist. The
        // clock source is cleared so that FakeNow does not stay in place for later tests.
        m_Dialog.reset();
        m_Picking.Detach();
        VtnSteadyClock::SetSource(nullptr);
        DialogFixture::TearDown();
    }
    // The 10 x 10 grid at z = 0, selected, every triangle unselected.
    DPolyhedron* AddGrid(bool select = true)
    {
        topotest::Mesh m;
        topotest::Grid(m, 10);
        for (GTriangle1* t : m.t)
            t->SetLowBit(0, 1);
        auto* comp = new DPolyhedron(m.poly);
        // The component holds the mesh from here on, so the local Mesh gives up its pointer before
        // going out of scope.
        m.poly = nullptr;
        comp->SetName(u"Grid");
        comp->SetColors(0.2f, 0.6f, 0.4f);
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupMesh, 0);
        if (select)
            m_Doc.SelectionInsert(comp);
        return comp;
    }
    // Call it once the document is filled: the view is attached and framed on what is there, and
    // Click depends on that framing to turn world points into pixels.
    void Open()
    {
        m_Picking.Attach(m_Doc);
        m_Picking.Frame();
        m_Dialog = D::Command(m_Doc);
        ASSERT_NE(m_Dialog, nullptr);
    }
    // A click of the view at a world point (press and release).
    void Click(double x, double y, double z = 0.0)
    {
        // Rounding to whole pixels moves the click by up to half a pixel on either axis, so
        // outline corners land close to the world points asked for, not exactly on them. The clock
        // is left alone; the caller decides how far apart two clicks are.
        const GPointDouble w = m_Picking.WindowOf(x, y, z);
        const int ix = int(std::lround(w.x)), iy = int(std::lround(w.y));
        m_Picking.m_View.OnMouseMove(0, ix, iy);
        m_Picking.m_View.OnLeftDown(1, ix, iy);
        m_Picking.m_View.OnLeftUp(0, ix, iy);
    }
    // Leaves an open outline of 5 points, which the caller still has to close with Enter or a
    // double click. The 1000 ms after a click keep the next one from being taken as a double
    // click.
    void DrawPentagon()
    {
        for (const P2& p : Pentagon()) {
            Click(p[0], p[1]);
            s_Now += 1000;
        }
    }
    GPolyhedron& Mesh(DPolyhedron* c) { return *c->m_Entity; }

    DCompTree m_Doc;
    ScriptedPicking m_Picking;
    std::unique_ptr<D> m_Dialog;
};

}  // namespace

TEST_F(DlgCleanSeparate, PolygonSelectionsMatchABruteForceClassification)
{
    DPolyhedron* grid = AddGrid();
    Open();
    VtnDialogDriver d(*m_Dialog);
    EXPECT_EQ(grid->m_Representation, REPR_FLAT_WIRE);
    // "New" makes a pass replace the selection of the pass before, so the four rules can run one
    // after another on the same grid.
    d.SelectRow(D::IDC_METHOD, D::Polygon).Click(D::IDC_THROUGH).Click(D::IDC_NEW);
    const struct {
        int crossing;
        std::set<int> classes;
    } cases[] = {{D::InsideStrictly, {0}}, {D::InsideOrCrossing, {0, 1}}, {D::OutsideStrictly, {2}}, {D::CrossingOnly, {1}}};
    const std::vector<P2> pentagon = Pentagon();
    for (const auto& c : cases) {
        d.SelectRow(D::IDC_CROSSING, c.crossing);
        DrawPentagon();
        // Key 13 is Enter: it closes the outline and applies the selection.
        m_Picking.m_View.OnKeyDown(13, false);
        std::set<const GTriangle1*> want;
        for (unsigned long i = 0; i < Mesh(grid).m_Triangles.GetCount(); ++i) {
            const GTriangle1* t = Mesh(grid).m_Triangles.GetAt(i);
            if (c.crossing == D::CrossingOnly ? Crossed(pentagon, t) : c.classes.count(Classify(pentagon, t)) > 0)
                want.insert(t);
        }
        // Without this check, an empty expectation would match a dialog that selected nothing.
        ASSERT_FALSE(want.empty()) << c.crossing;
        const std::set<const GTriangle1*> got = Selected(Mesh(grid));
        // Wrong triangles are counted by class, so that a failure tells whether the inside, the
        // border or the outside went wrong.
        std::vector<int> missed(3), extra(3);
        for (const GTriangle1* t : want)
            missed[size_t(Classify(pentagon, t))] += got.count(t) ? 0 : 1;
        for (const GTriangle1* t : got)
            extra[size_t(Classify(pentagon, t))] += want.count(t) ? 0 : 1;
        EXPECT_TRUE(got == want) << "crossing rule " << c.crossing << ": " << got.size() << " selected, " << want.size()
                                 << " wanted; missed by class " << missed[0] << " " << missed[1] << " " << missed[2]
                                 << ", extra " << extra[0] << " " << extra[1] << " " << extra[2];
    }
}

TEST_F(DlgCleanSeparate, AMeshInFrontHidesItsFacetsWhenOnlyVisibleFacesCount)
{
    DPolyhedron* grid = AddGrid();
    // A 2 x 2 plate at z = 1 over [5, 7] x [5, 7], not selected: an occluder.
    topotest::Mesh m;
    topotest::Grid(m, 2);
    // Grid(m, 2) spans [0, 2] on both axes; the shift by 5 brings it to [5, 7], over part of the
    // pentagon.
    for (GVertex1* v : m.v)
        v->x += 5.0, v->y += 5.0, v->z = 1.0;
    auto* plate = new DPolyhedron(m.poly);
    m.poly = nullptr;
    m_Doc.CompInsert(plate, 0, m_Doc.m_GroupMesh, 0);
    Open();
    VtnDialogDriver d(*m_Dialog);
    d.SelectRow(D::IDC_METHOD, D::Polygon).Click(D::IDC_VISIBLE_FACE).SelectRow(D::IDC_CROSSING, D::InsideStrictly);
    DrawPentagon();
    m_Picking.m_View.OnKeyDown(13, false);
    EXPECT_EQ(m_Dialog->OutlineFlags(), 3ul | 8ul | 0x80ul);
    const std::set<const GTriangle1*> got = Selected(Mesh(grid));
    const std::vector<P2> pentagon = Pentagon();
    unsigned long hidden = 0, seen = 0;
    for (unsigned long i = 0; i < Mesh(grid).m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = Mesh(grid).m_Triangles.GetAt(i);
        if (Classify(pentagon, t) != 0)
            continue;
        // A facet is "under" with its three corners on the plate's square, borders included, and
        // "clear" with none there. One with corners (4, 5), (5, 5) and (5, 6) is neither and is
        // not judged, as its visibility hangs on the plate's edge.
        bool under = true, clear = true;
        for (const GVertex1* v : t->m_Vertex) {
            const bool in = v->x > 5.0 - 1e-9 && v->x < 7.0 + 1e-9 && v->y > 5.0 - 1e-9 && v->y < 7.0 + 1e-9;
            const bool strictly = v->x > 5.0 + 1e-9 && v->x < 7.0 - 1e-9 && v->y > 5.0 + 1e-9 && v->y < 7.0 - 1e-9;
            under = under && in;
            clear = clear && !in && !strictly;
        }
        if (under) {
            ++hidden;
            EXPECT_EQ(got.count(t), 0u) << "a facet under the plate was selected";
        } else if (clear) {
            ++seen;
            EXPECT_EQ(got.count(t), 1u) << "a visible facet inside was missed";
        }
    }
    // Shows that both branches were reached. The plate covers 8 facets, but those with a corner at
    // (7, 7) were skipped above, as that point is outside the pentagon.
    EXPECT_GT(hidden, 0u);
    EXPECT_GT(seen, 0u);
    EXPECT_EQ(Selected(Mesh(plate)).size(), 0u) << "the occluder is no source";
}

// Two clicks on one point within 400 ms close the polygon; 1 s apart they do
// not (the point is not added twice either).
TEST_F(DlgCleanSeparate, ADoubleClickWithin400msClosesThePolygon)
{
    DPolyhedron* grid = AddGrid();
    Open();
    VtnDialogDriver d(*m_Dialog);
    d.SelectRow(D::IDC_METHOD, D::Polygon).Click(D::IDC_THROUGH).SelectRow(D::IDC_CROSSING, D::InsideOrCrossing);
    DrawPentagon();
    const P2 last = Pentagon().back();
    // DrawPentagon has already moved the clock by 1000 after its last click, so the repeated click
    // comes 2000 ms later.
    s_Now += 1000;
    Click(last[0], last[1]);
    EXPECT_EQ(m_Dialog->m_Outline.GetNumber(), 5u) << "1 s apart: no double click";
    EXPECT_TRUE(Selected(Mesh(grid)).empty());
    // The time runs from the previous click, even though that one added no point: 399 ms is just
    // under the limit.
    s_Now += 399;
    Click(last[0], last[1]);
    EXPECT_EQ(m_Dialog->m_Outline.GetNumber(), 0u);
    EXPECT_FALSE(Selected(Mesh(grid)).empty()) << "the double click closed the polygon";
    // Delete removes the last point; Enter without an outline beeps.
    Click(2, 2);
    s_Now += 1000;
    Click(3, 2);
    // Key 46 is Delete. The closed polygon emptied the outline, so the clicks at (2, 2) and (3, 2)
    // made two points, and one remains.
    m_Picking.m_View.OnKeyDown(46, false);
    EXPECT_EQ(m_Dialog->m_Outline.GetNumber(), 1u);
}

// Deleting the two middle columns of the grid leaves 3 pieces: the compound
// question is asked once; exploded, the pieces are named "Poly part n°1" to
// 3 in one undo step. Keep and separate on the same selection.
TEST_F(DlgCleanSeparate, DeleteKeepAndSeparate)
{
    struct Case {
        int button;
        // 0 answers the compound question with explode, 1 with group; -1 means that no answer is
        // scripted for it.
        int compound;
        std::vector<std::string> names;
        unsigned long trash;
    } cases[] = {
        {DlgCleanSeparateMeshChoice::IDC_DELETE, 0,
         {"Poly part n\xC2\xB0" "1", "Poly part n\xC2\xB0" "2", "Poly part n\xC2\xB0" "3"}, 1},
        {DlgCleanSeparateMeshChoice::IDC_DELETE, 1, {"Grid"}, 1},
        {DlgCleanSeparateMeshChoice::IDC_KEEP, 0, {"Poly part n\xC2\xB0" "1", "Poly part n\xC2\xB0" "2"}, 1},
        {DlgCleanSeparateMeshChoice::IDC_SEPARATE, -1, {}, 1},
    };
    for (const Case& c : cases) {
        // A document of its own per case, hiding the fixture's. No view is needed, as the
        // selection is written straight into the triangles' bits.
        DCompTree doc;
        topotest::Mesh m;
        topotest::Grid(m, 10);
        for (GTriangle1* t : m.t) {
            // The mean x of the corners tells the column: in the cells from x = 3 to 4 it is about
            // 3.33 or 3.67. Two columns of 10 cells with 2 triangles make 40 selected, and the 3 +
            // 2 + 3 columns left make 160.
            double cx = 0;
            for (const GVertex1* v : t->m_Vertex)
                cx += v->x / 3.0;
            // Selected: the columns 3 and 6 (bit clear), which split it in 3.
            t->SetLowBit(0, (cx > 3 && cx < 4) || (cx > 6 && cx < 7) ? 0 : 1);
        }
        auto* grid = new DPolyhedron(m.poly);
        m.poly = nullptr;
        grid->SetName(u"Grid");
        doc.CompInsert(grid, 0, doc.m_GroupMesh, 0);
        doc.SelectionInsert(grid);
        auto dialog = D::Command(doc);
        ASSERT_NE(dialog, nullptr);
        // The answers are queued before OK is clicked, because the modal dialogs run inside that
        // click: the choice first, then the compound question.
        Script().RunDialog([&](VtnDialogDriver& q) { q.Click(c.button); }, DlgCleanSeparateMeshChoice::IDD);
        if (c.compound >= 0)
            Script().RunDialog(
                [&](VtnDialogDriver& q) {
                    q.Click(c.compound == 0 ? DlgCleanCompound::IDC_EXPLODE : DlgCleanCompound::IDC_GROUP);
                    q.Click(IDOK);
                },
                DlgCleanCompound::IDD);
        const unsigned long undo = doc.m_UndoStack.m_Count;
        VtnDialogDriver(*dialog).Click(IDOK);
        EXPECT_FALSE(dialog->IsWindow());
        dialog.reset();
        EXPECT_EQ(doc.m_UndoStack.m_Count, undo + 1) << c.button;
        std::vector<std::string> names;
        unsigned long triangles = 0;
        for (unsigned long i = 0; i < doc.m_GroupMesh->m_Children.m_Count; ++i) {
            auto* p = dynamic_cast<DPolyhedron*>(doc.m_GroupMesh->m_Children.GetAt(i));
            ASSERT_NE(p, nullptr);
            names.push_back(p->GetName().ToUtf8());
            triangles += p->m_Entity->m_Triangles.GetCount();
            EXPECT_TRUE(Selected(*p->m_Entity).empty());
        }
        if (c.button == DlgCleanSeparateMeshChoice::IDC_SEPARATE) {
            // Five pieces: three kept parts and the two removed columns.
            EXPECT_EQ(names.size(), 5u);
            // 10 x 10 cells of 2 triangles: separating loses none of them.
            EXPECT_EQ(triangles, 200u);
        } else {
            EXPECT_EQ(names, c.names) << c.button << " " << c.compound;
            EXPECT_EQ(triangles, c.button == DlgCleanSeparateMeshChoice::IDC_KEEP ? 40u : 160u);
        }
        EXPECT_EQ(doc.m_GroupTrash->m_Children.m_Count, c.trash);
        // One undo has to bring back the single mesh, however many pieces were made.
        doc.Undo(false);
        EXPECT_EQ(doc.m_GroupMesh->m_Children.m_Count, 1u);
    }
}

// Cancel, and the choice's close box, leave no facet selected and the
// aspects as they were; OK without a selected facet changes nothing.
TEST_F(DlgCleanSeparate, TheWaysOutLeaveNothingSelected)
{
    DPolyhedron* grid = AddGrid();
    // Differs from the flat wire display set at opening, so the check after closing proves that
    // the old one was restored.
    grid->m_Representation = REPR_SMOOTH;
    // 0 is Cancel, 1 is OK followed by closing the choice, 2 is OK with nothing selected, for
    // which no dialog is scripted.
    for (int way = 0; way < 3; ++way) {
        Open();
        VtnDialogDriver d(*m_Dialog);
        EXPECT_EQ(grid->m_Representation, REPR_FLAT_WIRE);
        if (way < 2) {
            d.SelectRow(D::IDC_METHOD, D::ByTriangle);
            // The point is off both diagonals of its cell, so it falls within one triangle
            // whichever way the cell is split. The clock stands still between the three clicks,
            // yet they toggle one by one and leave one facet selected for the exit to clear.
            Click(2.3, 2.6);
            EXPECT_EQ(Selected(Mesh(grid)).size(), 1u) << "the triangle clicked";
            Click(2.3, 2.6);
            EXPECT_EQ(Selected(Mesh(grid)).size(), 0u) << "a second click unselects";
            Click(2.3, 2.6);
        }
        const unsigned long undo = m_Doc.m_UndoStack.m_Count;
        if (way == 0) {
            d.Click(IDCANCEL);
        } else {
            if (way == 1)
                Script().RunDialog([](VtnDialogDriver& q) { q.Close(); }, DlgCleanSeparateMeshChoice::IDD);
            d.Click(IDOK);
        }
        EXPECT_FALSE(m_Dialog->IsWindow()) << way;
        EXPECT_TRUE(Selected(Mesh(grid)).empty()) << way;
        EXPECT_EQ(grid->m_Representation, REPR_SMOOTH) << way;
        EXPECT_FLOAT_EQ(grid->m_Green, 0.6f);
        EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo);
        EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 1u);
        // The next turn opens a new dialog on the same document, so the dialog and the view are
        // released here, in the order TearDown uses.
        m_Dialog.reset();
        m_Picking.Detach();
    }
}

// The settings loaded are pulled into the combos' ranges; the mode buttons
// carry their tooltips; the size dialog opens over it on its meshes.
TEST_F(DlgCleanSeparate, SettingsToolTipsAndTheSizeDialog)
{
    // Saved before Open, as the dialog reads its settings when it starts. Both values are out of
    // range: 99 comes out as Polygon, -4 as InsideStrictly.
    CIniFile ini(VtnString(u"CleanSeparatePoly"));
    ini.Save(VtnString(u"m_MethodType"), 99, 5);
    ini.Save(VtnString(u"m_CrossInOut"), -4, 5);
    AddGrid();
    Open();
    EXPECT_EQ(m_Dialog->m_MethodType, D::Polygon);
    EXPECT_EQ(m_Dialog->m_CrossInOut, D::InsideStrictly);
    EXPECT_EQ(m_Dialog->GetItemToolTip(D::IDC_NEW), "New selection");
    EXPECT_EQ(m_Dialog->GetItemToolTip(D::IDC_REMOVE), "Remove from current selection");
    VtnDialogDriver d(*m_Dialog);
    d.SelectRow(D::IDC_METHOD, D::BySize);
    ASSERT_NE(m_Dialog->m_SizeDialog, nullptr);
    // rfind with position 0 can match at the very start alone, so this tests the beginning of the
    // text.
    EXPECT_EQ(d.Text(D::IDC_COMMENT).rfind("Adjust the parameters", 0), 0u);
    EXPECT_FALSE(m_Dialog->Peer()->IsWindowEnabled()) << "disabled under the size dialog";
    // Closing the size dialog also clears the host's pointer to it, after which another method can
    // be chosen.
    VtnDialogDriver(*m_Dialog->m_SizeDialog).Click(IDCANCEL);
    EXPECT_EQ(m_Dialog->m_SizeDialog, nullptr);
    d.SelectRow(D::IDC_METHOD, D::Pencil);
    EXPECT_FALSE(d.Enabled(D::IDC_NEW));
    EXPECT_TRUE(d.Visible(D::IDC_PENCIL));
    // The label gives a size worked out from the slider, not its position: 10 reads "8" and 90
    // reads "32".
    d.SetPos(D::IDC_PENCIL, 10);
    EXPECT_EQ(d.Text(D::IDC_PENCIL_SIZE), "8");
    d.SetPos(D::IDC_PENCIL, 90);
    EXPECT_EQ(d.Text(D::IDC_PENCIL_SIZE), "32");
    d.Click(IDCANCEL);
}

}  // namespace clean_separate_test
