// Click and rectangle selection in a view, with and without the filter
// window, on a document in memory seen through a window-free view.
#include <gtest/gtest.h>

#include "app/res/AppResources.h"
#include "app/shell/DlgRectFilter.h"
#include "app/shell/SceneView.h"
#include "app/shell/WndChild.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnMemoryDialogPeer.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiMemoryBackend.h"
#include "scene/components/CadTestLibrary.h"
#include "scene/components/ComponentTestMeshes.h"
#include "scene/components/DCloud.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/VtnDT_Edge.h"
#include "scene/document/CommandKey.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/FakeMainApp.h"

namespace {

// Builds small scenes in the plane z = 0 and selects in them by calling the tree's mouse handlers
// directly, as a press at one world point and a release at another. The fixture's frame owns the
// tree, the view attaches to it, and the result is read from the tree's m_Sel. Tests that need the
// filter put a DlgRectFilter into the frame, whose modes then decide what a rectangle takes and
// how it combines with the earlier selection. Parts must be added and the view aimed before the
// first drag.
constexpr unsigned kLeft = SceneView::MK_LBUTTON, kControl = SceneView::MK_CONTROL;

// A square of two triangles in the plane z = 0 from (x0, 0) to (x0 + 1, 1);
// flipped, its triangles face the other way.
DPolyhedron* Square(double x0, bool flipped)
{
    const std::vector<double> xyz = {x0, 0, 0, x0 + 1, 0, 0, x0 + 1, 1, 0, x0, 1, 0};
    std::vector<int32_t> index = {0, 1, 2, 0, 2, 3};
    // Swapping two corners of each triangle reverses its winding and with it the normal; the
    // outline stays the same.
    if (flipped)
        index = {0, 2, 1, 0, 3, 2};
    return new DPolyhedron(MeshFromArrays(xyz, index));
}

DCloud* Cloud(double x0)
{
    GCloud* cloud = new GCloud(0);
    // Five points a quarter apart: Cloud(3) runs from x = 3 to x = 4 at y = 0.5, the place where
    // other tests put their second square.
    for (int i = 0; i <= 4; ++i)
        cloud->AddPointInMemory(GPointDouble(x0 + 0.25 * i, 0.5, 0.0));
    return new DCloud(cloud);
}

class RectSelection : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_View.m_Camera.SetViewport(400, 200);
        m_View.Attach(Tree());
        m_View.Activate();
    }
    void TearDown() override
    {
        // The filter window points to the frame, so it goes while the frame is still whole. Tests
        // without a filter delete null here, which does nothing.
        delete m_Frame.m_RectFilter;
        m_View.Detach();
    }
    DCompTree* Tree() { return m_Frame.GetTree(); }
    template <class C>
    C* Add(C* comp)
    {
        Tree()->CompInsert(comp, 0, Tree()->m_Root, 0);
        return comp;
    }
    // Looks straight down at the plane z = 0 (from +z, or from -z).
    void Look(bool fromAbove = true)
    {
        double d[3] = {0, 0, fromAbove ? 1.0 : -1.0};
        m_View.SetView(0x21, d);
        m_View.SetView(0x104, nullptr);
    }
    GPointDouble Window(double x, double y) { return m_View.WorldToWindow(GPointDouble(x, y, 0), 1, 0, 0); }
    // Presses at world point a, releases at world point b.
    void Drag(GPointDouble a, GPointDouble b, unsigned flags = 0)
    {
        // Both points are converted before the press, so nothing the press handler does can shift
        // the release point.
        const GPointDouble wa = Window(a.x, a.y), wb = Window(b.x, b.y);
        // The press carries the left button's flag and the release does not, as the button is up
        // by then. The extra flags, such as Control, go with both.
        Run(Tree()->m_LButtonDownKeys, kLeft | flags, wa);
        Run(Tree()->m_LButtonUpKeys, flags, wb);
    }
    // Fills in the first entry of the table and calls its handler, so the table must not be empty.
    // Adding 0.5 before the cut to int rounds to the nearest pixel, for example 12.7 to 13; this
    // holds for coordinates that are not negative.
    static void Run(TableSimpleOf<CommandKey>& table, unsigned flags, const GPointDouble& at)
    {
        CommandKey* k = table.GetAt(0);
        k->m_Key = flags;
        k->m_X = int(at.x + 0.5);
        k->m_Y = int(at.y + 0.5);
        k->m_Callback(k);
    }
    bool Selected(DComp* c) { return Tree()->m_Sel.IsPresent(c) != nullptr; }

    // Members are built in this order and destroyed in reverse: the application scope exists
    // before the frame, and the view goes before the frame whose tree it used.
    FakeAppScope m_Scope;
    WndChild m_Frame;
    SceneView m_View;
};

}  // namespace

TEST_F(RectSelection, RightTakesWhatLiesInsideLeftAlsoWhatCrosses)
{
    DPolyhedron* a = Add(Square(0, false));
    DPolyhedron* b = Add(Square(3, false));
    Look();
    // The rectangle ends at x = 3.5. The square from 0 to 1 lies inside it, while the one from 3
    // to 4 is cut by its edge.
    Drag({-0.5, -0.5, 0}, {3.5, 1.5, 0});
    EXPECT_TRUE(Selected(a));
    EXPECT_FALSE(Selected(b));
    Drag({3.5, 1.5, 0}, {-0.5, -0.5, 0});
    EXPECT_TRUE(Selected(a));
    EXPECT_TRUE(Selected(b));
    // Nothing inside: the selection stays as it was.
    Drag({1.5, -0.5, 0}, {2.5, 1.5, 0});
    EXPECT_EQ(Tree()->m_Sel.m_Count, 2u);
}

TEST_F(RectSelection, ControlAddsWithoutFilterWindow)
{
    DPolyhedron* a = Add(Square(0, false));
    DPolyhedron* b = Add(Square(3, false));
    Look();
    Drag({-0.5, -0.5, 0}, {1.5, 1.5, 0});
    Drag({2.5, -0.5, 0}, {4.5, 1.5, 0});
    // Without Control the second rectangle replaces the selection, so a is out before the third
    // drag brings it back beside b.
    EXPECT_FALSE(Selected(a));
    EXPECT_TRUE(Selected(b));
    Drag({-0.5, -0.5, 0}, {1.5, 1.5, 0}, kControl);
    EXPECT_TRUE(Selected(a));
    EXPECT_TRUE(Selected(b));
}

TEST_F(RectSelection, ClickPicksAndControlClickToggles)
{
    DPolyhedron* a = Add(Square(0, false));
    DPolyhedron* b = Add(Square(3, false));
    Look();
    // Press and release at the same point make a click instead of a rectangle.
    Drag({0.5, 0.5, 0}, {0.5, 0.5, 0});
    EXPECT_TRUE(Selected(a));
    Drag({3.5, 0.5, 0}, {3.5, 0.5, 0}, kControl);
    EXPECT_TRUE(Selected(a));
    EXPECT_TRUE(Selected(b));
    Drag({3.5, 0.5, 0}, {3.5, 0.5, 0}, kControl);
    EXPECT_FALSE(Selected(b));
}

TEST_F(RectSelection, FilterKeepsWhatFacesTheView)
{
    DPolyhedron* front = Add(Square(0, false));
    DPolyhedron* back = Add(Square(3, true));
    Look();
    // Which of the two faces the view depends on the camera's convention:
    // the test asks the view.
    const GVector3 toEye = m_View.GetViewDirection();
    GTriangle1* t = front->m_Entity->m_Triangles.GetAt(0);
    // A negative product means the normal points away from the eye. The names are then swapped, so
    // the table below holds under either convention.
    if (t->GetNormal(1) * toEye < 0)
        std::swap(front, back);
    m_Frame.m_RectFilter = new DlgRectFilter(&m_Frame);
    const struct {
        int mode;
        bool front, back;
    } cases[] = {{DlgRectFilter::SELECT_THROUGH, true, true},
                 {DlgRectFilter::VISIBLE_ANY, true, true},
                 {DlgRectFilter::VISIBLE_FACE, true, false},
                 {DlgRectFilter::VISIBLE_BACK, false, true}};
    for (const auto& c : cases) {
        m_Frame.m_RectFilter->visibilityMode = c.mode;
        // Drawn leftwards around both squares, so the rectangle alone would take both and any
        // difference comes from the mode. Each pass starts a new selection.
        Drag({5, 2, 0}, {-1, -1, 0});
        EXPECT_EQ(Selected(front), c.front) << c.mode;
        EXPECT_EQ(Selected(back), c.back) << c.mode;
    }
}

// A polyline lying behind a mesh is hidden by it: its samples' rays hit the
// mesh first, which is accepted in its place.
TEST_F(RectSelection, FilterDropsWhatAnotherCandidateHides)
{
    DPolyhedron* cover = Add(Square(0, false));
    Look();
    // Seen straight from above, the direction to the eye has z = 1 or -1. Its negative puts the
    // lines one unit beyond the mesh, whichever side the eye is on.
    const double behind = -m_View.GetViewDirection().z;
    auto line = [](double x0, double z) {
        GMultiLine* l = new GMultiLine();
        // Seven points over a length of 0.6. The line from x = 0.2 to 0.8 lies wholly under the
        // square from 0 to 1, the one from 3.2 to 3.8 under nothing.
        for (int i = 0; i <= 6; ++i)
            l->InsertLast(GPointDouble(x0 + 0.1 * i, 0.5, z), -1.0f);
        return new DMultiLine(l);
    };
    DMultiLine* hidden = Add(line(0.2, behind));
    DMultiLine* open = Add(line(3.2, behind));
    m_View.SetView(0x104, nullptr);
    m_Frame.m_RectFilter = new DlgRectFilter(&m_Frame);
    // Mode 0 selects through and so takes the hidden line as well.
    for (int mode : {1, 0}) {
        m_Frame.m_RectFilter->visibilityMode = mode;
        Drag({5, 2, 0}, {-1, -1, 0});
        EXPECT_TRUE(Selected(cover)) << mode;
        EXPECT_TRUE(Selected(open)) << mode;
        EXPECT_EQ(Selected(hidden), mode == 0) << mode;
    }
}

// A CAD curve is sampled through its cached polylines (the test library's
// edge is the segment from the origin to (1, 0, 0)): seen, it is kept; under
// a mesh, the mesh is kept in its place.
TEST_F(RectSelection, FilterSamplesCadCurvesThroughTheirPolylines)
{
    // The library has to be in place before the next line asks it for an edge.
    UseTestCadLibrary();
    VtnDT_Edge* edge = Add(new VtnDT_Edge(VtnCAD_Lib::GT_Edge_Ctor0()));
    UseTestCadPicking();
    Look();
    m_Frame.m_RectFilter = new DlgRectFilter(&m_Frame);
    m_Frame.m_RectFilter->visibilityMode = DlgRectFilter::VISIBLE_ANY;
    Drag({3, 2, 0}, {-1, -1, 0});
    EXPECT_TRUE(Selected(edge));

    // A cover between the curve and the eye.
    const double z = 0.5 * m_View.GetViewDirection().z;
    DPolyhedron* cover =
        Add(new DPolyhedron(MeshFromArrays({-0.5, -0.5, z, 1.5, -0.5, z, 1.5, 0.5, z, -0.5, 0.5, z}, {0, 1, 2, 0, 2, 3})));
    m_View.SetView(0x104, nullptr);
    for (int mode : {1, 0}) {
        m_Frame.m_RectFilter->visibilityMode = mode;
        Drag({3, 2, 0}, {-1, -1, 0});
        EXPECT_TRUE(Selected(cover)) << mode;
        EXPECT_EQ(Selected(edge), mode == 0) << mode;
    }
}

TEST_F(RectSelection, CloudsPassOnlyWhenSelectingThrough)
{
    Add(Square(0, false));
    DCloud* cloud = Add(Cloud(3));
    Look();
    m_Frame.m_RectFilter = new DlgRectFilter(&m_Frame);
    // Mode 0 comes last: the three modes before it must leave the cloud out, so its selection can
    // only come from the final pass.
    for (int mode : {1, 2, 3, 0}) {
        m_Frame.m_RectFilter->visibilityMode = mode;
        Drag({5, 2, 0}, {-1, -1, 0});
        EXPECT_EQ(Selected(cloud), mode == 0) << mode;
    }
}

TEST_F(RectSelection, FilterWindowCombinesAndControlSwitchesToAdd)
{
    DPolyhedron* a = Add(Square(0, false));
    DPolyhedron* b = Add(Square(3, false));
    Look();
    m_Frame.m_RectFilter = new DlgRectFilter(&m_Frame);
    DlgRectFilter& f = *m_Frame.m_RectFilter;
    Drag({-0.5, -0.5, 0}, {1.5, 1.5, 0});
    // Control on release does not add while the window decides.
    Drag({2.5, -0.5, 0}, {4.5, 1.5, 0}, kControl);
    EXPECT_FALSE(Selected(a));
    // Control while dragging switches the window to "add".
    Run(Tree()->m_MouseMoveKeys, kControl, Window(0, 0));
    EXPECT_EQ(f.combineMode, DlgRectFilter::COMBINE_ADD);
    EXPECT_TRUE(f.ctrlShown);
    // No Control flag this time. That b stays selected is due to the window's "add" mode.
    Drag({-0.5, -0.5, 0}, {1.5, 1.5, 0});
    EXPECT_TRUE(Selected(a));
    EXPECT_TRUE(Selected(b));
    // Removing takes out only what the rectangle holds, so b outside it stays.
    f.combineMode = DlgRectFilter::COMBINE_REMOVE;
    Drag({-0.5, -0.5, 0}, {1.5, 1.5, 0});
    EXPECT_FALSE(Selected(a));
    EXPECT_TRUE(Selected(b));
}

TEST_F(RectSelection, FilterWindowOpensOnceAndShowsItsIndicators)
{
    // The window opened by the command is built on this backend, so it must be installed first.
    VtnUi::Install(std::make_unique<VtnUiMemoryBackend>());
    AppResources::Register();
    m_Frame.OnCommand(33112);
    DlgRectFilter* filter = m_Frame.m_RectFilter;
    ASSERT_NE(filter, nullptr);
    ASSERT_TRUE(filter->IsWindow());
    // The same command again keeps the existing window, as the unchanged pointer shows.
    m_Frame.OnCommand(33112);
    EXPECT_EQ(m_Frame.m_RectFilter, filter);

    VtnDialogDriver drive(*filter);
    EXPECT_EQ(drive.Check(DlgRectFilter::IDC_VISIBILITY), 1);
    EXPECT_FALSE(drive.Visible(DlgRectFilter::IDC_CTRL_TEXT));
    EXPECT_FALSE(drive.Visible(DlgRectFilter::IDC_DRAG_TEXT));
    // "CTRL pressed" is bold and red from the first display on.
    auto* peer = dynamic_cast<VtnMemoryDialogPeer*>(filter->Peer());
    ASSERT_NE(peer, nullptr);
    // The colour value has red in its lowest byte.
    EXPECT_EQ(peer->TextColour(DlgRectFilter::IDC_CTRL_TEXT), 0x0000FFu);
    EXPECT_TRUE(peer->Bold(DlgRectFilter::IDC_CTRL_TEXT));
    EXPECT_FALSE(peer->Bold(DlgRectFilter::IDC_DRAG_TEXT));
    // The clicks reach the filter's members at once, with no step to read the window out.
    drive.Click(DlgRectFilter::IDC_VISIBLE_FACE).Click(DlgRectFilter::IDC_COMBINE_REMOVE);
    EXPECT_EQ(filter->visibilityMode, DlgRectFilter::VISIBLE_FACE);
    EXPECT_EQ(filter->combineMode, DlgRectFilter::COMBINE_REMOVE);

    filter->ShowDragIndicator(1);
    EXPECT_TRUE(drive.Visible(DlgRectFilter::IDC_DRAG_TEXT));
    EXPECT_EQ(drive.Text(DlgRectFilter::IDC_DRAG_TEXT), "Moving to left => Inside of crossing");
    filter->ShowDragIndicator(2);
    EXPECT_EQ(drive.Text(DlgRectFilter::IDC_DRAG_TEXT), "Moving to right => Strictly inside");
    // Showing the indicator also moves the choice from "remove", clicked above, to "add". Hiding
    // it again does not bring "remove" back.
    filter->ShowCtrlIndicator(true);
    EXPECT_TRUE(drive.Visible(DlgRectFilter::IDC_CTRL_TEXT));
    EXPECT_EQ(drive.Check(DlgRectFilter::IDC_COMBINE_ADD), 1);
    filter->ShowCtrlIndicator(false);
    EXPECT_FALSE(drive.Visible(DlgRectFilter::IDC_CTRL_TEXT));
    EXPECT_EQ(filter->combineMode, DlgRectFilter::COMBINE_ADD);

    // Closing the window forgets it; the next command opens a new one.
    drive.Close();
    EXPECT_EQ(m_Frame.m_RectFilter, nullptr);
    m_Frame.OnCommand(33112);
    ASSERT_NE(m_Frame.m_RectFilter, nullptr);
    // The new window starts with its default and not with the "add" the closed one ended on. The
    // old filter pointer must not be used after the close.
    EXPECT_EQ(m_Frame.m_RectFilter->combineMode, DlgRectFilter::COMBINE_RESTART);
    // Deleted while the backend is still installed. The frame's pointer becomes null, so TearDown
    // has nothing left to delete.
    delete m_Frame.m_RectFilter;
    EXPECT_EQ(m_Frame.m_RectFilter, nullptr);
    VtnUi::Install(nullptr);
}
