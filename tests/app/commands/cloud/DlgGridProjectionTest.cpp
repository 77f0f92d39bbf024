// The grid projection command on documents built in memory: the refusal of
// U and V along one axis, the grid points of a sphere against a brute-force
// ray cast, the names by side, the report, the settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "../../../core/mesh/SearchTestMeshes.h"
#include "app/commands/cloud/DlgGridProjection.h"
#include "app/shell/DlgProperties.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DCloud.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/document/DialogFixture.h"

namespace grid_test {
namespace {

using D = ::DlgGridProjection;

// The heights where the vertical line through (x, y) meets the mesh.
std::vector<double> RayHits(const GPolyhedron& mesh, double x, double y)
{
    std::vector<double> hits;
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = mesh.m_Triangles.GetAt(i);
        const GVertex1 &a = *t->m_Vertex[0], &b = *t->m_Vertex[1], &c = *t->m_Vertex[2];
        const double d = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (std::fabs(d) < 1e-15)
            continue;
        const double s = ((x - a.x) * (c.y - a.y) - (c.x - a.x) * (y - a.y)) / d;
        const double r = ((b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y)) / d;
        if (s < -1e-12 || r < -1e-12 || s + r > 1 + 1e-12)
            continue;
        hits.push_back(a.z + s * (b.z - a.z) + r * (c.z - a.z));
    }
    return hits;
}

class DlgGridProjection : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
        searchtest::Sphere(m_Sphere, 14, 20, 10.0);
        auto* comp = new DPolyhedron(m_Sphere.poly);
        m_Mesh = m_Sphere.poly;
        m_Sphere.poly = nullptr;
        comp->SetName(u"Sphere");
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupMesh, 0);
        m_Doc.SelectionInsert(comp);
    }
    std::string Run(const std::function<void(VtnDialogDriver&)>& set)
    {
        auto dialog = D::Start(m_Doc);
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return {};
        std::string report;
        Script().RunDialog(
            [&](VtnDialogDriver& r) {
                report = r.Text(DlgProperties::IDC_TEXT);
                r.Click(IDCANCEL);
            },
            DlgProperties::IDD);
        VtnDialogDriver d(*dialog);
        set(d);
        d.Click(IDOK);
        EXPECT_FALSE(dialog->IsWindow()) << "OK always ends the command";
        return report;
    }
    template <class T>
    std::vector<T*> Children(DGroup* g)
    {
        std::vector<T*> out;
        for (unsigned long i = 0; i < g->m_Children.m_Count; ++i)
            if (auto* c = dynamic_cast<T*>(g->m_Children.GetAt(i)))
                out.push_back(c);
        return out;
    }
    topotest::Mesh m_Sphere;
    GPolyhedron* m_Mesh = nullptr;
    DCompTree m_Doc;
};

}  // namespace

TEST_F(DlgGridProjection, UAndVAlongOneAxisAreRefused)
{
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    const std::string report = Run([](VtnDialogDriver& d) { d.SetText(D::IDC_U_STEP, "2"); });
    EXPECT_EQ(report, "Inconsistent U V vectors");
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo);
    EXPECT_EQ(m_Doc.m_GroupCloud->m_Children.m_Count, 0u);
    EXPECT_FLOAT_EQ(D(m_Doc).m_UStep, 0.5f) << "nothing saved after a failure";
}

// U = X, V = Y, both sides, every result: each 3D grid point lies on the
// sphere where a vertical ray through its node first (WMin) or last (WMax)
// meets it.
TEST_F(DlgGridProjection, SphereGridPointsAreTheRayHitsOnBothSides)
{
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    const std::string report = Run([](VtnDialogDriver& d) {
        d.Click(D::IDC_U_X).Click(D::IDC_V_Y).SetText(D::IDC_U_STEP, "1").SetText(D::IDC_V_STEP, "1.5");
        d.SetCheck(D::IDC_2D_GRID, 1).SetCheck(D::IDC_3D_CONTOUR, 1).SetCheck(D::IDC_2D_CONTOUR, 1);
        d.Click(D::IDC_BOTH);
    });
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo + 1);
    std::set<std::string> names;
    for (DCloud* c : Children<DCloud>(m_Doc.m_GroupCloud))
        names.insert(c->GetName().ToUtf8());
    EXPECT_EQ(names, (std::set<std::string>{"3D Grid WMin", "3D Grid WMax", "2D Grid WMin", "2D Grid WMax"}));
    std::set<std::string> lines;
    for (DMultiLine* l : Children<DMultiLine>(m_Doc.m_GroupContour))
        lines.insert(l->GetName().ToUtf8());
    EXPECT_EQ(lines, (std::set<std::string>{"3D Contour on grid WMin", "3D Contour on grid WMax", "2D Contour on grid"}));
    EXPECT_NE(report.find("Origin U0V0 of the grid: X"), std::string::npos) << report;
    EXPECT_NE(report.find("Number of slices in U direction: "), std::string::npos) << report;

    for (DCloud* c : Children<DCloud>(m_Doc.m_GroupCloud)) {
        const std::string name = c->GetName().ToUtf8();
        if (name.rfind("3D Grid", 0) != 0)
            continue;
        const bool low = name.find("WMin") != std::string::npos;
        GCloud& cloud = *c->m_Entity;
        ASSERT_GT(cloud.GetNumber(), 100u);
        for (unsigned long i = 0; i < cloud.GetNumber(); ++i) {
            const GPointDoubleCol p = cloud.GetPoint(i);
            const std::vector<double> hits = RayHits(*m_Mesh, p.x, p.y);
            ASSERT_FALSE(hits.empty()) << p.x << " " << p.y;
            const double want = low ? *std::min_element(hits.begin(), hits.end())
                                    : *std::max_element(hits.begin(), hits.end());
            // The cloud keeps single-precision coordinates: the node's x
            // and y are rounded to a float, which moves the hit by the
            // slope of the sphere there.
            EXPECT_NEAR(p.z, want, 2e-5) << name << " at " << p.x << " " << p.y;
        }
    }
    // Saved after success.
    D again(m_Doc);
    EXPECT_EQ(again.m_VDir, 1);
    EXPECT_FLOAT_EQ(again.m_VStep, 1.5f);
    EXPECT_EQ(again.m_WSide, 2);
    EXPECT_EQ(again.m_2DContour, 1);
    m_Doc.Undo(false);
    EXPECT_EQ(m_Doc.m_GroupCloud->m_Children.m_Count, 0u);
    EXPECT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 0u);
}

// One side and one result: one cloud; settings out of range are pulled in;
// a step of 0 is refused before the core divides by it.
TEST_F(DlgGridProjection, OneSideOneResultAndBadInput)
{
    CIniFile ini(VtnString(u"GridProjection"));
    ini.Save(VtnString(u"m_UDir"), 9, 5);
    ini.Save(VtnString(u"m_WSide"), 7, 5);
    ini.Save(VtnString(u"m_UStep"), -3.0f, 5);
    D loaded(m_Doc);
    EXPECT_EQ(loaded.m_UDir, 0);
    EXPECT_EQ(loaded.m_WSide, 0);
    EXPECT_FLOAT_EQ(loaded.m_UStep, 0.5f);

    auto dialog = D::Start(m_Doc);
    ASSERT_NE(dialog, nullptr);
    VtnDialogDriver d(*dialog);
    Script().AnswerMessageBox(IDOK, "positive step");
    d.Click(D::IDC_V_Y).SetText(D::IDC_U_STEP, "0").Click(IDOK);
    EXPECT_TRUE(dialog->IsWindow());
    Script().RunDialog([](VtnDialogDriver& r) { r.Click(IDCANCEL); }, DlgProperties::IDD);
    d.SetText(D::IDC_U_STEP, "1").Click(D::IDC_U_MX).Click(D::IDC_WMAX).Click(IDOK);
    const auto clouds = Children<DCloud>(m_Doc.m_GroupCloud);
    ASSERT_EQ(clouds.size(), 1u);
    EXPECT_EQ(clouds[0]->GetName().ToUtf8(), "3D Grid WMax");
    EXPECT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 0u);
}

}  // namespace grid_test
