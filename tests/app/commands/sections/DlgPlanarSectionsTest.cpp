// The planar sections command on documents built in memory: sections of a
// sphere mesh and their move into the contour group, the marker and arrow
// per plane type, the point edits, the cloud adaptations and refusals, and
// the settings.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <dlfcn.h>
#include <vector>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>

#include "app/commands/sections/DlgPlanarSections.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/TopologyTestMeshes.h"
#include "core/meshedit/MeshEditTestMeshes.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DCloud.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/document/DialogFixture.h"
#include "scene/components/CadTestLibrary.h"
#include "scene/components/VtnCAD_Func.h"
#include "scene/components/VtnDT_Shell.h"

namespace sections_test {
namespace {

using D = ::DlgPlanarSections;

// Named after the class it tests, hence its own namespace.
class DlgPlanarSections : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
    }
    DPolyhedron* AddSphere(double radius)
    {
        topotest::Mesh m;
        meshedit_test::Icosphere(m, 4, radius);
        auto* comp = new DPolyhedron(m.poly);
        m.poly = nullptr;
        comp->SetName(u"Ball");
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupMesh, 0);
        m_Doc.SelectionInsert(comp);
        return comp;
    }
    DCloud* AddCloud(int n, double size)
    {
        auto* cloud = new GCloud(0);
        const int side = static_cast<int>(std::sqrt(double(n)));
        for (int i = 0; i < n; ++i)
            cloud->AddPointInMemory(GPointDouble(size * (i % side) / (side - 1), size * (i / side) / (side - 1), 0.0));
        auto* comp = new DCloud(cloud);
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupCloud, 0);
        m_Doc.SelectionInsert(comp);
        return comp;
    }
    DCompTree m_Doc;
};

}  // namespace

// Five planes z = -4 .. 4 through a sphere of radius 10: one "Set of
// sections" of five closed circles of radius sqrt(100 - z^2); OK moves it
// into the contour group named after the sphere, one undo record.
TEST_F(DlgPlanarSections, FivePlanesThroughASphereGiveCirclesMovedToTheContoursOnOk)
{
    AddSphere(10.0);
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    ASSERT_TRUE(dlg);
    VtnDialogDriver d(*dlg);
    d.Click(D::IDC_TYPE_Z);
    d.SetText(D::IDC_P1Z, "-4");
    d.SetText(D::IDC_STEP, "2");
    d.SetText(D::IDC_NB_PLANS, "5");
    d.Click(D::IDC_PREVIEW);
    auto* set = dynamic_cast<DSetMultiLine*>(dlg->Preview());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->m_Parent, m_Doc.m_GroupTemp);
    EXPECT_EQ(set->GetName().ToUtf8(), "Set of sections");
    ASSERT_EQ(set->m_Lines->m_Count, 5u);
    for (unsigned long i = 0; i < 5; ++i) {
        const GMultiLine* loop = set->m_Lines->GetAt(i);
        ASSERT_GT(loop->GetNumber(), 10u);
        EXPECT_TRUE(loop->IsClosed());
        const GVertex* v0 = loop->GetVertex(0);
        const double z = v0->z, expected = std::sqrt(100.0 - z * z);
        EXPECT_NEAR(std::fabs(std::remainder(z, 2.0)), 0.0, 1e-9) << z;
        for (unsigned long k = 0; k < loop->GetNumber(); ++k) {
            const GVertex* v = loop->GetVertex(k);
            EXPECT_NEAR(std::hypot(v->x, v->y), expected, 0.05) << z;
        }
    }
    EXPECT_NE(dlg->Report().find("5 polyline(s) extracted"), std::string::npos) << dlg->Report();
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    d.Click(IDOK);
    EXPECT_FALSE(dlg->IsWindow());
    ASSERT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 1u);
    EXPECT_EQ(m_Doc.m_GroupContour->m_Children.GetAt(0), set);
    EXPECT_EQ(set->GetName().ToUtf8(), "Set of sections 1 Ball");
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo + 1);
    CIniFile ini{VtnString(u"PlanarSections")};
    EXPECT_EQ(ini.Load(VtnString(u"nb_plans"), 0L, 5), 1L);
    EXPECT_EQ(ini.Load(VtnString(u"TypePlan"), 0L, 5), 2L);
    EXPECT_NEAR(ini.Load(VtnString(u"Pas"), 0.0, 5), 2.0, 1e-12);
    m_Doc.Undo(false);
    EXPECT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 0u);
}

TEST_F(DlgPlanarSections, MarkerArrowAndPointEditsFollowThePlaneType)
{
    AddSphere(10.0);
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    ASSERT_TRUE(dlg);
    VtnDialogDriver d(*dlg);
    d.Click(D::IDC_TYPE_X);
    ASSERT_NE(dlg->Marker(), nullptr);
    ASSERT_NE(dlg->Arrow(), nullptr);
    EXPECT_EQ(dlg->Arrow()->m_ArrowCount, 1);
    EXPECT_TRUE(d.Enabled(D::IDC_P1X));
    EXPECT_FALSE(d.Enabled(D::IDC_P1Y));
    d.SetText(D::IDC_P1X, "5");
    EXPECT_EQ(d.Text(D::IDC_P2X), "6.000000");
    d.Click(D::IDC_TYPE_SCREEN);
    EXPECT_EQ(dlg->Arrow(), nullptr);
    EXPECT_FALSE(d.Visible(D::IDC_P2X));
    d.Click(D::IDC_TYPE_2POINTS_VIEW);
    ASSERT_NE(dlg->Arrow(), nullptr);
    EXPECT_EQ(dlg->Arrow()->m_ArrowCount, 0);
    d.Click(D::IDC_TYPE_3POINTS);
    EXPECT_TRUE(d.Visible(D::IDC_P3X));
    // Meshes only: no cloud controls.
    EXPECT_FALSE(d.Visible(D::IDC_PLANE_THICKNESS));
    d.Click(D::IDC_ALL_OVER);
    EXPECT_FALSE(d.Visible(D::IDC_NB_PLANS));
    d.Click(IDCANCEL);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
}

// A 10,000-point cloud 100 wide has a spacing of 1: a thickness of 0.05 and
// a chaining distance of 0.005 are brought to it, 0.5 stays; a thickness not
// below the step is refused with string 720.
TEST_F(DlgPlanarSections, CloudsAdaptThicknessAndChainingAndRefuseAThickPlane)
{
    for (float thickness : {0.05f, 0.5f}) {
        CIniFile ini{VtnString(u"PlanarSections")};
        ini.Save(VtnString(u"m_PlaneThickness"), thickness, 5);
        ini.Save(VtnString(u"m_ChainingDist"), 0.005f, 5);
        m_Doc.SelectionClear();
        AddCloud(10000, 100.0);
        std::unique_ptr<D> dlg = D::Start(m_Doc);
        ASSERT_TRUE(dlg);
        EXPECT_NEAR(dlg->m_PlaneThickness, thickness == 0.05f ? 1.0f : 0.5f, 1e-3f);
        EXPECT_NEAR(dlg->m_ChainingDist, 10.0f, 1e-2f);
        VtnDialogDriver d(*dlg);
        EXPECT_FALSE(d.Visible(D::IDC_CHAIN_1));  // clouds only: no mesh chaining
        EXPECT_TRUE(d.Visible(D::IDC_PLANE_THICKNESS));
        d.SetText(D::IDC_STEP, "0.5");
        Script().AnswerMessageBox(IDOK, "The plane thickness is greater than the step");
        d.Click(D::IDC_PREVIEW);
        EXPECT_EQ(dlg->Preview(), nullptr);
        d.Click(IDCANCEL);
    }
}

TEST_F(DlgPlanarSections, NothingToCutOpensNothingAndZeroSectionsIsRefused)
{
    EXPECT_EQ(D::Start(m_Doc), nullptr);
    AddSphere(10.0);
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    ASSERT_TRUE(dlg);
    VtnDialogDriver d(*dlg);
    d.SetText(D::IDC_NB_PLANS, "0");
    Script().AnswerMessageBox(IDOK, "The number of sections is null");
    d.Click(D::IDC_PREVIEW);
    EXPECT_EQ(dlg->Preview(), nullptr);
    d.Click(IDCANCEL);
}

// The settings written on OK read back with Python's configparser, as any
// other tool reads the profile.
TEST_F(DlgPlanarSections, SettingsReadBackWithConfigparser)
{
    AddSphere(10.0);
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    ASSERT_TRUE(dlg);
    VtnDialogDriver d(*dlg);
    d.Click(D::IDC_TYPE_2POINTS);
    d.SetText(D::IDC_STEP, "0.25");
    d.SetText(D::IDC_NB_PLANS, "7");
    d.Click(IDOK);
    const std::string script = m_Dir + "/read.py", out = m_Dir + "/out.txt";
    std::ofstream(script) << "import configparser,sys\n"
                             "c=configparser.ConfigParser(interpolation=None)\n"
                             "c.read(sys.argv[1],encoding='utf-8')\n"
                             "s=c['PlanarSections']\n"
                             "open(sys.argv[2],'w').write('%s|%s|%s'%(s['typeplan'],s['nb_plans'],s['pas']))\n";
    const std::string command = "python3 '" + script + "' '" + ProfilePath() + "' '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::stringstream text;
    text << std::ifstream(out).rdbuf();
    EXPECT_EQ(text.str(), "dword:5|dword:1|sz:0.25");
}

namespace {

// Face k of the unit cube, two triangles facing outwards, as the CAD
// library meshes each face apart.
GPolyhedron* CubeFace(int k)
{
    static const int corners[6][4][3] = {
        {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
        {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}},
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}};
    std::vector<std::array<double, 3>> points;
    for (const auto& p : corners[k])
        points.push_back({double(p[0]), double(p[1]), double(p[2])});
    topotest::Mesh m;
    topotest::Build(m, points, {{0, 1, 2}, {0, 2, 3}});
    GPolyhedron* mesh = m.poly;
    m.poly = nullptr;
    return mesh;
}

}  // namespace

// A shell of the test CAD library, its six faces meshed apart: each plane
// cuts four faces, and the four pieces are chained into one closed square.
TEST_F(DlgPlanarSections, ACadShellIsCutAndItsFacesSectionsChained)
{
    UseTestCadLibrary();
    auto* shell = new VtnDT_Shell(VtnCAD_Lib::GT_Shell_Ctor0());
    UseTestCadPicking();  // the shell's lines reach this program's tables
    void* lib = ::dlopen(VTN_TEST_CAD_DIR "/libVtnShape10.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr);
    using Make = GPolyhedron* (*)(int);
    using Append = void (*)(TableSimpleOf<GPolyhedron>&, GPolyhedron*);
    using Free = void (*)(GPolyhedron*);
    auto set = reinterpret_cast<void (*)(Make, Append, Free)>(::dlsym(lib, "FakeShape10_SetMeshes"));
    ASSERT_NE(set, nullptr);
    set(&CubeFace, [](TableSimpleOf<GPolyhedron>& t, GPolyhedron* m) { t.TableSimple::RecordNewElm_I(m); },
        [](GPolyhedron* m) { delete m; });
    shell->SetName(u"Box");
    m_Doc.CompInsert(shell, 0, m_Doc.m_Root, 0);
    m_Doc.SelectionInsert(shell);
    ASSERT_EQ(m_Doc.m_SelCADSurf.m_Count, 1u);
    {
        std::unique_ptr<D> dlg = D::Start(m_Doc);
        ASSERT_TRUE(dlg);
        VtnDialogDriver d(*dlg);
        d.Click(D::IDC_TYPE_Z);
        d.SetText(D::IDC_P1Z, "0.25");
        d.SetText(D::IDC_STEP, "0.25");
        d.SetText(D::IDC_NB_PLANS, "3");
        d.Click(D::IDC_CHAIN_0);  // the faces' pieces meet only through the shell's chaining
        d.Click(D::IDC_PREVIEW);
        auto* set3 = dynamic_cast<DSetMultiLine*>(dlg->Preview());
        ASSERT_NE(set3, nullptr);
        ASSERT_EQ(set3->m_Lines->m_Count, 3u);
        for (unsigned long i = 0; i < 3; ++i) {
            const GMultiLine& loop = *set3->m_Lines->GetAt(i);
            EXPECT_TRUE(loop.IsClosed()) << i;
            EXPECT_NEAR(loop.GetPerimeter(), 4.0, 1e-9) << i;
        }
        d.Click(IDCANCEL);
    }
    m_Doc.SelectionRemove(shell);
    m_Doc.CompRemove(shell, 0);
    delete shell;
    set(nullptr, nullptr, nullptr);
    ::dlclose(lib);
}

}  // namespace sections_test
