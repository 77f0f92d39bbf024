// "Extract shape" on a document in memory: the host's picking loop (driven
// by scripted clicks and keys; CTRL comes with the click), the tolerance and
// its slider, the validations and Cancel; the plane page (mesh and cloud
// paths, next solution, compensation, the contour checks) and the cylinder
// page (R + p, R - p, a forced radius, the tab switch); the inputs both
// pages share (the axis line, the centre marker, the clicked axis); a CAD
// plate with two holes, its faces meshed by OpenCASCADE.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <gp_Ax2.hxx>

#include "app/commands/alignment/DlgExtractCylinderTab.h"
#include "app/commands/alignment/DlgExtractPlaneTab.h"
#include "app/commands/alignment/DlgExtractShape.h"
#include "app/commands/alignment/DlgShapeInputs.h"
#include "core/cloud/GCloud.h"
#include "core/measure/GSurf.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GVertex.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DCoorSys.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSurf.h"
#include "scene/document/CIniFile.h"
#include "tests/app/commands/alignment/BestShapeTestDocument.h"
#include "tests/app/commands/mesh/ScriptedPicking.h"
#include "tests/core/measure/occ/OcctFaceMeshes.h"
#include "tests/core/mesh/MeshFileTestUtil.h"

namespace alignment_test {
namespace {

using X = ::DlgExtractShape;

// Tells the kind of a child by dynamic_cast, so objects of classes derived from T count too. It
// looks at the direct children and does not descend into nested groups; a null group gives 0
// because the loop tests g before reading it.
template <class T>
size_t CountOf(DGroup* g)
{
    size_t n = 0;
    for (unsigned long i = 0; g && i < g->m_Children.m_Count; ++i)
        n += dynamic_cast<T*>(g->m_Children.GetAt(i)) != nullptr;
    return n;
}

// Joins the document in memory to the scripted mouse and keyboard. The tests either queue clicks
// and let RunPicking consume them, or call OnPick directly with a pick built by PickOf.
class DlgExtractShape : public BestShapeDocument, public ScriptedPicking {
protected:
    void SetUp() override
    {
        // The document is set up first, since Attach connects the scripted picking to it.
        BestShapeDocument::SetUp();
        Attach(m_Doc);
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the dialog was started on m_Doc, so it goes first, then the
        // picking, then the document.
        m_Dlg.reset();
        Detach();
        BestShapeDocument::TearDown();
    }
    X& Open()
    {
        // Start runs before the assignment destroys a dialog already held here, so for a moment
        // both exist. The returned reference ends with the next Open or with m_Dlg.reset().
        m_Dlg = X::Start(m_Doc);
        return *m_Dlg;
    }
    // A pick of an entity at a point (as the view's pick gives it).
    static GCompSel PickOf(GComp* entity, const GPointDouble& at, GTriangle1* triangle = nullptr)
    {
        // The point is not stored in the pick. It reaches the dialog as the first argument of
        // OnPick, so a caller must pass it there as well.
        GCompSel pick;
        pick.m_SelComp = entity;
        pick.m_SelTriangle = triangle;
        (void)at;
        return pick;
    }
    std::unique_ptr<X> m_Dlg;
};

TEST_F(DlgExtractShape, TheFirstClickSetsTheToleranceAndTheSliderScalesIt)
{
    DCloud* plate = AddCloud(u"Plate", Plate(20), false);
    X& dlg = Open();
    VtnDialogDriver dr(dlg);
    // There is nothing to scale before a first click has set a tolerance, so the slider starts
    // hidden.
    EXPECT_FALSE(dr.Visible(X::IDC_SLIDER));
    GCompSel pick = PickOf(plate->m_Entity, {5, 5, 0});
    dlg.OnPick(GPointDouble(5, 5, 0), &pick, false);
    // A thousandth of the diagonal of the plate, whose side is 19 for Plate(20): 1.41421 * 19 /
    // 1000 is about 0.02687.
    const float first = std::sqrt(2.0f) * 19.0f / 1000.0f;
    EXPECT_NEAR(dlg.m_Tolerance, first, 1e-6);
    EXPECT_TRUE(dr.Visible(X::IDC_SLIDER));
    ASSERT_EQ(dlg.m_Results.size(), 1u);
    // A click without CTRL replaces the earlier one: one picked point remains, and the tolerance
    // is not computed again.
    dlg.OnPick(GPointDouble(6, 6, 0), &pick, false);
    EXPECT_NEAR(dlg.m_Tolerance, first, 1e-6);
    EXPECT_EQ(dlg.m_PickedPoints.size(), 1u);
    // The slider works by powers of ten around its middle: 0 divides by 10, 500 keeps the value,
    // 1000 multiplies by 10.
    const std::pair<int, float> cases[] = {{0, 0.1f}, {1000, 10.0f}, {500, 1.0f}};
    for (const auto& [pos, factor] : cases) {
        // Read again in each round because the factors compound: 0.02687 becomes 0.002687, then
        // 0.02687 again, then stays.
        const float before = dlg.m_Tolerance;
        dr.SetPos(X::IDC_SLIDER, pos);
        dr.ReleaseThumb(X::IDC_SLIDER);
        EXPECT_NEAR(dlg.m_Tolerance, before * factor, before * factor * 1e-5) << pos;
        // The thumb springs back to the middle on release, so the next drag scales the new
        // tolerance and not the first one.
        EXPECT_EQ(dr.Pos(X::IDC_SLIDER), 500);
    }
    dr.Click(IDCANCEL);
}

TEST_F(DlgExtractShape, ACtrlClickOnASecondCloudMergesBoth)
{
    DCloud* a = AddCloud(u"A", Plate(10), false);
    // The second plate is 9 wide like the first and is moved by 12, which leaves a gap of 3
    // between them, so that a click falls clearly on one cloud.
    std::vector<GPointDouble> right = Plate(10);
    for (GPointDouble& p : right)
        p.x += 12;
    DCloud* b = AddCloud(u"B", right, false);
    Frame();
    X& dlg = Open();
    // Clicks, keys and Meanwhile blocks are queued in this order and run when RunPicking is called
    // below. The checks inside a block therefore see the dialog as it is between two events.
    Click(4, 4);
    Meanwhile([&] {
        // With a single cloud the dialog works on the entity of the document itself and must not
        // delete it, hence the cleared ownership flag.
        EXPECT_EQ(dlg.m_Source, a->m_Entity);
        EXPECT_FALSE(dlg.m_SourceOwned);
    });
    Click(16, 4, 0, true);
    Meanwhile([&] {
        // Two clouds need a merged one of their own, which the dialog now owns: 10 * 10 points
        // from each plate make 200.
        EXPECT_TRUE(dlg.m_SourceOwned);
        ASSERT_NE(dlg.m_Source, nullptr);
        EXPECT_EQ(dlg.m_Source->GetNumber(), 200u);
        EXPECT_EQ(dlg.m_PickedPoints.size(), 2u);
        EXPECT_EQ(dlg.m_PickedComps.size(), 2u);
        // The picks are kept in the dialog's lists; the selection of the document stays empty.
        EXPECT_EQ(m_Doc.m_Sel.m_Count, 0u);
    });
    // Escape (27) ends the picking loop, so RunPicking returns.
    Key(27);
    dlg.RunPicking();
    EXPECT_TRUE(dlg.Stopped());
    (void)b;
}

TEST_F(DlgExtractShape, EnterWithoutAResultClosesAndWithOneCommitsAndStays)
{
    AddCloud(u"Plate", Plate(12), false);
    Frame();
    {
        X& dlg = Open();
        // Enter (13) with no click before it: there is no result to commit, so it closes the
        // dialog.
        Key(13);
        dlg.RunPicking();
        EXPECT_TRUE(dlg.Stopped());
    }
    // The stopped dialog of the block above is still in m_Dlg and is replaced here.
    X& dlg = Open();
    // With this box set, a validation adds a cloud beside its contour, which lets the undo below
    // be checked on both groups.
    VtnDialogDriver(dlg).SetCheck(X::IDC_CREATE_CLOUD, 1);
    // Two rounds of click and Enter show that the loop goes on after a commit and accepts another
    // pick.
    for (int k = 0; k < 2; ++k) {
        Click(3 + k, 5);
        Key(13);
    }
    Meanwhile([&] { EXPECT_FALSE(dlg.Stopped()); });
    Key(27);
    dlg.RunPicking();
    // One contour per validation: two rounds, two lines.
    EXPECT_EQ(CountOf<DMultiLine>(m_Doc.m_GroupContour), 2u);
    // The plate and one cloud of extracted points per validation.
    EXPECT_EQ(CountOf<DCloud>(m_Doc.m_GroupCloud), 3u);
    // The temporary group is checked once the dialog is gone, so that previews left behind by its
    // destruction would show.
    m_Dlg.reset();
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    // A single undo takes back the contour and the cloud of the last validation together: 2 lines
    // become 1 and 3 clouds become 2.
    m_Doc.Undo(false);
    EXPECT_EQ(CountOf<DMultiLine>(m_Doc.m_GroupContour), 1u);
    EXPECT_EQ(CountOf<DCloud>(m_Doc.m_GroupCloud), 2u);
}

TEST_F(DlgExtractShape, CancelLeavesTheDocumentUnchanged)
{
    AddCloud(u"Plate", Plate(12), false);
    Frame();
    X& dlg = Open();
    Click(4, 4);
    // Cancel is pressed from inside the running loop, while a result is on display. No Escape is
    // queued, so it is Cancel that lets RunPicking return.
    Meanwhile([&] {
        EXPECT_EQ(dlg.m_Results.size(), 1u);
        VtnDialogDriver(dlg).Click(IDCANCEL);
    });
    dlg.RunPicking();
    EXPECT_TRUE(dlg.Stopped());
    m_Dlg.reset();
    EXPECT_EQ(CountOf<DMultiLine>(m_Doc.m_GroupContour), 0u);
    EXPECT_EQ(CountOf<DCloud>(m_Doc.m_GroupCloud), 1u);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
}

// Both pages: a fixed axis shows its line from the view's centre and
// "Compute" takes it away; a forced centre shows its marker until it is
// unforced; "Click axis" takes two clicked points (the same point twice only
// beeps) and shows the segment between them; a hidden page hides its line.
TEST_F(DlgExtractShape, ThePagesShowTheirAxisAndCentreAndTakeAClickedAxis)
{
    AddCloud(u"Plate", Plate(12), false);
    Frame();
    X& dlg = Open();
    VtnDialogDriver host(dlg);
    using I = ::DlgShapeInputs;
    for (int index : {X::PagePlane, X::PageCylinder}) {
        SCOPED_TRACE(index);
        host.SelectTab(X::IDC_TAB, index);
        // The inputs are a base class shared by both page types, so the same checks run on either
        // page through this reference.
        auto& page = *dynamic_cast<I*>(dlg.Page(index));
        VtnDialogDriver dr(page);
        dr.Click(I::IDC_MODE_FIRST + 4);
        ASSERT_TRUE(page.PreviewLine());
        // The line belongs to the temporary group, apart from the groups that receive results.
        EXPECT_EQ(page.PreviewLine()->m_Parent, m_Doc.m_GroupTemp);
        const GVertex* a = page.PreviewLine()->m_Entity->GetVertex(0);
        const GVertex* b = page.PreviewLine()->m_Entity->GetVertex(1);
        GVector3 along(GPointDouble(a->x, a->y, a->z), GPointDouble(b->x, b->y, b->z));
        // Only the direction matters here, so the drawn length of the line is normalised away
        // before the comparison with Z.
        along.SetNormed();
        ExpectNear(GPointDouble(along.x, along.y, along.z), GPointDouble(0, 0, 1), 1e-6);
        dr.Click(I::IDC_MODE_FIRST);
        EXPECT_FALSE(page.PreviewLine());
        dr.SetCheck(I::IDC_FORCE_CENTER, 1);
        ASSERT_TRUE(page.PreviewPoint());
        dr.SetCheck(I::IDC_FORCE_CENTER, 0);
        EXPECT_FALSE(page.PreviewPoint());

        dr.Click(I::IDC_MODE_FIRST + 1);
        ASSERT_TRUE(dr.Visible(I::IDC_CLICK_AXIS));
        // The backend keeps its beeps over both rounds of the loop, so the count is compared with
        // a starting value taken in each round.
        const size_t beeps = m_Backend->Beeps().size();
        // The clicks are queued before the button is pressed, because the press itself runs the
        // picking that consumes them.
        Click(1, 1);
        Click(1, 1);
        dr.Click(I::IDC_CLICK_AXIS);
        EXPECT_EQ(m_Backend->Beeps().size(), beeps + 1);
        Click(1, 1);
        Click(5, 4);
        dr.Click(I::IDC_CLICK_AXIS);
        // From (1, 1) to (5, 4) the difference is (4, 3) with length 5, hence the direction (0.8,
        // 0.6, 0). The margin allows for the precision of a click on the screen.
        ExpectNear(GPointDouble(page.m_AxisX, page.m_AxisY, page.m_AxisZ), GPointDouble(0.8, 0.6, 0), 0.02);
        ASSERT_TRUE(page.PreviewLine());
        const GVertex* end = page.PreviewLine()->m_Entity->GetVertex(1);
        ExpectNear(GPointDouble(end->x, end->y, end->z), GPointDouble(5, 4, 0), 0.05);
        EXPECT_TRUE(page.PreviewLine()->IsVisible(nullptr));
        // The two page indices are 0 and 1, so this selects the other page. The line still exists
        // afterwards and is merely hidden.
        host.SelectTab(X::IDC_TAB, 1 - index);
        EXPECT_FALSE(page.PreviewLine()->IsVisible(nullptr));
    }
    host.Click(IDCANCEL);
}

// Typed values never become infinite: a probe radius or a point that does
// not parse reads as 0; a negative radius is refused with the page's text.
TEST_F(DlgExtractShape, BadTypedValuesAreReadAsZeroOrRefused)
{
    X& dlg = Open();
    VtnDialogDriver host(dlg);
    // 1e999 is beyond the range of a double, so a plain conversion would give infinity.
    host.SetCheck(X::IDC_COMPENSATE, 1).SetText(X::IDC_PROBE_RADIUS, "1e999");
    EXPECT_EQ(dlg.m_ProbeRadius, 0.0f);
    // The box itself is refused by the data exchange ("Enter a number.").
    host.SetText(X::IDC_PROBE_RADIUS, "0");
    auto& plane = *static_cast<::DlgExtractPlaneTab*>(dlg.Page(X::PagePlane));
    VtnDialogDriver dp(plane);
    dp.SetCheck(::DlgExtractPlaneTab::IDC_FORCE_POINT, 1).SetText(::DlgExtractPlaneTab::IDC_POINT_X, "4");
    // The 4 proves that the box reaches the field; the 0 expected below then comes from the
    // unusable text and not from an untouched default.
    EXPECT_EQ(plane.m_PointX, 4.0);
    dp.SetText(::DlgExtractPlaneTab::IDC_POINT_X, "1e999");
    EXPECT_EQ(plane.m_PointX, 0.0);
    // A readable number is put back before the tab is changed, since the data exchange refuses the
    // box otherwise.
    dp.SetText(::DlgExtractPlaneTab::IDC_POINT_X, "0");
    host.SelectTab(X::IDC_TAB, X::PageCylinder);
    auto& cylinder = *static_cast<::DlgExtractCylinderTab*>(dlg.Page(X::PageCylinder));
    VtnDialogDriver dc(cylinder);
    dc.SetCheck(::DlgExtractCylinderTab::IDC_FORCE_RADIUS, 1).SetText(::DlgExtractCylinderTab::IDC_RADIUS, "-2");
    // The page reports through the status text of the host dialog, and the refused value does not
    // reach its radius field.
    EXPECT_EQ(dlg.m_StatusText, "The radius must be greater than 0.");
    EXPECT_EQ(cylinder.m_Radius, 0.0);
    host.Click(IDCANCEL);
}

// Page() looks the page up in m_Dlg at each call, so Open must have run before it.
class DlgExtractPlaneTab : public DlgExtractShape {
protected:
    ::DlgExtractPlaneTab& Page() { return *static_cast<::DlgExtractPlaneTab*>(m_Dlg->Page(X::PagePlane)); }
};

// Hand-edited settings choose no missing contour type or normal mode, and
// never leave both contour kinds off.
TEST_F(DlgExtractPlaneTab, LoadedSettingsOutOfRangeAreClamped)
{
    // The settings are written before Open because the page reads them when the dialog starts.
    CIniFile ini{VtnString(u"DlgExtractPlaneTab")};
    ini.Save(VtnString(u"m_ContExtType"), 7, 5);
    ini.Save(VtnString(u"m_NormalType"), -3, 5);
    ini.Save(VtnString(u"m_Extract3DContour"), 0, 5);
    ini.Save(VtnString(u"m_ExtractPlanarContour"), 0, 5);
    Open();
    EXPECT_EQ(Page().m_ContExtType, 0);
    EXPECT_EQ(Page().m_NormalType, 0);
    EXPECT_EQ(Page().m_ExtractPlanarContour, 1);
    VtnDialogDriver(*m_Dlg).Click(IDCANCEL);
}

TEST_F(DlgExtractPlaneTab, OneClickOnAMeshTakesTheMeshPathAndForcingTakesTheCloud)
{
    auto* mesh = new DPolyhedron(meshfile::Grid(10));
    m_Doc.CompInsert(mesh, 0, m_Doc.m_GroupMesh, 0);
    X& dlg = Open();
    GTriangle1* t = mesh->m_Entity->m_Triangles.GetAt(40);
    GCompSel pick = PickOf(mesh->m_Entity, {});
    pick.m_SelTriangle = t;
    // The centroid of the triangle lies strictly inside it, so the picked point and the picked
    // triangle agree. The grid is flat, hence z = 0.
    const GPointDouble at((t->m_Vertex[0]->x + t->m_Vertex[1]->x + t->m_Vertex[2]->x) / 3,
                          (t->m_Vertex[0]->y + t->m_Vertex[1]->y + t->m_Vertex[2]->y) / 3, 0);
    dlg.OnPick(at, &pick, false);
    // Path 1 is the mesh path and path 2, expected further down, the cloud path.
    EXPECT_EQ(Page().m_LastPath, 1);
    ASSERT_EQ(dlg.m_Results.size(), 1u);
    EXPECT_NEAR(std::fabs(Page().m_FoundNormal.z), 1.0, 1e-9);
    // The sign of the normal is not fixed in advance, so the one found is kept and the flips are
    // compared with it.
    const double z = Page().m_FoundNormal.z;
    // "Next solution" twice gives the normal back.
    VtnDialogDriver host(dlg);
    host.Click(X::IDC_NEXT_SOLUTION);
    EXPECT_NEAR(Page().m_FoundNormal.z, -z, 1e-9);
    host.Click(X::IDC_NEXT_SOLUTION);
    EXPECT_NEAR(Page().m_FoundNormal.z, z, 1e-9);
    // A forced normal: the cloud path, never flag 4.
    VtnDialogDriver page(Page());
    // The page computes again from the click already made; no new pick is needed for the path to
    // change.
    page.Click(::DlgExtractPlaneTab::IDC_NORMAL_FIRST + 4);
    EXPECT_EQ(Page().m_LastPath, 2);
    EXPECT_EQ(Page().m_LastFlags & 4u, 0u);
    host.Click(IDCANCEL);
}

TEST_F(DlgExtractPlaneTab, CompensationMovesThePlaneAndUnforcesAForcedPoint)
{
    DCloud* plate = AddCloud(u"Plate", Plate(12), false);
    X& dlg = Open();
    GCompSel pick = PickOf(plate->m_Entity, {});
    dlg.OnPick(GPointDouble(4, 4, 0), &pick, false);
    VtnDialogDriver host(dlg), page(Page());
    host.SetCheck(X::IDC_COMPENSATE, 1).SetText(X::IDC_PROBE_RADIUS, "2");
    EXPECT_FLOAT_EQ(Page().m_Offset, 2.0f);
    // The plate lies at z = 0 and its normal may point either way, so a radius of 2 moves the
    // plane to 2 or -2.
    EXPECT_NEAR(std::fabs(Page().m_PointZ), 2.0, 1e-6);
    host.SetCheck(X::IDC_COMPENSATE, 0);
    // The offset is applied to the plane as found and does not accumulate: without compensation
    // the point is back at 0.
    EXPECT_NEAR(Page().m_PointZ, 0.0, 1e-6);
    page.SetCheck(::DlgExtractPlaneTab::IDC_FORCE_POINT, 1);
    // A forced point and the compensation exclude each other, and the later choice wins: the point
    // is released and the box stays checked.
    host.SetCheck(X::IDC_COMPENSATE, 1);
    EXPECT_EQ(Page().m_ForcePoint, 0);
    EXPECT_EQ(host.Check(X::IDC_COMPENSATE), 1);
    host.Click(IDCANCEL);
}

TEST_F(DlgExtractPlaneTab, PlanarAnd3DCannotBothBeCleared)
{
    X& dlg = Open();
    VtnDialogDriver page(Page());
    page.Click(::DlgExtractPlaneTab::IDC_ALL_CONTOURS);
    EXPECT_TRUE(page.Visible(::DlgExtractPlaneTab::IDC_PLANAR));
    // Clearing one kind switches the other on, so there is a contour to extract after either
    // click.
    page.SetCheck(::DlgExtractPlaneTab::IDC_PLANAR, 0);
    EXPECT_EQ(page.Check(::DlgExtractPlaneTab::IDC_3D), 1);
    page.SetCheck(::DlgExtractPlaneTab::IDC_3D, 0);
    EXPECT_EQ(page.Check(::DlgExtractPlaneTab::IDC_PLANAR), 1);
    VtnDialogDriver(dlg).Click(IDCANCEL);
}

TEST_F(DlgExtractPlaneTab, AllContoursOfAHoledPlateOnTheCloudPath)
{
    // A 20 x 20 plate with two square holes.
    std::vector<GPointDouble> points;
    // 41 by 41 positions at a spacing of 0.5 cover the plate from 0 to 20.
    for (int i = 0; i <= 40; ++i)
        for (int j = 0; j <= 40; ++j) {
            const double x = i * 0.5, y = j * 0.5;
            // The strict comparisons keep the points on the rims: in x the first hole loses 4.5 to
            // 7.5 but not 4 and 8. That is 7 * 7 = 49 points for each hole, a gap of 4 against a
            // spacing of 0.5.
            const bool hole1 = x > 4 && x < 8 && y > 4 && y < 8, hole2 = x > 12 && x < 16 && y > 11 && y < 15;
            if (!hole1 && !hole2)
                points.emplace_back(x, y, 0);
        }
    DCloud* plate = AddCloud(u"Holed plate", points, false);
    X& dlg = Open();
    VtnDialogDriver page(Page());
    page.Click(::DlgExtractPlaneTab::IDC_ALL_CONTOURS);
    GCompSel pick = PickOf(plate->m_Entity, {});
    dlg.OnPick(GPointDouble(2, 2, 0), &pick, false);
    ASSERT_GE(dlg.m_Results.size(), 1u);
    size_t planar = 0;
    // rfind with position 0 can match at the start of the name only, so this counts the results
    // whose name begins with the prefix and leaves other kinds out.
    for (DComp* r : dlg.m_Results)
        planar += r->GetName().ToUtf8().rfind("Planar contour", 0) == 0;
    // The outer edge and the two holes.
    EXPECT_EQ(planar, 3u) << dlg.m_Results.size() << " results";
    VtnDialogDriver(dlg).Click(IDCANCEL);
}

// A 20 x 20 x 2 plate with two round holes, a surface set of its faces
// meshed by OpenCASCADE; top is the mesh of its top face.
DSurf* AddHoledPlate(DCompTree& doc, GPolyhedron*& top)
{
    TopoDS_Shape plate = BRepPrimAPI_MakeBox(20, 20, 2).Shape();
    for (const auto& [x, y] : {std::pair{6.0, 6.0}, std::pair{14.0, 13.0}}) {
        // The tool has radius 2 and runs from z = -1 to 3, past both faces of the plate (0 to 2),
        // so the cut goes right through and no end of the cylinder coincides with a face.
        const TopoDS_Shape hole = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(x, y, -1), gp::DZ()), 2, 4).Shape();
        plate = BRepAlgoAPI_Cut(plate, hole).Shape();
    }
    auto* set = new GSurf();
    // Stays null if no face qualifies, which the calling test checks before using it.
    top = nullptr;
    for (GPolyhedron* face : OcctFaceMeshes(plate, {}, 0.05)) {
        set->Group(GSurf::Faces).m_Children.RecordNewElm_I(face);
        // A face without vertices must not qualify; the loop below would leave it marked as flat.
        bool flatTop = face->m_Vertices.GetCount() > 0;
        // The vertices must all be at z = 2. The bottom face fails at 0, and the outer sides and
        // hole walls fail because they reach down to 0.
        for (unsigned long i = 0; i < face->m_Vertices.GetCount(); ++i)
            flatTop = flatTop && std::fabs(face->m_Vertices.GetAt(i)->z - 2.0) < 1e-9;
        if (flatTop)
            top = face;
    }
    auto* comp = new DSurf(set);
    doc.CompInsert(comp, 0, doc.m_GroupCAD, 0);
    return comp;
}

TEST_F(DlgExtractPlaneTab, OneClickOnTheTopFaceOfACadPlateGivesItsPlaneAndItsThreeContours)
{
    GPolyhedron* top = nullptr;
    AddHoledPlate(m_Doc, top);
    ASSERT_NE(top, nullptr);
    X& dlg = Open();
    GTriangle1* t = top->m_Triangles.GetAt(0);
    const GPointDouble at((t->m_Vertex[0]->x + t->m_Vertex[1]->x + t->m_Vertex[2]->x) / 3,
                          (t->m_Vertex[0]->y + t->m_Vertex[1]->y + t->m_Vertex[2]->y) / 3, 2);
    GCompSel pick = PickOf(top, at, t);
    dlg.OnPick(at, &pick, false);
    EXPECT_EQ(Page().m_LastPath, 1);
    // Before all contours are asked for, the click gives a single contour even though the face has
    // three.
    ASSERT_EQ(dlg.m_Results.size(), 1u);
    EXPECT_NEAR(std::fabs(Page().m_FoundNormal.z), 1.0, 1e-9);
    EXPECT_NEAR(Page().m_FoundPoint.z, 2.0, 1e-6);

    // The change of contour type computes again from the same click, and the results go from 1 to
    // 3.
    VtnDialogDriver(Page()).Click(::DlgExtractPlaneTab::IDC_ALL_CONTOURS);
    ASSERT_EQ(dlg.m_Results.size(), 3u);
    for (DComp* r : dlg.m_Results) {
        EXPECT_EQ(r->GetName().ToUtf8().rfind("Planar contour", 0), 0u);
        auto* line = dynamic_cast<DMultiLine*>(r);
        // Stops the test before the loop below would read a missing entity.
        ASSERT_TRUE(line && line->m_Entity);
        for (unsigned long i = 0; i < line->m_Entity->GetNumber(); ++i)
            EXPECT_NEAR(line->m_Entity->GetVertex(i)->z, 2.0, 1e-6);
    }
    VtnDialogDriver(dlg).Click(IDCANCEL);
}

class DlgExtractCylinderTab : public DlgExtractShape {
protected:
    ::DlgExtractCylinderTab& Page() { return *static_cast<::DlgExtractCylinderTab*>(m_Dlg->Page(X::PageCylinder)); }
};

TEST_F(DlgExtractCylinderTab, ProbeCompensationGivesRPlusPThenRMinusP)
{
    DCloud* cylinder = AddCloud(u"Cylinder", Cylinder(5, 12, 48), false);
    X& dlg = Open();
    VtnDialogDriver host(dlg);
    // The tab is selected before the pick, because a change of tab drops the source.
    host.SelectTab(X::IDC_TAB, X::PageCylinder);
    GCompSel pick = PickOf(cylinder->m_Entity, {});
    // The seed is one of the cloud's own points, so it lies on the cylinder.
    const GPointDouble seed = cylinder->m_Entity->GetPoint(100);
    dlg.OnPick(seed, &pick, false);
    ASSERT_EQ(dlg.m_Results.size(), 1u);
    // The fit is known to within 0.05 of 5, so the extracted radius serves as the reference; the
    // compensated values can then be checked to 1e-5.
    const double R = Page().m_ExtractedRadius;
    EXPECT_NEAR(R, 5.0, 0.05);
    host.SetCheck(X::IDC_COMPENSATE, 1).SetText(X::IDC_PROBE_RADIUS, "1");
    // With a probe of 1 there are two candidates, about 6 and about 4, and the button below
    // alternates between them.
    EXPECT_NEAR(Page().m_Radius, R + 1, 1e-5);
    EXPECT_TRUE(host.Visible(X::IDC_NEXT_SOLUTION));
    host.Click(X::IDC_NEXT_SOLUTION);
    EXPECT_NEAR(Page().m_Radius, R - 1, 1e-5);
    host.Click(X::IDC_NEXT_SOLUTION);
    EXPECT_NEAR(Page().m_Radius, R + 1, 1e-5);
    // Leaves the page on R - p, so the next step also shows that this choice is given up when it
    // no longer exists: 5 - 6 would be negative.
    host.Click(X::IDC_NEXT_SOLUTION);
    // A probe not below the radius: only R + p.
    host.SetText(X::IDC_PROBE_RADIUS, "6");
    EXPECT_NEAR(Page().m_Radius, R + 6, 1e-5);
    EXPECT_FALSE(host.Visible(X::IDC_NEXT_SOLUTION));
    // Forcing the radius drops the compensation.
    VtnDialogDriver(Page()).SetCheck(::DlgExtractCylinderTab::IDC_FORCE_RADIUS, 1);
    EXPECT_EQ(host.Check(X::IDC_COMPENSATE), 0);
    // A switch of tab forgets the source: the next click must pick again.
    host.SelectTab(X::IDC_TAB, X::PagePlane);
    EXPECT_EQ(dlg.m_Source, nullptr);
    host.Click(IDCANCEL);
}

TEST_F(DlgExtractCylinderTab, AForcedCentreIsTypedInTheActiveSystem)
{
    std::vector<GPointDouble> points = Cylinder(3, 8, 36);
    for (GPointDouble& p : points)
        p += GVector3(5, -1, 0);
    DCloud* cylinder = AddCloud(u"Cylinder", points, false);
    // A local object that the document refers to by plain pointer; it has to outlive that use, see
    // the end of the test.
    DCoorSys system;
    // The origin lies on the axis of the shifted cylinder, at height 2.
    system.Init(GPointDouble(5, -1, 2));
    m_Doc.m_ActiveCoorSys = &system;
    X& dlg = Open();
    VtnDialogDriver host(dlg);
    host.SelectTab(X::IDC_TAB, X::PageCylinder);
    GCompSel pick = PickOf(cylinder->m_Entity, {});
    dlg.OnPick(cylinder->m_Entity->GetPoint(10), &pick, false);
    VtnDialogDriver page(Page());
    page.SetCheck(::DlgExtractCylinderTab::IDC_FORCE_CENTER, 1);
    for (int id : {::DlgExtractCylinderTab::IDC_CENTER_X, ::DlgExtractCylinderTab::IDC_CENTER_Y,
                   ::DlgExtractCylinderTab::IDC_CENTER_Z})
        page.SetText(id, "0");
    // Typed zeros mean the origin of the active system, which is (5, -1, 2) in document
    // coordinates.
    ExpectNear(Page().m_LastP1, GPointDouble(5, -1, 2), 1e-9);
    EXPECT_EQ(Page().m_LastFlags & 4u, 4u);
    host.Click(IDCANCEL);
    // The dialog is destroyed while the system still exists, and the pointer is cleared before the
    // local object goes out of scope, so TearDown does not meet a dangling one.
    m_Dlg.reset();
    m_Doc.m_ActiveCoorSys = nullptr;
}

TEST_F(DlgExtractCylinderTab, NearlyZPassesItsFlagAndSecondPoint)
{
    DCloud* cylinder = AddCloud(u"Cylinder", Cylinder(3, 8, 36), false);
    X& dlg = Open();
    VtnDialogDriver host(dlg);
    host.SelectTab(X::IDC_TAB, X::PageCylinder);
    GCompSel pick = PickOf(cylinder->m_Entity, {});
    dlg.OnPick(cylinder->m_Entity->GetPoint(10), &pick, false);
    VtnDialogDriver(Page()).Click(1310);
    // The mask looks at two bits together: 0x20 must be set and 0x10 must be clear.
    EXPECT_EQ(Page().m_LastFlags & 0x30u, 0x20u);
    // The direction is passed as a second point, so the difference of the two is checked; where
    // the first one lies does not matter.
    const GVector3 d(Page().m_LastP1, Page().m_LastP2);
    ExpectNear(GPointDouble(d.x, d.y, d.z), GPointDouble(0, 0, 1), 1e-12);
    host.Click(IDCANCEL);
}

}  // namespace
}  // namespace alignment_test
