// The find contour restrictions command on documents built in memory: the
// slider scale, the restriction of a convex-hull mesh to the L-shaped
// outline of its points, the switch to 3D on an unsuitable direction, the
// parent mode's marks, and the fixed direction of the 2D mesh creation.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <vector>
#include <memory>
#include <string>

#include "../../../core/meshedit/MeshEditTestMeshes.h"
#include "app/commands/mesh/Dlg2DMeshCreation.h"
#include "app/commands/mesh/DlgCleanAlphaShape.h"
#include "app/commands/mesh/DlgCleanSeparate.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdNonMod.h"
#include "scene/components/DCloud.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/document/DialogFixture.h"

namespace alpha_test {
namespace {

using D = ::DlgCleanAlphaShape;

// The points of an L on a grid of step 0.1: the square [0, 4] x [0, 4]
// without [2, 4] x [2, 4], area 12.
constexpr double kStep = 0.1, kLArea = 12.0;

std::unique_ptr<GCloud> LPoints()
{
    auto cloud = std::make_unique<GCloud>(0);
    for (int j = 0; j <= 40; ++j)
        for (int i = 0; i <= 40; ++i)
            if (i <= 20 || j <= 20)
                cloud->AddPointInMemory(GPointDouble(i * kStep, j * kStep, 0.0));
    return cloud;
}

double Area(const GPolyhedron& poly)
{
    double a = 0.0;
    for (unsigned long i = 0; i < poly.m_Triangles.GetCount(); ++i)
        a += poly.m_Triangles.GetAt(i)->GetSurface();
    return a;
}

// The first slider position whose absolute threshold reaches r.
int PositionFor(const D& dialog, double r)
{
    for (int p = 0; p < D::BandLow; ++p)
        if (D::AlphaOf(p, dialog.SmallestRadius(), dialog.LargestRadius()) >= r)
            return p;
    return -1;
}

class DlgCleanAlphaShape : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
    }
    // A triangulation of the L's convex hull, selected: the grid cells of
    // the L, two triangles each, and the notch's triangle (2, 2), (4, 2),
    // (2, 4) in strips between its two sides on the grid.
    DPolyhedron* AddHull()
    {
        std::vector<std::array<double, 3>> pts;
        std::map<std::pair<int, int>, int> index;
        auto at = [&](int i, int j) {
            auto found = index.emplace(std::make_pair(i, j), int(pts.size()));
            if (found.second)
                pts.push_back({i * kStep, j * kStep, 0.0});
            return found.first->second;
        };
        std::vector<topotest::Tri> tris;
        for (int j = 0; j < 40; ++j)
            for (int i = 0; i < 40; ++i)
                if (i < 20 || j < 20) {
                    tris.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
                    tris.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
                }
        tris.push_back({at(20, 20), at(21, 20), at(20, 21)});
        for (int k = 1; k < 20; ++k) {
            tris.push_back({at(20 + k, 20), at(21 + k, 20), at(20, 21 + k)});
            tris.push_back({at(20 + k, 20), at(20, 21 + k), at(20, 20 + k)});
        }
        topotest::Mesh m;
        topotest::Build(m, pts, tris);
        auto* comp = new DPolyhedron(m.poly);
        m.poly = nullptr;
        comp->SetName(u"Hull");
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupMesh, 0);
        m_Doc.SelectionInsert(comp);
        return comp;
    }
    DCompTree m_Doc;
};

}  // namespace

TEST_F(DlgCleanAlphaShape, SliderScale)
{
    const float rmin = 0.5f, rmax = 200.0f;
    EXPECT_FLOAT_EQ(D::AlphaOf(0, rmin, rmax), rmin);
    EXPECT_NEAR(D::AlphaOf(489, rmin, rmax), rmax, 1e-3f);
    EXPECT_LT(D::AlphaOf(488, rmin, rmax), rmax);
    for (int p : {490, 500, 510})
        EXPECT_EQ(D::AlphaOf(p, rmin, rmax), 0.0f) << p;
    EXPECT_NEAR(D::AlphaOf(511, rmin, rmax), -8.0f, 1e-4f);
    EXPECT_NEAR(D::AlphaOf(1000, rmin, rmax), -1.0001f, 1e-6f);
    EXPECT_LT(D::AlphaOf(700, rmin, rmax), -1.0001f);
    EXPECT_GT(D::AlphaOf(700, rmin, rmax), -8.0f);

    AddHull();
    auto dialog = D::StartContourRestrictions(m_Doc, nullptr);
    ASSERT_NE(dialog, nullptr);
    VtnDialogDriver d(*dialog);
    EXPECT_EQ(d.Text(D::IDC_THRESHOLD), "Initial mesh: no contour restriction");
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u) << "no first computation";
    d.Click(D::IDC_DIR_Z);
    d.SetPos(D::IDC_SLIDER, 1000);
    EXPECT_EQ(d.Text(D::IDC_THRESHOLD), "Relative restriction threshold: 1.00");
    d.SetPos(D::IDC_SLIDER, 0);
    char want[64];
    std::snprintf(want, sizeof want, "Absolute radius restriction; %.2f", double(dialog->SmallestRadius()));
    EXPECT_EQ(d.Text(D::IDC_THRESHOLD), want);
    // Back in the band: nothing restricted, and OK changes and saves nothing.
    d.SetPos(D::IDC_SLIDER, 495);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    d.Click(IDOK);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo);
    EXPECT_EQ(CIniFile(VtnString(u"DlgCleanAlphaShape")).Load(VtnString(u"m_Direction"), 9L, 5), 9L);
}

// Along Z at a threshold just above the grid's own circumradius (step /
// sqrt 2), the hull loses the notch and keeps the L.
TEST_F(DlgCleanAlphaShape, TheHullOfAnLShapedSetIsRestrictedToTheL)
{
    DPolyhedron* hull = AddHull();
    ASSERT_NEAR(Area(*hull->m_Entity), kLArea + 2.0, 1e-9) << "the convex hull covers the notch";
    auto dialog = D::StartContourRestrictions(m_Doc, nullptr);
    ASSERT_NE(dialog, nullptr);
    VtnDialogDriver d(*dialog);
    d.Click(D::IDC_DIR_Z);
    const int p = PositionFor(*dialog, 0.75 * kStep);
    ASSERT_GE(p, 0);
    d.SetPos(D::IDC_SLIDER, p);
    ASSERT_EQ(dialog->Previews().m_Count, 1u);
    const DPolyhedron* preview = dialog->Previews().GetAt(0);
    EXPECT_EQ(preview->m_Parent, m_Doc.m_GroupTemp);
    EXPECT_FALSE(hull->IsVisible(nullptr));
    EXPECT_NEAR(Area(*preview->m_Entity), kLArea, 0.01 * kLArea);

    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    d.Click(IDOK);
    dialog.reset();
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo + 1);
    ASSERT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 1u);
    auto* result = dynamic_cast<DPolyhedron*>(m_Doc.m_GroupMesh->m_Children.GetAt(0));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetName().ToUtf8(), "Hull");
    EXPECT_NEAR(Area(*result->m_Entity), kLArea, 0.01 * kLArea);
    EXPECT_EQ(hull->GetName().ToUtf8(), "Original Hull");
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    EXPECT_EQ(CIniFile(VtnString(u"DlgCleanAlphaShape")).Load(VtnString(u"m_Direction"), 9L, 5), 2L);
}

// A closed sphere faces every way: X is refused with string 302 and the 3D
// computation is taken; at start the switch is silent.
TEST_F(DlgCleanAlphaShape, AnUnsuitableDirectionSwitchesTo3D)
{
    topotest::Mesh m;
    meshedit_test::Icosphere(m, 2, 3.0);
    auto* comp = new DPolyhedron(m.poly);
    m.poly = nullptr;
    m_Doc.CompInsert(comp, 0, m_Doc.m_GroupMesh, 0);
    m_Doc.SelectionInsert(comp);
    CIniFile(VtnString(u"DlgCleanAlphaShape")).Save(VtnString(u"m_Direction"), 1, 5);
    auto dialog = D::StartContourRestrictions(m_Doc, nullptr);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->m_Direction, D::NoDirection);
    VtnDialogDriver d(*dialog);
    EXPECT_EQ(d.Check(D::IDC_DIR_NONE), 1);
    Script().AnswerMessageBox(IDOK, "The view direction is unsuitable for this mesh");
    d.Click(D::IDC_DIR_X);
    EXPECT_EQ(dialog->m_Direction, D::NoDirection);
    EXPECT_EQ(d.Check(D::IDC_DIR_NONE), 1);
    d.Click(IDCANCEL);
}

// Under the clean / separate dialog: no mesh is made, the border triangles
// are cleared in selection mode 1 (set in mode 2), the parent is disabled
// meanwhile; Cancel puts them back, OK keeps them.
TEST_F(DlgCleanAlphaShape, InParentModeBorderTrianglesAreMarked)
{
    DPolyhedron* hull = AddHull();
    GPolyhedron& mesh = *hull->m_Entity;
    auto selected = [&] {
        unsigned long n = 0;
        for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i)
            n += mesh.m_Triangles.GetAt(i)->GetLowBit(0);
        return n;
    };
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i)
        mesh.m_Triangles.GetAt(i)->SetLowBit(0, 1);
    const unsigned long all = mesh.m_Triangles.GetCount();
    DlgCleanSeparate parent(m_Doc);
    parent.m_Meshes.RecordNewElm_I(&mesh);
    parent.m_SelectMode = 1;
    parent.Create();
    for (int pass = 0; pass < 2; ++pass) {
        D* child = parent.OpenContourRestrictions();
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(parent.m_AlphaDialog, child);
        VtnDialogDriver d(*child);
        d.Click(D::IDC_DIR_Z);
        d.SetPos(D::IDC_SLIDER, PositionFor(*child, 0.75 * kStep));
        EXPECT_TRUE(child->Previews().m_Count == 0);
        const unsigned long marked = child->Marked().m_Count;
        EXPECT_GT(marked, 0u);
        EXPECT_EQ(selected(), all - marked);
        EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
        const unsigned long undo = m_Doc.m_UndoStack.m_Count;
        d.Click(pass == 0 ? IDCANCEL : IDOK);
        EXPECT_EQ(parent.m_AlphaDialog, nullptr) << "the child clears its host's pointer";
        EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo);
        EXPECT_EQ(selected(), pass == 0 ? all : all - marked) << pass;
    }
    EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 1u);
}

// The 2D mesh creation opens the dialog on its new mesh with its direction,
// which the user cannot change and which is never saved.
TEST_F(DlgCleanAlphaShape, The2DMeshCreationDirectionComesThroughTheHook)
{
    std::unique_ptr<GCloud> points = LPoints();
    auto* cloud = new DCloud(points.release());
    m_Doc.CompInsert(cloud, 0, m_Doc.m_GroupCloud, 0);
    m_Doc.SelectionInsert(cloud);
    Script().RunDialog(
        [](VtnDialogDriver& d) {
            d.Click(Dlg2DMeshCreation::IDC_DIR_Z);
            d.Click(IDOK);
        },
        Dlg2DMeshCreation::IDD);
    ASSERT_NE(Dlg2DMeshCreation::Command(m_Doc), nullptr);
    ASSERT_EQ(m_Doc.m_RunningCmds.m_Count, 1u);
    auto* dialog = dynamic_cast<D*>(m_Doc.m_RunningCmds.GetAt(0));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->m_Direction, D::FixedDirection);
    VtnDialogDriver d(*dialog);
    for (int id : {D::IDC_DIR_X, D::IDC_DIR_Y, D::IDC_DIR_Z, D::IDC_DIR_SCREEN, D::IDC_DIR_NONE})
        EXPECT_FALSE(d.Enabled(id)) << id;
    d.SetPos(D::IDC_SLIDER, PositionFor(*dialog, 0.75 * kStep));
    ASSERT_EQ(dialog->Previews().m_Count, 1u);
    d.Click(IDOK);  // deletes the dialog
    EXPECT_EQ(m_Doc.m_RunningCmds.m_Count, 0u);
    EXPECT_EQ(CIniFile(VtnString(u"DlgCleanAlphaShape")).Load(VtnString(u"m_Direction"), 9L, 5), 9L);
}

}  // namespace alpha_test
