/*
 * Fills holes in small grids, a capless sphere and a scanned part, and checks the results through
 * triangle counts, free edges, messages and the undo stack. Some tests drive FillHolesJob
 * directly, with Collect first and then Compute or Apply. Others go through DlgFillHoles, whose
 * buttons are clicked by a driver and whose border picking is fed from a queue of scripted steps.
 * Message box answers have to be scripted before the call that shows the box. Settings saved by
 * one FillHolesValues are loaded by the next dialog, so several tests store a mode before they
 * open one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "app/commands/mesh/DlgFillHoleCurv.h"
#include "app/commands/mesh/DlgFillHoles.h"
#include "app/commands/mesh/FillHolesJob.h"
#include "app/shell/PickLoop.h"
#include "app/shell/SceneView.h"
#include "app/shell/WndChild.h"
#include "platform/ui/VtnCmdUI.h"
#include "core/meshedit/MeshEditTestMeshes.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiMemoryBackend.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/FakeMainApp.h"
#include "tests/app/commands/mesh/ScriptedPicking.h"
#include "tests/scene/document/DialogFixture.h"

namespace {

// A grid of n x n cells with the cells listed removed, as a mesh the caller
// owns.
GPolyhedron* GridWithHoles(int n, std::initializer_list<std::pair<int, int>> cells)
{
    topotest::Mesh m;
    topotest::Grid(m, n);
    meshedit_test::RemoveCells(m, n, cells);
    m.poly->UpdateTriUsing(1);
    // The pointer is taken out of the local mesh before that goes out of scope, which leaves the
    // polyhedron to the caller.
    GPolyhedron* out = m.poly;
    m.poly = nullptr;
    return out;
}

// A sphere of radius 10 without its two polar caps: two round holes of
// `around` edges each, as a scanner leaves them.
GPolyhedron* SphereWithoutCaps(int around, int rings)
{
    std::vector<double> xyz;
    std::vector<int32_t> cells;
    const double pi = std::acos(-1.0);
    // Starting at 1 and stopping before rings leaves out both poles. With 12 rings this gives 11
    // circles, from 15 to 165 degrees.
    for (int j = 1; j < rings; ++j) {
        const double polar = pi * j / rings;
        for (int i = 0; i < around; ++i) {
            const double a = 2.0 * pi * i / around;
            xyz.insert(xyz.end(), {10.0 * std::sin(polar) * std::cos(a), 10.0 * std::sin(polar) * std::sin(a),
                                   10.0 * std::cos(polar)});
        }
    }
    // Each pass joins circle j to circle j + 1, so there are rings - 2 bands. For 48 points around
    // and 12 rings that makes 10 * 48 * 2 = 960 triangles.
    for (int j = 0; j + 2 < rings; ++j)
        for (int i = 0; i < around; ++i) {
            // The modulo closes the band: for i = 47 of 48, b is column 0 again. Without it the
            // sphere would have a slit as well as its two holes.
            const int a = j * around + i, b = j * around + (i + 1) % around;
            const int c = a + around, d = b + around;
            // Both triangles share the diagonal a-d and are wound so that their normals point
            // outward.
            cells.insert(cells.end(), {a, c, d, a, d, b});
        }
    long suppressed = 0;
    TableSimpleOf<GPolyhedron>* table =
        GPolyhedron::ReadGlPoly(xyz.data(), 1, long(xyz.size() / 3), cells.data(), 1, long(cells.size() / 3), false,
                                static_cast<char*>(nullptr), suppressed, nullptr, 0.0f);
    // An ASSERT cannot be used in a function that returns a value, so the check does not stop here
    // and the lines below have to cope with a null or empty table.
    EXPECT_TRUE(table && table->m_Count == 1);
    // The first mesh goes to the caller and further ones are deleted. Deleting the table frees
    // just the table, otherwise the returned mesh would be gone too.
    GPolyhedron* mesh = table && table->m_Count ? (*table)[0] : nullptr;
    for (unsigned long i = 1; table && i < table->m_Count; ++i)
        delete (*table)[i];
    delete table;
    return mesh;
}

// A tetrahedron has no free border, so Collect drops it as closed. The caller owns the result.
GPolyhedron* ClosedMesh()
{
    topotest::Mesh m;
    topotest::Tetrahedron(m);
    GPolyhedron* out = m.poly;
    m.poly = nullptr;
    return out;
}

// Shared by the job, dialog and picking tests. The fake application is declared before the
// document, so it exists when the document is built and is destroyed after it.
class FillHolesTest : public DialogFixture {
protected:

    // The new component takes over the mesh. The name matters because a filled replacement is
    // expected to carry it on.
    DPolyhedron* AddMesh(GPolyhedron* mesh, const char16_t* name, bool select = true)
    {
        auto* comp = new DPolyhedron(mesh);
        comp->SetName(name);
        doc.CompInsert(comp, 0, doc.m_GroupMesh, 0);
        if (select)
            doc.SelectionInsert(comp);
        return comp;
    }

    FakeAppScope app;
    DCompTree doc;
};

}  // namespace

TEST_F(FillHolesTest, AllSelectedMeshesClosedShowsString250AndNoDialog)
{
    AddMesh(ClosedMesh(), u"a");
    AddMesh(ClosedMesh(), u"b");
    Script().AnswerMessageBox(IDOK, "because the selected meshes are closed");
    // With every selected mesh closed nothing is left to fill, so Start reports it and returns
    // null instead of a dialog.
    EXPECT_EQ(DlgFillHoles::Start(doc), nullptr);
    ASSERT_EQ(Script().Messages().size(), 1u);
    EXPECT_EQ(Script().Messages()[0].type, MB_OK | MB_ICONINFORMATION);
}

TEST_F(FillHolesTest, ClosedMeshesAreDroppedWithTheirCount)
{
    AddMesh(ClosedMesh(), u"closed");
    AddMesh(GridWithHoles(4, {{1, 1}}), u"open");
    Script().AnswerMessageBox(IDOK, "1 closed mesh(es) have been removed");
    FillHolesJob job(doc);
    ASSERT_TRUE(job.Collect());
    EXPECT_EQ(job.MeshCount(), 1u);
    // Loop sizes count the first point again at the end: 4 hole edges give 5, and 4 * 4 = 16
    // border edges give 17.
    EXPECT_EQ(job.Dropped(), 1);
    // Loops of 5 (the hole) and 17 points (the outer border).
    EXPECT_EQ(job.Sizes(), (std::vector<unsigned long>{5, 17}));
    // The length scale: the longest edge of every triangle is sqrt(2), so
    // Lmin = sqrt(2) / 2 and the slider spans a hundredfold.
    EXPECT_NEAR(job.Lmin(), std::sqrt(2.0) / 2.0, 1e-12);
    // The scale is logarithmic: position p gives Lmin * 10^(p / 50), so 50 is ten times Lmin and
    // 100 a hundred times.
    EXPECT_NEAR(job.LimitLength(100), 100.0 * job.Lmin(), 1e-9);
    EXPECT_NEAR(job.LimitLength(50), 10.0 * job.Lmin(), 1e-9);
}

TEST_F(FillHolesTest, CurvatureParameterTable)
{
    // With curvature filling off the slider is ignored, and the value is 0, or 0.001 when points
    // are added. With it on the value is position / 100, so 150 gives 1.5 and -200 gives -2.
    // Position 0 gives 0.002 instead of 0, which keeps it apart from no curvature filling at all.
    struct Case {
        int addPt, curvFill, pos;
        float expected;
    } cases[] = {{0, 0, 100, 0.0f}, {1, 0, 100, 0.001f}, {0, 1, 0, 0.002f},   {1, 1, 0, 0.002f},
                 {1, 1, 150, 1.5f}, {0, 1, -200, -2.0f}, {0, 1, 100, 1.0f}};
    for (const Case& c : cases) {
        FillHolesValues v;
        v.m_AddPt = c.addPt;
        v.m_CurvFill = c.curvFill;
        v.m_CurvPos = c.pos;
        EXPECT_EQ(v.CurvatureParameter(), c.expected) << c.addPt << c.curvFill << c.pos;
    }
}

TEST_F(FillHolesTest, SettingsRoundTripAndIndicesAreClampedOnLoad)
{
    // Two indices are set outside their range on purpose. After the round trip 9 comes back as 5,
    // the highest direction, and -3 as 0.
    FillHolesValues v;
    v.m_Direction = 9;
    v.m_WhichContour = -3;
    v.m_WallThickness = 0.25f;
    v.m_CurvFill = 1;
    v.Save();
    FillHolesValues back;
    back.Load();
    EXPECT_EQ(back.m_Direction, 5);
    EXPECT_EQ(back.m_WhichContour, 0);
    // 0.25 has an exact binary form, so a plain equality is enough here.
    EXPECT_EQ(back.m_WallThickness, 0.25f);
    EXPECT_EQ(back.m_CurvFill, 1);
    EXPECT_EQ(back.m_AddPt, 0);
}

TEST_F(FillHolesTest, UnchangedMeshIsKeptOthersReplacedInOneUndoStep)
{
    // a: a one-cell hole (5 points) inside a 17-point border; b: only a
    // 13-point border. Limiting the loops to the smallest size fills a's
    // hole and leaves b as it is.
    DPolyhedron* a = AddMesh(GridWithHoles(4, {{1, 1}}), u"a");
    // A grid of 3 x 3 cells has 12 border edges, hence the loop of 13 points.
    DPolyhedron* b = AddMesh(GridWithHoles(3, {}), u"b");
    // The count is taken before the run so that it can be compared with both the replacement and
    // the original.
    const unsigned long aTriangles = a->m_Entity->m_Triangles.GetCount();
    FillHolesJob job(doc);
    ASSERT_TRUE(job.Collect());
    FillHolesValues v;
    // Mode 1 limits the loops by size, and m_EdgePos is an index into the sorted sizes. Here these
    // are 5, 13 and 17, so index 0 admits loops of at most 5 points.
    v.m_WhichContour = 1;
    v.m_EdgePos = 0;
    const unsigned long undo = doc.m_UndoStack.m_Count;
    Script().AnswerMessageBox(IDOK, "some of the meshes are left unchaged");
    ASSERT_TRUE(job.Apply(v));
    EXPECT_EQ(Script().Messages().size(), 1u);
    EXPECT_EQ(doc.m_UndoStack.m_Count, undo + 1);
    // The original moves to the trash instead of being deleted, since undo has to be able to put
    // it back.
    EXPECT_TRUE(doc.IsInTrash(a));
    EXPECT_FALSE(doc.IsInTrash(b));
    EXPECT_EQ(b->m_Parent, doc.m_GroupMesh);
    // a's replacement: same group, same name, the hole closed.
    DPolyhedron* filled = nullptr;
    // The replacement is a new component, so it is found as the mesh in the group that is not b.
    for (unsigned long i = 0; i < doc.m_GroupMesh->m_Children.m_Count; ++i)
        if (auto* d = dynamic_cast<DPolyhedron*>(doc.m_GroupMesh->m_Children.GetAt(i)); d && d != b)
            filled = d;
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(filled->GetName().ToUtf8(), "a");
    // A square hole needs two triangles. The next check shows that the original's own triangles
    // were not touched, so the filling works on a copy.
    EXPECT_EQ(filled->m_Entity->m_Triangles.GetCount(), aTriangles + 2);
    EXPECT_EQ(a->m_Entity->m_Triangles.GetCount(), aTriangles);
    // One undo brings a back and takes the replacement away.
    doc.Undo(false);
    EXPECT_FALSE(doc.IsInTrash(a));
    EXPECT_EQ(a->m_Parent, doc.m_GroupMesh);
}

TEST_F(FillHolesTest, RoundHolesLeftOpenByTheDefaultsAreToldWithTheReason)
{
    // Round holes of 48 edges: every corner of their border is 172.5
    // degrees, beyond the 170 the 3D filling allows without "Unconditional
    // filling", so the defaults close neither, and the user is told.
    AddMesh(SphereWithoutCaps(48, 12), u"scan");
    FillHolesJob job(doc);
    ASSERT_TRUE(job.Collect());
    // Sizes lists distinct values: the two holes of 48 edges share the one entry 49.
    ASSERT_EQ(job.Sizes(), (std::vector<unsigned long>{49}));
    // The corner angle of a regular 48-sided border is 180 - 360 / 48 = 172.5 degrees, just over
    // the limit. Both holes therefore appear in the count.
    Script().AnswerMessageBox(IDOK, "2 of the 2 holes (free borders) were left open.");
    // Compute succeeds even when no hole could be closed; the notice tells the user, while the
    // return value does not signal it.
    ASSERT_TRUE(job.Compute(FillHolesValues()));
    ASSERT_EQ(Script().Messages().size(), 1u);
    const std::string& text = Script().Messages()[0].text;
    EXPECT_NE(text.find("170 degrees"), std::string::npos) << text;
    EXPECT_NE(text.find("Tick \"Unconditional filling\""), std::string::npos) << text;
    EXPECT_EQ(Script().Messages()[0].type, unsigned(MB_OK | MB_ICONINFORMATION));
    EXPECT_EQ(job.HolesLeftOpen(), 2);

    // Unconditional filling closes both, without a notice.
    FillHolesValues v;
    v.m_Unconditionnal = 1;
    ASSERT_TRUE(job.Compute(v));
    // Still the one message of the first run, so the second run added none.
    EXPECT_EQ(Script().Messages().size(), 1u);
    EXPECT_EQ(job.HolesProcessed(), 2);
    EXPECT_EQ(job.HolesLeftOpen(), 0);
    // The job is run a second time without a new Collect, and Results then holds the outcome of
    // the later run.
    EXPECT_EQ(job.Results()[0]->m_Entity->IsClosed(), 1);
}

TEST_F(FillHolesTest, ScannedPartWithFourHolesIsToldWhyTheDefaultsLeaveThemOpen)
{
    // mech-holes-shark.off from the data of Debian's libcgal-dev, fetched
    // into the build tree by ./test.sh: holes of 48, 80, 80 and 96 edges.
    std::filesystem::path file;
    // The tests may be started from the build directory or from a directory directly below it, so
    // both places are searched.
    for (const std::filesystem::path& d :
         {std::filesystem::current_path() / "testdata", std::filesystem::current_path().parent_path() / "testdata"})
        if (std::filesystem::exists(d / "mech-holes-shark.off"))
            file = d / "mech-holes-shark.off";
    // Without the data file the test is skipped rather than failed, so a build that has not
    // fetched it can still pass.
    if (file.empty())
        GTEST_SKIP() << "mech-holes-shark.off is fetched by ./test.sh";
    long suppressed = 0;
    TableSimpleOf<GPolyhedron>* meshes =
        GPolyhedron::ReadExplodedPoly(VtnString(file.string().c_str()), VtnString(""), suppressed, nullptr, 8, 0.0f);
    ASSERT_TRUE(meshes && meshes->m_Count == 1);
    // The component takes over the mesh before the table is deleted, and deleting the table leaves
    // the mesh alone.
    AddMesh((*meshes)[0], u"shark");
    delete meshes;
    FillHolesJob job(doc);
    ASSERT_TRUE(job.Collect());
    // Four holes but three sizes, because the two of 80 edges share the entry 81.
    EXPECT_EQ(job.Sizes(), (std::vector<unsigned long>{49, 81, 97}));
    Script().AnswerMessageBox(IDOK, "4 of the 4 holes (free borders) were left open.");
    ASSERT_TRUE(job.Compute(FillHolesValues()));
    // The same job is run again with only the unconditional option changed, so the difference in
    // outcome comes from that option.
    FillHolesValues v;
    v.m_Unconditionnal = 1;
    ASSERT_TRUE(job.Compute(v));
    EXPECT_EQ(job.HolesLeftOpen(), 0);
    EXPECT_EQ(job.Results()[0]->m_Entity->IsClosed(), 1);
}

TEST_F(FillHolesTest, LimitLengthLeftOpenCountsOnlyTheHolesAskedFor)
{
    // Limit edge number at the smallest size takes the one-cell hole only;
    // at the shortest limit length no diagonal may close it. The outer
    // border, not asked for, is not counted.
    AddMesh(GridWithHoles(5, {{2, 2}}), u"a");
    FillHolesJob job(doc);
    ASSERT_TRUE(job.Collect());
    // The 5 x 5 grid has loops of 5 and 21 points. Index 0 stops at 5, which is why the message
    // speaks of 1 hole and not 2.
    FillHolesValues v;
    v.m_WhichContour = 1;
    v.m_EdgePos = 0;
    v.m_LimitLength = 1;
    // Position 0 means Lmin, sqrt(2) / 2 = 0.7071. The diagonal that would close a one-cell hole
    // is 1.4142 long, so it is refused.
    v.m_LengthPos = 0;
    Script().AnswerMessageBox(IDOK, "1 of the 1 holes (free borders) were left open.");
    ASSERT_TRUE(job.Compute(v));
    ASSERT_EQ(Script().Messages().size(), 1u);
    EXPECT_NE(Script().Messages()[0].text.find("shorter than the limit edge length, 0.7071"), std::string::npos)
        << Script().Messages()[0].text;
    // A length that lets the diagonal through closes it, without a notice.
    v.m_LengthPos = 100;
    // Position 100 raises the limit to about 70.7, far above the diagonal of 1.4142.
    ASSERT_TRUE(job.Compute(v));
    EXPECT_EQ(job.HolesProcessed(), 1);
    EXPECT_EQ(job.HolesLeftOpen(), 0);
    EXPECT_EQ(Script().Messages().size(), 1u);
}

TEST_F(FillHolesTest, CancelAfterPreviewLeavesTheDocumentAsItWas)
{
    // The two removed cells touch at one corner and count as a single border, so together with the
    // outer border there are 2 holes in the message below.
    DPolyhedron* a = AddMesh(GridWithHoles(4, {{1, 1}, {2, 2}}), u"a");
    const unsigned long children = doc.m_GroupMesh->m_Children.m_Count;
    const unsigned long undo = doc.m_UndoStack.m_Count;
    const unsigned long triangles = a->m_Entity->m_Triangles.GetCount();
    std::unique_ptr<DlgFillHoles> dlg = DlgFillHoles::Start(doc);
    ASSERT_TRUE(dlg);
    VtnDialogDriver drive(*dlg);
    // The outer border of a flat grid is no hole the 3D filling closes.
    Script().AnswerMessageBox(IDOK, "1 of the 2 holes (free borders) were left open.");
    drive.Click(DlgFillHoles::IDC_ALL).Click(DlgFillHoles::IDC_PREVIEW);
    ASSERT_TRUE(dlg->Job().PreviewShown());
    // The preview stands in the mesh group beside the original, which is only hidden. That is why
    // the count grows by one while nothing is replaced yet.
    EXPECT_EQ(doc.m_GroupMesh->m_Children.m_Count, children + 1);
    EXPECT_FALSE(a->IsVisible(nullptr));
    drive.Click(IDCANCEL);
    // The window is closed but the object is still held by dlg, so it can still be asked.
    EXPECT_FALSE(dlg->IsWindow());
    EXPECT_EQ(doc.m_GroupMesh->m_Children.m_Count, children);
    // Neither the preview nor its removal may leave an undo step behind.
    EXPECT_EQ(doc.m_UndoStack.m_Count, undo);
    EXPECT_TRUE(a->IsVisible(nullptr));
    EXPECT_EQ(a->m_Entity->m_Triangles.GetCount(), triangles);
    EXPECT_EQ(doc.m_GroupTemp->m_Children.m_Count, 0u);
}

TEST_F(FillHolesTest, OkAfterPreviewAppliesThePreviewedResult)
{
    DPolyhedron* a = AddMesh(GridWithHoles(4, {{1, 1}}), u"a");
    std::unique_ptr<DlgFillHoles> dlg = DlgFillHoles::Start(doc);
    ASSERT_TRUE(dlg);
    VtnDialogDriver drive(*dlg);
    // "Add new points" and "Curvature filling" both ticked: the slider wins.
    // Only the one-cell hole: the loops of at most 5 points.
    drive.Click(DlgFillHoles::IDC_LIMIT_EDGES)
        .SetCheck(DlgFillHoles::IDC_ADD_POINTS, 1)
        .SetCheck(DlgFillHoles::IDC_CURV_FILL, 1)
        .SetPos(DlgFillHoles::IDC_CURV_SLIDER, 0)
        .Click(DlgFillHoles::IDC_PREVIEW);
    // Slider position 0 with curvature filling gives 0.002. Had the added points won, it would be
    // 0.001.
    EXPECT_EQ(dlg->Values().CurvatureParameter(), 0.002f);
    EXPECT_TRUE(drive.Visible(DlgFillHoles::IDC_SKETCH));
    ASSERT_TRUE(dlg->Job().PreviewShown());
    const DPolyhedron* previewed = dlg->Job().Results()[0];
    // The count is read before OK, because the previewed component may not be used through this
    // pointer once the dialog has applied it.
    const unsigned long filled = previewed->m_Entity->m_Triangles.GetCount();
    // Only an increase is checked, not an exact number, since curvature filling may add points and
    // so more than two triangles.
    EXPECT_GT(filled, a->m_Entity->m_Triangles.GetCount());
    drive.Click(IDOK);
    EXPECT_FALSE(dlg->IsWindow());
    EXPECT_TRUE(doc.IsInTrash(a));
    ASSERT_EQ(doc.m_GroupMesh->m_Children.m_Count, 1u);
    auto* result = dynamic_cast<DPolyhedron*>(doc.m_GroupMesh->m_Children.GetAt(0));
    ASSERT_NE(result, nullptr);
    // The same count as in the preview shows that OK keeps the previewed filling.
    EXPECT_EQ(result->m_Entity->m_Triangles.GetCount(), filled);
    // The outer border (16 edges) stays open.
    long freeEdges = 0;
    // A null neighbour marks a free edge. Such an edge belongs to one triangle only, so each is
    // counted once.
    for (unsigned long i = 0; i < result->m_Entity->m_Triangles.GetCount(); ++i)
        for (GTriangle1* n : result->m_Entity->m_Triangles.GetAt(i)->m_Neighbour)
            freeEdges += n ? 0 : 1;
    EXPECT_EQ(freeEdges, 16);
}

TEST_F(FillHolesTest, OneBorderSizeDisablesTheEdgeLimitAndMode1BecomesMode2)
{
    // The mode is saved before Start, because the dialog loads its settings when it opens.
    FillHolesValues stored;
    stored.m_WhichContour = 1;
    stored.Save();
    AddMesh(GridWithHoles(3, {}), u"a");
    std::unique_ptr<DlgFillHoles> dlg = DlgFillHoles::Start(doc);
    ASSERT_TRUE(dlg);
    VtnDialogDriver drive(*dlg);
    // With a single loop size, 13 points, there is nothing for an edge limit to choose between.
    EXPECT_FALSE(drive.Enabled(DlgFillHoles::IDC_LIMIT_EDGES));
    // The stored mode 1 cannot be kept while its button is disabled, so the dialog falls back to
    // 2, which is the choice of all borders.
    EXPECT_EQ(dlg->Values().m_WhichContour, 2);
    EXPECT_EQ(drive.Check(DlgFillHoles::IDC_ALL), 1);
    EXPECT_FALSE(drive.Visible(DlgFillHoles::IDC_EDGE_SLIDER));
    drive.Click(IDCANCEL);
}

TEST_F(FillHolesTest, DirectionModesDisableThe3DControls)
{
    AddMesh(GridWithHoles(4, {{1, 1}}), u"a");
    std::unique_ptr<DlgFillHoles> dlg = DlgFillHoles::Start(doc);
    ASSERT_TRUE(dlg);
    VtnDialogDriver drive(*dlg);
    drive.Click(DlgFillHoles::IDC_DIR_Z);
    // These three options belong to the 3D filling and have no effect when a fixed direction is
    // chosen, so they are disabled.
    for (int id : {DlgFillHoles::IDC_LIMIT_LENGTH, DlgFillHoles::IDC_WALL_BOOL, DlgFillHoles::IDC_UNCONDITIONAL})
        EXPECT_FALSE(drive.Enabled(id)) << id;
    drive.Click(DlgFillHoles::IDC_DIR_3D);
    EXPECT_TRUE(drive.Enabled(DlgFillHoles::IDC_UNCONDITIONAL));
    // Limit edge number: the preview borders follow the slider.
    drive.Click(DlgFillHoles::IDC_LIMIT_EDGES);
    // At slider position 0 only the one-cell hole is within the limit. The label shows edges, not
    // points: the loop of 5 points reads as 4.
    EXPECT_EQ(dlg->Job().EdgePreviewCount(), 1u);
    EXPECT_EQ(drive.Text(DlgFillHoles::IDC_EDGE_LABEL), "4");
    // Position 1 is the next size, 17 points, so the outer border is previewed as well.
    drive.SetPos(DlgFillHoles::IDC_EDGE_SLIDER, 1);
    EXPECT_EQ(dlg->Job().EdgePreviewCount(), 2u);
    EXPECT_EQ(doc.m_GroupTemp->m_Children.m_Count, 2u);
    drive.Click(IDCANCEL);
    // The border previews live in the temporary group and have to leave with the dialog.
    EXPECT_EQ(doc.m_GroupTemp->m_Children.m_Count, 0u);
}

// Needs no fixture, as the sketch is rendered into a byte buffer and no dialog is opened.
TEST(DlgFillHoleCurv, ThreeRedCurvesWithWhiteStubsOnBlack)
{
    DlgFillHoleCurv sketch;
    sketch.SetTension(1.0f);
    const int w = DlgFillHoleCurv::kWidth, h = DlgFillHoleCurv::kHeight;
    const std::vector<uint8_t> rgb = sketch.Render(w, h);
    // Three bytes per pixel and no padding at the end of a row, which the index used below relies
    // on.
    ASSERT_EQ(rgb.size(), size_t(w) * h * 3);
    long black = 0, red[3] = {0, 0, 0}, white = 0, other = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Each pixel is sorted by its exact colour. Red ones are also split by x * 3 / w into
            // the left, middle and right third, so each curve is checked on its own.
            const uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
            if (p[0] == 0 && p[1] == 0 && p[2] == 0)
                ++black;
            else if (p[0] == 255 && p[1] == 0 && p[2] == 0)
                ++red[x * 3 / w];
            else if (p[0] == 255 && p[1] == 255 && p[2] == 255)
                ++white;
            else
                ++other;
        }
    EXPECT_GT(black, long(w) * h / 2);
    for (long r : red)
        EXPECT_GT(r, 30);
    EXPECT_GT(white, 6 * 8);
    // No blended shades are allowed, so the drawing has hard edges.
    EXPECT_EQ(other, 0);
    // The curves rise above the baseline (at 0.8 of the height).
    long above = 0;
    // Rows count downward from the top, so this covers the upper 60 percent, well clear of the
    // baseline. Red is recognised by green 0 and red 255, which leaves out the white stubs.
    for (int y = 0; y < int(0.6 * h); ++y)
        for (int x = 0; x < w; ++x)
            above += rgb[(size_t(y) * w + x) * 3 + 1] == 0 && rgb[(size_t(y) * w + x) * 3] == 255;
    EXPECT_GT(above, 0);
}

namespace {

// Joins the fill fixture to the scripted pick loop. Clicks, keys and Meanwhile callbacks are only
// queued by the test; RunPicking then works through them in order.
class FillHolesPicking : public FillHolesTest, public ScriptedPicking {
public:
    void SetUp() override
    {
        FillHolesTest::SetUp();
        // The loop is attached once the base fixture is ready and detached before the base is torn
        // down, the reverse order.
        Attach(doc);
        FillHolesValues stored;
        // Mode 0 is the one in which borders are clicked. It is stored here so that each dialog
        // opens in it.
        stored.m_WhichContour = 0;
        stored.Save();
    }
    void TearDown() override
    {
        Detach();
        FillHolesTest::TearDown();
    }
};

// Grid of 5 x 5 cells with two one-cell holes apart, at cells (1, 1) and
// (3, 3): the middle of a hole's lower edge is (x + 0.5, y).
constexpr int kGrid = 5;

}  // namespace

TEST_F(FillHolesPicking, ClickedBordersArePickedTwiceUnpickedAndEnterAppliesThem)
{
    DPolyhedron* a = AddMesh(GridWithHoles(kGrid, {{1, 1}, {3, 3}}), u"a");
    Frame();
    const unsigned long triangles = a->m_Entity->m_Triangles.GetCount();
    std::unique_ptr<DlgFillHoles> dlg = DlgFillHoles::Start(doc);
    ASSERT_TRUE(dlg);
    ASSERT_EQ(dlg->Values().m_WhichContour, 0);
    // Nothing is picked yet: this and the following steps wait in the queue until RunPicking. The
    // point is the middle of the lower edge of cell (1, 1), on the border itself.
    Click(1.5, 1.0);  // first hole: picked
    Click(3.5, 3.0);  // second hole: picked
    // Runs between two steps, so it sees the state in the middle of the pick: one highlighted
    // border for each picked hole.
    Meanwhile([&] { EXPECT_EQ(doc.m_GroupTemp->m_Children.m_Count, 2u); });
    Click(3.5, 3.0);  // again: unpicked
    Click(2.5, 2.5);  // no border near: a beep
    Meanwhile([&] { EXPECT_EQ(dlg->Job().PickedCount(), 1u); });
    // Key 13 is Enter, which ends the pick and applies it.
    Key(13);
    dlg->RunPicking();
    EXPECT_FALSE(dlg->IsPicking());
    // The one beep comes from the click at (2.5, 2.5), about 0.71 away from the nearest corners of
    // the two holes. Picking and unpicking make no sound.
    EXPECT_EQ(m_Backend->Beeps().size(), 1u);
    EXPECT_FALSE(dlg->IsWindow());
    EXPECT_TRUE(doc.IsInTrash(a));
    ASSERT_EQ(doc.m_GroupMesh->m_Children.m_Count, 1u);
    auto* result = dynamic_cast<DPolyhedron*>(doc.m_GroupMesh->m_Children.GetAt(0));
    ASSERT_NE(result, nullptr);
    // Only the first hole closed: the second (4 edges) and the outer border
    // (20 edges) stay open.
    EXPECT_EQ(result->m_Entity->m_Triangles.GetCount(), triangles + 2);
    long freeEdges = 0;
    for (unsigned long i = 0; i < result->m_Entity->m_Triangles.GetCount(); ++i)
        for (GTriangle1* n : result->m_Entity->m_Triangles.GetAt(i)->m_Neighbour)
            freeEdges += n ? 0 : 1;
    EXPECT_EQ(freeEdges, 24);
    EXPECT_EQ(doc.m_GroupTemp->m_Children.m_Count, 0u);
}

TEST_F(FillHolesPicking, HowThePickEndsDecidesTheDialogsFate)
{
    // The script adds the steps that end the pick. The two flags say whether the dialog stays open
    // and whether the mesh was replaced.
    struct Case {
        const char* what;
        std::function<void(FillHolesPicking&, DlgFillHoles&)> script;
        bool open;     // the dialog afterwards
        bool applied;  // the mesh replaced
    };
    const Case cases[] = {
        {"Escape cancels", [](FillHolesPicking& t, DlgFillHoles&) { t.Key(27); }, false, false},
        {"the loop ending cancels", [](FillHolesPicking&, DlgFillHoles&) {}, false, false},
        {"OK posts Enter",
         [](FillHolesPicking& t, DlgFillHoles& d) { t.Meanwhile([&d] { VtnDialogDriver(d).Click(IDOK); }); },
         false, true},
        {"Cancel posts Escape",
         [](FillHolesPicking& t, DlgFillHoles& d) { t.Meanwhile([&d] { VtnDialogDriver(d).Click(IDCANCEL); }); },
         false, false},
        {"another mode ends the pick and keeps the dialog",
         [](FillHolesPicking& t, DlgFillHoles& d) {
             t.Meanwhile([&d] { VtnDialogDriver(d).Click(DlgFillHoles::IDC_ALL); });
         },
         true, false},
    };
    for (const Case& c : cases) {
        // All cases share one document, and meshes of earlier cases stay in it. Each case
        // therefore brings a mesh of its own and checks only that one.
        DPolyhedron* a = AddMesh(GridWithHoles(kGrid, {{1, 1}}), u"a");
        Frame();
        std::unique_ptr<DlgFillHoles> dlg = DlgFillHoles::Start(doc);
        ASSERT_TRUE(dlg) << c.what;
        // Each case begins with one picked border, so the zero counts at the end show that the
        // pick was really cleared.
        Click(1.5, 1.0);
        c.script(*this, *dlg);
        dlg->RunPicking();
        // All queued steps must have been used up, so the pick did not end before its script.
        EXPECT_TRUE(m_Loop.m_Steps.empty()) << c.what;
        // No key is left over for the next command's pick.
        OpenGLScene* any = nullptr;
        GPointDouble p;
        // The scripted loop answers 5 when nothing is queued. Any other value would mean that a
        // posted Enter or Escape was still waiting.
        EXPECT_EQ(m_Loop.GetPointFromClick(doc, any, p, nullptr, 0, 0, nullptr, 0, nullptr), 5) << c.what;
        EXPECT_EQ(dlg->IsWindow(), c.open) << c.what;
        EXPECT_EQ(doc.IsInTrash(a), c.applied) << c.what;
        EXPECT_EQ(dlg->Job().PickedCount(), 0u) << c.what;
        EXPECT_EQ(doc.m_GroupTemp->m_Children.m_Count, 0u) << c.what;
        // Holds for the last case only. The click on the other mode has changed the value to 2,
        // and the dialog is cancelled before it is destroyed.
        if (dlg->IsWindow()) {
            EXPECT_EQ(dlg->Values().m_WhichContour, 2) << c.what;
            VtnDialogDriver(*dlg).Click(IDCANCEL);
        }
        dlg.reset();
        // Clearing the selection keeps this mesh out of the next case's Start, and clearing the
        // steps gives it an empty queue.
        doc.SelectionClear();
        m_Loop.m_Steps.clear();
    }
}

// Command 32827 of the child frame: disabled without a selected mesh; the
// dialog it opens owns itself, runs as a command of the document and is
// gone once stopped.
TEST_F(FillHolesTest, TheCommandOpensTheModelessDialogThatDeletesItself)
{
    WndChild child;
    // The child frame has a document of its own, so the mesh is inserted there by hand; AddMesh
    // would put it into the fixture's document.
    DCompTree& tree = *child.GetTree();
    VtnCmdUI ui(32827);
    // OnUpdate returns true because the command is known to the frame. Whether it can be used is
    // told separately by IsEnabled.
    ASSERT_TRUE(child.OnUpdate(ui));
    EXPECT_FALSE(ui.IsEnabled());
    auto* comp = new DPolyhedron(GridWithHoles(4, {{1, 1}}));
    tree.CompInsert(comp, 0, tree.m_GroupMesh, 0);
    tree.SelectionInsert(comp);
    // A new query object is used, so its state cannot come from the first one.
    VtnCmdUI again(32827);
    ASSERT_TRUE(child.OnUpdate(again));
    EXPECT_TRUE(again.IsEnabled());
    child.OnCommand(32827u);
    ASSERT_EQ(tree.m_RunningCmds.m_Count, 1u);
    // The test only borrows this pointer. Stopping the command deletes the dialog, so dlg must not
    // be used after StopAll.
    auto* dlg = dynamic_cast<DlgFillHoles*>(tree.m_RunningCmds.GetAt(0));
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->IsWindow());
    CmdNonMod::StopAll(tree);
    EXPECT_EQ(tree.m_RunningCmds.m_Count, 0u);
}

// The fill runs under the application's progress routine: a cancel there
// after a few reports ends the run with the document as it was.
TEST_F(FillHolesTest, ACancelThroughTheApplicationsProgressLeavesTheDocumentAsItWas)
{
    // None of the three removed cells touch, so each is a loop of 5 points and the limit below
    // admits all of them.
    DPolyhedron* a = AddMesh(GridWithHoles(8, {{1, 1}, {4, 4}, {6, 2}}), u"a");
    const unsigned long children = doc.m_GroupMesh->m_Children.m_Count;
    const unsigned long undo = doc.m_UndoStack.m_Count;
    const unsigned long triangles = a->m_Entity->m_Triangles.GetCount();
    // Static so that the lambda can use it without a capture. It keeps its value between runs, so
    // it is reset by an assignment and not by its initialiser.
    static int s_Reports;
    s_Reports = 0;
    app.m_App.m_ProgressCallback = [](Thermometer& t) {
        // The first report already asks for the cancel, so even a short run is stopped.
        if (++s_Reports >= 1)
            t.m_Cancel = 1;
    };
    FillHolesJob job(doc);
    ASSERT_TRUE(job.Collect());
    FillHolesValues v;
    v.m_WhichContour = 1;
    v.m_EdgePos = 0;
    Script().AnswerMessageBox(IDOK, "Escape");
    // Unlike a run that leaves holes open, a cancelled run makes Apply return false.
    EXPECT_FALSE(job.Apply(v));
    EXPECT_GE(s_Reports, 1);
    EXPECT_EQ(doc.m_GroupMesh->m_Children.m_Count, children);
    EXPECT_EQ(doc.m_UndoStack.m_Count, undo);
    // The original is still in its group with its old triangle count, so no partly filled mesh has
    // taken its place.
    EXPECT_TRUE(doc.m_GroupMesh->m_Children.IsPresent(a));
    EXPECT_EQ(a->m_Entity->m_Triangles.GetCount(), triangles);
    EXPECT_EQ(doc.m_GroupTemp->m_Children.m_Count, 0u);
}
