// The external contour and silhouette command on documents built in memory:
// a sphere seen along Z, the names, the report and the hidden sources.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <regex>
#include <string>

#include "app/commands/sections/DlgContourView.h"
#include "app/shell/DlgProperties.h"
#include "core/meshedit/MeshEditTestMeshes.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/document/DialogFixture.h"

namespace sections_test {
namespace {

using D = ::DlgContourView;

class DlgContourView : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
    }
    DPolyhedron* AddSphere(double radius, double x = 0)
    {
        topotest::Mesh m;
        meshedit_test::Icosphere(m, 3, radius);
        for (unsigned long i = 0; i < m.poly->m_Vertices.GetCount(); ++i)
            m.poly->m_Vertices.GetAt(i)->x += x;
        auto* comp = new DPolyhedron(m.poly);
        m.poly = nullptr;
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupMesh, 0);
        m_Doc.SelectionInsert(comp);
        return comp;
    }
    // The report dialog shown after OK: its text.
    void ExpectReport(std::string& text)
    {
        Script().RunDialog(
            [&text](VtnDialogDriver& d) {
                text = d.Text(DlgProperties::IDC_TEXT);
                d.Click(IDCANCEL);
            },
            DlgProperties::IDD);
    }
    DCompTree m_Doc;
};

}  // namespace

// A sphere of radius 5 seen along Z as a 2D contour: one circle of radius
// 5 named "Contour View nnnn"; the sphere is hidden; one undo step takes
// the contour away and shows the sphere again.
TEST_F(DlgContourView, SphereAlongZGivesOneCircleOfItsRadius)
{
    DPolyhedron* ball = AddSphere(5.0);
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    ASSERT_TRUE(dlg);
    VtnDialogDriver d(*dlg);
    EXPECT_TRUE(d.Visible(D::IDC_EXACT_3D));
    d.Click(D::IDC_DIR_Z);
    d.Click(D::IDC_PLANAR);
    std::string report;
    ExpectReport(report);
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    d.Click(IDOK);
    EXPECT_NE(report.find("Element n\xC2\xB0" "0 -> 1 contour(s) extracted."), std::string::npos) << report;
    auto* circle = dynamic_cast<DMultiLine*>(dlg->Result());
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->m_Parent, m_Doc.m_GroupContour);
    EXPECT_TRUE(std::regex_match(circle->GetName().ToUtf8(), std::regex("Contour View \\d{4}")))
        << circle->GetName().ToUtf8();
    ASSERT_GT(circle->m_Entity->GetNumber(), 10u);
    for (unsigned long k = 0; k < circle->m_Entity->GetNumber(); ++k) {
        const GVertex* v = circle->m_Entity->GetVertex(k);
        EXPECT_NEAR(std::hypot(v->x, v->y), 5.0, 0.1);
    }
    EXPECT_FALSE(ball->IsVisible(nullptr));
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo + 1);
    CIniFile ini{VtnString(u"ContourView")};
    EXPECT_EQ(ini.Load(VtnString(u"Direction"), 9L, 5), 2L);
    m_Doc.Undo(false);
    EXPECT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 0u);
    EXPECT_TRUE(ball->IsVisible(nullptr));
}

// Two spheres with a draft angle of 5: the result is named after the angle
// with six decimals, the report numbers the meshes from 0; an unchecked
// filter leaves its stored value alone.
TEST_F(DlgContourView, DraftAngleNamesTheResultAndTheReportCountsFromZero)
{
    AddSphere(5.0);
    AddSphere(3.0, 20.0);
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    ASSERT_TRUE(dlg);
    VtnDialogDriver d(*dlg);
    d.Click(D::IDC_DIR_Z);
    d.SetText(D::IDC_DRAFT_ANGLE, "5");
    d.SetText(D::IDC_MAXI_CLOSED, "7");
    d.Click(D::IDC_DELETE_CLOSE);
    std::string report;
    ExpectReport(report);
    d.Click(IDOK);
    ASSERT_NE(dlg->Result(), nullptr);
    EXPECT_TRUE(std::regex_match(dlg->Result()->GetName().ToUtf8(),
                                 std::regex("Contour Draft 5\\.000000\xC2\xB0 \\d{4}")))
        << dlg->Result()->GetName().ToUtf8();
    EXPECT_NE(report.find("Element n\xC2\xB0" "0 ->"), std::string::npos) << report;
    EXPECT_NE(report.find("Element n\xC2\xB0" "1 ->"), std::string::npos) << report;
    CIniFile ini{VtnString(u"ContourView")};
    EXPECT_EQ(ini.Load(VtnString(u"MaxiClosed"), 99L, 5), 99L) << "not saved while unchecked";
}

// Only polylines selected: the mesh options hide and a stored exact type
// shows as the 3D type; one-point polylines are ignored.
TEST_F(DlgContourView, PolylinesOnlyHideTheMeshOptions)
{
    auto* line = new GMultiLine();
    line->InsertLast(GPointDouble(0, 0, 0), -1.0f);
    auto* comp = new DMultiLine(line);
    m_Doc.CompInsert(comp, 0, m_Doc.m_GroupContour, 0);
    m_Doc.SelectionInsert(comp);
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    ASSERT_TRUE(dlg);
    VtnDialogDriver d(*dlg);
    EXPECT_FALSE(d.Visible(D::IDC_EXACT_3D));
    EXPECT_FALSE(d.Visible(D::IDC_DRAFT_ANGLE));
    EXPECT_FALSE(d.Visible(D::IDC_DELETE_CLOSE));
    EXPECT_EQ(d.Check(D::IDC_3D_NO_SELF), 1);
    d.Click(IDOK);
    EXPECT_EQ(dlg->Result(), nullptr);
    EXPECT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 1u);
    EXPECT_TRUE(comp->IsVisible(nullptr));
}

}  // namespace sections_test
