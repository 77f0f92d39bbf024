// "Compare / Inspect" on a document in memory: the objects taken from the
// selection, the distance default, the comparison of the bunny's vertices
// with its mesh as one undo step with its report, the polyline failure,
// the probe-ball preview, and the report file dialog.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sys/stat.h>

#include "app/commands/inspection/DlgCompareInspect.h"
#include "app/commands/inspection/DlgExportInspect.h"
#include "app/commands/inspection/DlgInspection.h"
#include "core/cloud/GCloud.h"
#include "core/meshedit/MeshEditTestMeshes.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex1.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/colorscale/ColorGradient.h"
#include "scene/components/CadTestLibrary.h"
#include "scene/components/DCloud.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/VtnDT_Shell.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DAspect.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/Preference.h"
#include "tests/scene/document/DialogFixture.h"

namespace inspection_test {
namespace {

using D = ::DlgCompareInspect;
namespace fs = std::filesystem;

GPolyhedron* Mesh(const std::vector<double>& xyz, const std::vector<int32_t>& cells)
{
    long suppressed = 0;
    TableSimpleOf<GPolyhedron>* meshes =
        GPolyhedron::ReadGlPoly(xyz.data(), 1, long(xyz.size() / 3), cells.data(), 1, long(cells.size() / 3), false,
                                static_cast<char*>(nullptr), suppressed, nullptr, 0.0f);
    if (!meshes || meshes->m_Count != 1)
        return nullptr;
    GPolyhedron* mesh = meshes->GetAt(0);
    delete meshes;
    return mesh;
}

class DlgCompareInspect : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
        PrefGlobal.m_CsvFormat = 0;
    }
    DPolyhedron* AddMesh(const char16_t* name, GPolyhedron* mesh)
    {
        auto* comp = new DPolyhedron(mesh);
        comp->SetName(name);
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupMesh, 0);
        return comp;
    }
    DCloud* AddCloud(const char16_t* name, const std::vector<GPointDouble>& points)
    {
        auto* cloud = new GCloud(0);
        for (const GPointDouble& p : points)
            cloud->AddPointInMemory(p);
        auto* comp = new DCloud(cloud);
        comp->SetName(name);
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupCloud, 0);
        return comp;
    }
    std::unique_ptr<D> Open()
    {
        auto dlg = std::make_unique<D>(nullptr, m_Doc);
        if (!dlg->InitFromSelection())
            return nullptr;
        return dlg;
    }
    DCompTree m_Doc;
};

// The bunny's mesh and its vertices as a cloud, selected in either order:
// the mesh is the reference. Colouring the cloud gives "Compare a / b", a
// cloud noted "R;0.000000;a", shown as inspection, the sources hidden;
// the first Undo takes back the new component's aspect, the second all.
TEST_F(DlgCompareInspect, BunnyVerticesAgainstItsMesh)
{
    fs::path file;
    for (const fs::path& d : {fs::current_path() / "testdata", fs::current_path().parent_path() / "testdata"})
        if (fs::exists(d / "bunny/index.js"))
            file = d / "bunny/index.js";
    if (file.empty())
        GTEST_SKIP() << "the bunny package is fetched by ./test.sh";
    std::vector<double> xyz;
    std::vector<int32_t> cells;
    ASSERT_TRUE(meshedit_test::ReadBunnyModule(file, xyz, cells));
    GPolyhedron* mesh = Mesh(xyz, cells);
    ASSERT_NE(mesh, nullptr);
    DPolyhedron* a = AddMesh(u"a", mesh);
    std::vector<GPointDouble> points;
    for (size_t i = 0; i + 2 < xyz.size(); i += 3 * 7)
        points.push_back(GPointDouble(xyz[i], xyz[i + 1], xyz[i + 2]));
    DCloud* b = AddCloud(u"b", points);
    for (bool cloudFirst : {true, false}) {
        m_Doc.SelectionClear();
        m_Doc.SelectionInsert(cloudFirst ? static_cast<DComp*>(b) : a);
        m_Doc.SelectionInsert(cloudFirst ? static_cast<DComp*>(a) : b);
        auto dlg = Open();
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->Object(0), a) << "cloud first: " << cloudFirst;
        EXPECT_EQ(dlg->Object(1), b);
        VtnDialogDriver(*dlg).Click(IDCANCEL);
    }
    const std::string report = ::testing::TempDir() + "bunny-report.csv";
    std::remove(report.c_str());
    auto dlg = Open();
    ASSERT_TRUE(dlg);
    VtnDialogDriver d(*dlg);
    d.Click(D::IDC_COLOR_2);
    dlg->m_ExportFileName = report;
    d.SetCheck(D::IDC_MAKE_REPORT, 1);
    const unsigned long steps = m_Doc.m_UndoStack.m_Count;
    DlgInspection* colours = nullptr;
    ASSERT_TRUE(dlg->UpdateData(true));
    DComp* result = dlg->Compare(&colours);
    ASSERT_NE(result, nullptr);
    auto* cloud = dynamic_cast<DCloud*>(result);
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->GetName().ToUtf8(), "Compare a / b");
    ASSERT_NE(cloud->m_ColorScale, nullptr);
    EXPECT_EQ(cloud->m_ColorScale->m_SecondText.ToUtf8(), "R;0.000000;a");
    EXPECT_EQ(cloud->m_Representation, REPR_INSPECTION);
    EXPECT_FALSE(a->IsVisible(nullptr));
    EXPECT_FALSE(b->IsVisible(nullptr));
    ASSERT_NE(colours, nullptr);
    EXPECT_EQ(colours->Target(), cloud->m_ColorScale);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, steps + 2);
    // The vertices lie on the mesh: deviations about 0.
    float lo = 0, hi = 0;
    cloud->m_Entity->GetGradientRange(lo, hi);
    EXPECT_LT(std::fabs(lo), 1e-3);
    EXPECT_LT(std::fabs(hi), 1e-3);
    // The report: a header and one line per point.
    std::ifstream in(report, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    size_t lines = 0;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        lines += bytes[i] == '\n' && bytes[i + 1] == 0;
    EXPECT_EQ(lines, points.size() + 1);
    VtnDialogDriver(*colours).Click(IDOK);
    d.Click(IDCANCEL);

    m_Doc.Undo(false);
    EXPECT_TRUE(m_Doc.m_GroupCloud->m_Children.m_Count == 2u);
    EXPECT_FALSE(a->IsVisible(nullptr));
    m_Doc.Undo(false);
    EXPECT_EQ(m_Doc.m_GroupCloud->m_Children.m_Count, 1u);
    EXPECT_TRUE(a->IsVisible(nullptr));
    EXPECT_TRUE(b->IsVisible(nullptr));
}

// Extents 10, 20 and 0: sqrt(200) / 50 shown as 0.28; a saved maximum far
// off is replaced, one near it kept; no limit asks first.
TEST_F(DlgCompareInspect, DistanceDefaultAndTheLongComputationQuestion)
{
    DPolyhedron* mesh = AddMesh(u"flat", Mesh({0, 0, 0, 10, 0, 0, 10, 20, 0}, {0, 1, 2}));
    DCloud* cloud = AddCloud(u"pts", {{0, 0, 0}, {10, 20, 0}});
    m_Doc.SelectionInsert(mesh);
    m_Doc.SelectionInsert(cloud);
    {
        auto dlg = Open();
        ASSERT_TRUE(dlg);
        EXPECT_FLOAT_EQ(dlg->m_AutoSize, 0.28f);
        EXPECT_EQ(VtnDialogDriver(*dlg).Text(D::IDC_DIST_MAX), "0.28");
        VtnDialogDriver d(*dlg);
        d.SetCheck(D::IDC_IGNORE_GREATER, 0);
        Script().AnswerMessageBox(IDNO, "Caution! The computation may be long");
        d.Click(IDOK);
        EXPECT_TRUE(dlg->IsWindowVisible()) << "No keeps the dialog open";
        d.Click(IDCANCEL);
    }
    CIniFile ini{VtnString(u"DlgCompareInspect")};
    for (const auto& saved : {std::pair<float, float>{28.0f, 0.28f}, {1.4f, 1.4f}}) {
        ini.Save(VtnString(u"m_DistMax"), saved.first, 5);
        auto dlg = Open();
        ASSERT_TRUE(dlg);
        EXPECT_FLOAT_EQ(dlg->m_DistMax, saved.second) << saved.first;
        VtnDialogDriver(*dlg).Click(IDCANCEL);
    }
    // A cloud and a label: no reference, nothing opens.
    m_Doc.SelectionClear();
    m_Doc.SelectionInsert(cloud);
    EXPECT_FALSE(Open());
}

// Two polylines of different point counts compared point to point: the
// core's message, no component.
TEST_F(DlgCompareInspect, UnequalPolylinesPointToPoint)
{
    auto line = [this](const char16_t* name, int n) {
        auto* l = new GMultiLine();
        for (int i = 0; i < n; ++i)
            l->InsertLast(GPointDouble(i, 0, 0), -1.0f);
        auto* comp = new DMultiLine(l);
        comp->SetName(name);
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupContour, 0);
        m_Doc.SelectionInsert(comp);
        return comp;
    };
    line(u"l1", 3);
    line(u"l2", 4);
    auto dlg = Open();
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->m_PolylineMode, 1);
    VtnDialogDriver d(*dlg);
    EXPECT_FALSE(d.Enabled(D::IDC_RADIUS_COMPENS));
    EXPECT_TRUE(d.Visible(D::IDC_POINT_TO_POINT));
    d.Click(D::IDC_POINT_TO_POINT);
    Script().AnswerMessageBox(IDOK, "E_ImpossibleOperation ERROR! Impossible Operation!");
    ASSERT_TRUE(dlg->UpdateData(true));
    EXPECT_EQ(dlg->Compare(), nullptr);
    EXPECT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 2u);
    d.Click(IDCANCEL);
}

// One triangle: one ball at the centroid plus r along the normal, mirrored
// by "Other side compensation"; radius 0 places none; the balls go with
// the dialog.
TEST_F(DlgCompareInspect, ProbePreview)
{
    DPolyhedron* mesh = AddMesh(u"tri", Mesh({0, 0, 0, 3, 0, 0, 0, 3, 0}, {0, 1, 2}));
    DCloud* cloud = AddCloud(u"pts", {{1, 1, 1}});
    m_Doc.SelectionInsert(mesh);
    m_Doc.SelectionInsert(cloud);
    auto dlg = Open();
    ASSERT_TRUE(dlg);
    VtnDialogDriver d(*dlg);
    d.SetCheck(D::IDC_RADIUS_COMPENS, 1);
    EXPECT_TRUE(d.Visible(D::IDC_PROBE_RADIUS));
    d.SetText(D::IDC_PROBE_RADIUS, "0.5");
    ASSERT_EQ(dlg->ProbeMarkers().size(), 1u);
    const GPointDouble at = dlg->ProbeMarkers()[0]->m_Entity ? GPointDouble(*dlg->ProbeMarkers()[0]->m_Entity)
                                                              : GPointDouble();
    EXPECT_NEAR(at.x, 1, 1e-9);
    EXPECT_NEAR(at.y, 1, 1e-9);
    EXPECT_NEAR(std::fabs(at.z), 0.5, 1e-9);
    EXPECT_FLOAT_EQ(dlg->ProbeMarkers()[0]->m_PointSize, 1.0f);
    d.SetCheck(D::IDC_OTHER_SIDE, 1);
    ASSERT_EQ(dlg->ProbeMarkers().size(), 1u);
    const GPointDouble other(*dlg->ProbeMarkers()[0]->m_Entity);
    EXPECT_NEAR(other.z, -at.z, 1e-9);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 1u);
    d.SetText(D::IDC_PROBE_RADIUS, "0");
    EXPECT_TRUE(dlg->ProbeMarkers().empty());
    d.SetText(D::IDC_PROBE_RADIUS, "0.25");
    EXPECT_EQ(dlg->ProbeMarkers().size(), 1u);
    d.Click(IDCANCEL);
    dlg.reset();
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
}

// The unit cube of the test CAD library, its six faces meshed apart (two
// triangles each, made here so that this program's memory pools own them).
std::vector<GPolyhedron*> g_CubeFaces;
GPolyhedron* CubeFace(int k)
{
    static const double corners[6][12] = {
        {0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0}, {0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1},
        {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1}, {0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0},
        {0, 0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0}, {1, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1}};
    GPolyhedron* face = Mesh(std::vector<double>(corners[k], corners[k] + 12), {0, 1, 2, 0, 2, 3});
    g_CubeFaces.push_back(face);
    return face;
}

// A CAD shell and a cloud: the shell is the reference, tessellated into one
// mesh for the comparison; its own cached meshes stay as they were. The
// cloud coloured gives its points' distances to the cube; the shell
// coloured gives a mesh noted "M;...;pts".
TEST_F(DlgCompareInspect, CadSurfaceIsTessellatedAndCompared)
{
    UseTestCadLibrary();
    auto* shell = new VtnDT_Shell(VtnCAD_Lib::GT_Shell_Ctor0());
    void* lib = ::dlopen(VTN_TEST_CAD_DIR "/libVtnShape10.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr);
    using Make = GPolyhedron* (*)(int);
    using Append = void (*)(TableSimpleOf<GPolyhedron>&, GPolyhedron*);
    using Free = void (*)(GPolyhedron*);
    auto setMeshes = reinterpret_cast<void (*)(Make, Append, Free)>(::dlsym(lib, "FakeShape10_SetMeshes"));
    ASSERT_NE(setMeshes, nullptr);
    setMeshes(&CubeFace, [](TableSimpleOf<GPolyhedron>& t, GPolyhedron* m) { t.TableSimple::RecordNewElm_I(m); },
              [](GPolyhedron* m) { delete m; });
    shell->SetName(u"Box");
    m_Doc.CompInsert(shell, 0, m_Doc.m_Root, 0);
    DCloud* cloud = AddCloud(u"pts", {{0.5, 0.5, 1.2}, {0.5, -0.1, 0.5}, {0.25, 0.75, 1.0}});
    m_Doc.SelectionInsert(cloud);
    m_Doc.SelectionInsert(shell);
    for (int coloured : {1, 0}) {
        auto dlg = Open();
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->Object(0), shell) << "the CAD surface is the reference";
        EXPECT_EQ(dlg->Object(1), cloud);
        VtnDialogDriver d(*dlg);
        d.Click(coloured ? D::IDC_COLOR_2 : D::IDC_COLOR_1);
        d.SetText(D::IDC_DIST_MAX, "1");
        ASSERT_TRUE(dlg->UpdateData(true));
        DlgInspection* colours = nullptr;
        DComp* result = dlg->Compare(&colours);
        ASSERT_NE(result, nullptr) << "coloured object " << coloured + 1;
        ASSERT_NE(result->m_ColorScale, nullptr);
        ASSERT_EQ(g_CubeFaces.size(), 6u);
        for (GPolyhedron* face : g_CubeFaces)
            EXPECT_EQ(face->m_Triangles.GetCount(), 2u) << "the shape's own meshes are left alone";
        if (coloured) {
            auto* points = dynamic_cast<DCloud*>(result);
            ASSERT_NE(points, nullptr);
            EXPECT_EQ(points->m_ColorScale->m_SecondText.ToUtf8(), "R;0.000000;Box");
            const double expected[3] = {0.2, 0.1, 0.0};
            float lo = 0, hi = 1;
            points->m_Entity->GetGradientRange(lo, hi);
            for (unsigned long i = 0; i < 3; ++i)
                EXPECT_NEAR(std::fabs(points->m_Entity->GetPoint(i).color.GetValueF()), expected[i], 1e-5) << i;
        } else {
            auto* mesh = dynamic_cast<DPolyhedron*>(result);
            ASSERT_NE(mesh, nullptr);
            EXPECT_EQ(mesh->m_ColorScale->m_SecondText.ToUtf8(), "M;0.000000;pts");
            EXPECT_GE(mesh->m_Entity->m_Triangles.GetCount(), 12u) << "all six faces in one mesh";
        }
        ASSERT_NE(colours, nullptr);
        VtnDialogDriver(*colours).Click(IDOK);
        d.Click(IDCANCEL);
        m_Doc.Undo(false);
        m_Doc.Undo(false);
    }
    m_Doc.SelectionClear();
    m_Doc.CompRemove(shell, 0);
    delete shell;
    g_CubeFaces.clear();
    setMeshes(nullptr, nullptr, nullptr);
    ::dlclose(lib);
}

// A triangle with a coordinate that is not a number places no ball, and
// does not keep the sound one from its ball.
TEST_F(DlgCompareInspect, ProbePreviewSkipsDamagedTriangles)
{
    GPolyhedron* damaged = Mesh({0, 0, 0, 3, 0, 0, 0, 3, 0, 13, 13, 0}, {0, 1, 2, 1, 3, 2});
    ASSERT_NE(damaged, nullptr);
    for (unsigned long i = 0; i < damaged->m_Vertices.GetCount(); ++i)
        if (GVertex1* v = damaged->m_Vertices.GetAt(i); v->x > 12)
            v->z = std::nan("");
    DPolyhedron* mesh = AddMesh(u"damaged", damaged);
    DCloud* cloud = AddCloud(u"pts", {{1, 1, 1}});
    m_Doc.SelectionInsert(mesh);
    m_Doc.SelectionInsert(cloud);
    auto dlg = Open();
    ASSERT_TRUE(dlg);
    VtnDialogDriver d(*dlg);
    d.SetCheck(D::IDC_RADIUS_COMPENS, 1);
    d.SetText(D::IDC_PROBE_RADIUS, "0.5");
    ASSERT_EQ(dlg->ProbeMarkers().size(), 1u);
    const GPointDouble at(*dlg->ProbeMarkers()[0]->m_Entity);
    EXPECT_NEAR(at.x, 1, 1e-9);
    EXPECT_NEAR(at.y, 1, 1e-9);
    d.Click(IDCANCEL);
}

// The report file dialog: a dropped CSV (in capitals) shows the formats and
// enables OK, an HTML file hides them; Cancel keeps the preference.
TEST_F(DlgCompareInspect, ReportFileDialog)
{
    PrefGlobal.m_CsvFormat = 2;
    Script().RunDialog([](VtnDialogDriver& d) {
        EXPECT_FALSE(d.Enabled(IDOK));
        EXPECT_EQ(d.Check(DlgExportInspect::IDC_FORMAT_2), 1);
        d.DropFiles({"/tmp/a.CSV", "/tmp/b.htm"});
        EXPECT_TRUE(d.Enabled(IDOK));
        EXPECT_TRUE(d.Visible(DlgExportInspect::IDC_FORMAT_0));
        EXPECT_EQ(d.RowText(DlgExportInspect::IDC_FILE, 0), "/tmp/a.CSV");
        d.Click(DlgExportInspect::IDC_FORMAT_1);
        d.DropFiles({"/tmp/c.htm"});
        EXPECT_FALSE(d.Visible(DlgExportInspect::IDC_FORMAT_0));
        d.Click(IDCANCEL);
    });
    DlgExportInspect dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(PrefGlobal.m_CsvFormat, 2);
    EXPECT_EQ(dialog.m_FileBase, "c");
    EXPECT_EQ(dialog.m_FileExt, "htm");
    EXPECT_EQ(dialog.m_FileFolder, "/tmp");
}

}  // namespace
}  // namespace inspection_test
