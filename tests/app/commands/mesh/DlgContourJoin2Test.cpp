// The join two contours command on documents built in memory, picked
// through a view without a window: the portion rule, the scale of the
// number of points, a tube's two hole borders sewn into one mesh in one undo
// step, two polylines bridged, the portion step of a closed and an open
// contour, and a failed fusion that leaves the document and the dialog.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../../../core/mesh/TopologyTestMeshes.h"
#include "../../../core/meshedit/MeshEditTestMeshes.h"
#include "ScriptedPicking.h"
#include "app/commands/mesh/DlgContourJoin2.h"
#include "core/mesh/GPolyhedron.h"
#include "core/meshing/VtnJoinContour.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/Thermometer.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/FakeMainApp.h"
#include "tests/scene/document/DialogFixture.h"

namespace join_test {
namespace {

using D = ::DlgContourJoin2;

GMultiLine Loop(int n, bool closed)
{
    GMultiLine line;
    for (int i = 0; i < n; ++i)
        line.InsertLast(GPointDouble(std::cos(2 * M_PI * i / n), std::sin(2 * M_PI * i / n), 0.0), -1.0f);
    if (closed)
        line.Close();
    return line;
}

// An open tube along X, radius 2, from x = 0 to x = 10: two hole borders.
GPolyhedron* Tube()
{
    const int rings = 11, sectors = 16;
    std::vector<std::array<double, 3>> pts;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < sectors; ++s) {
            const double a = 2 * M_PI * s / sectors;
            pts.push_back({double(r), 2.0 * std::cos(a), 2.0 * std::sin(a)});
        }
    std::vector<topotest::Tri> tris;
    auto id = [&](int r, int s) { return r * sectors + (s % sectors); };
    for (int r = 0; r + 1 < rings; ++r)
        for (int s = 0; s < sectors; ++s) {
            tris.push_back({id(r, s), id(r, s + 1), id(r + 1, s + 1)});
            tris.push_back({id(r, s), id(r + 1, s + 1), id(r + 1, s)});
        }
    topotest::Mesh m;
    topotest::Build(m, pts, tris);
    GPolyhedron* poly = m.poly;
    m.poly = nullptr;
    return poly;
}

class DlgContourJoin2 : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
    }
    void TearDown() override
    {
        m_Dialog.reset();
        m_Picking.Detach();
        DialogFixture::TearDown();
    }
    DPolyhedron* AddTube()
    {
        auto* comp = new DPolyhedron(Tube());
        comp->SetName(u"Tube");
        comp->SetColors(0.9f, 0.2f, 0.1f);
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupMesh, 0);
        return comp;
    }
    DMultiLine* AddLine(GMultiLine line)
    {
        auto* comp = new DMultiLine(new GMultiLine(line));
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupContour, 0);
        return comp;
    }
    void Open()
    {
        m_Picking.Attach(m_Doc);
        m_Picking.Frame();
        m_Dialog = D::Start(m_Doc);
        ASSERT_NE(m_Dialog, nullptr);
    }
    DCompTree m_Doc;
    ScriptedPicking m_Picking;
    std::unique_ptr<D> m_Dialog;
};

}  // namespace

TEST_F(DlgContourJoin2, PortionOfATenVertexLoopAndTheIndexAtTheEnd)
{
    const GMultiLine loop = Loop(10, true);
    ASSERT_EQ(loop.GetNumber(), 11u);  // the first vertex repeated
    struct Case {
        unsigned long i1, i2, ib;
        std::vector<int> want;
    } cases[] = {{2, 7, 4, {2, 3, 4, 5, 6, 7}}, {7, 2, 8, {7, 8, 9, 0, 1, 2}}, {2, 7, 0, {7, 8, 9, 0, 1, 2}}};
    for (const Case& c : cases) {
        GMultiLine portion;
        ASSERT_TRUE(D::ExtractPortion(loop, c.i1, c.i2, c.ib, portion));
        ASSERT_EQ(portion.GetNumber(), c.want.size()) << c.ib;
        for (size_t k = 0; k < c.want.size(); ++k)
            EXPECT_LT(GPointDouble::DistSquare(*portion.GetElm(k), *loop.GetElm(unsigned(c.want[k]))), 1e-20);
    }
    // An open line: i1 to i2 whatever the point between.
    GMultiLine open = Loop(10, false), portion;
    ASSERT_TRUE(D::ExtractPortion(open, 7, 2, 8, portion));
    EXPECT_EQ(portion.GetNumber(), 6u);
    // Index n is one past the last vertex: refused, the portion kept.
    EXPECT_FALSE(D::ExtractPortion(open, 2, 10, 4, portion));
    EXPECT_FALSE(D::ExtractPortion(open, 2, 5, 10, portion));
    EXPECT_EQ(portion.GetNumber(), 6u);
}

TEST_F(DlgContourJoin2, NumberOfPointsBetweenContours)
{
    struct Case {
        int base, p, want;
    } cases[] = {{40, -1000, 20}, {40, 1000, 80}, {40, 0, 40}, {6, -1000, 4}, {600, 1000, 999}, {40, 500, 50}};
    for (const Case& c : cases)
        EXPECT_EQ(D::ScaledNumber(c.base, c.p), c.want) << c.base << " at " << c.p;
    EXPECT_EQ(D::TangencyMask(0, 0), 0ul);
    EXPECT_EQ(D::TangencyMask(1, 4), 1ul | 128ul);
    EXPECT_EQ(D::TangencyMask(3, 2), 16ul | 8ul);
}

// Two hole borders of a tube, "Sew all the parts": one "Mesh n" with the
// tube's aspect, the tube binned once, one undo step.
TEST_F(DlgContourJoin2, TwoHoleBordersOfATubeSewnIntoOneMesh)
{
    DPolyhedron* tube = AddTube();
    m_Picking.Click(0.3, 0.0, 2.0);
    m_Picking.Click(9.7, 0.0, 2.0);
    Open();
    ASSERT_TRUE(m_Dialog->Ready());
    ASSERT_NE(m_Dialog->Contour(0), nullptr);
    ASSERT_NE(m_Dialog->Contour(1), nullptr);
    EXPECT_TRUE(m_Dialog->Contour(0)->IsClosed());
    EXPECT_TRUE(m_Dialog->Contour(1)->IsClosed());
    ASSERT_NE(m_Dialog->Preview(), nullptr) << "the junction previewed";
    EXPECT_EQ(m_Dialog->Preview()->m_Parent, m_Doc.m_GroupTemp);
    VtnDialogDriver d(*m_Dialog);
    EXPECT_EQ(d.Text(D::IDC_TENSION_TEXT), "Adjust tension = 0.732");
    EXPECT_EQ(m_Dialog->GetItemToolTip(D::IDC_TANGENCY1 + 2), "Tangent inside to multiline best plane");
    EXPECT_TRUE(d.Enabled(D::IDC_PORTION1));
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    d.Click(D::IDC_SEW_ALL).Click(IDOK);
    EXPECT_FALSE(m_Dialog->IsWindow());
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo + 1);
    ASSERT_EQ(m_Doc.m_GroupTrash->m_Children.m_Count, 1u);
    EXPECT_EQ(m_Doc.m_GroupTrash->m_Children.GetAt(0), tube);
    ASSERT_GE(m_Doc.m_GroupMesh->m_Children.m_Count, 1u);
    auto* merged = dynamic_cast<DPolyhedron*>(m_Doc.m_GroupMesh->m_Children.GetAt(0));
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->GetName().ToUtf8().rfind("Mesh ", 0), 0u) << merged->GetName().ToUtf8();
    EXPECT_FLOAT_EQ(merged->m_Red, 0.9f);
    EXPECT_GT(merged->m_Entity->m_Triangles.GetCount(), tube->m_Entity->m_Triangles.GetCount());
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    EXPECT_EQ(CIniFile(VtnString(u"DlgContour2")).Load(VtnString(u"m_ChainOpt"), 0L, 5), 1L);
    EXPECT_EQ(D(m_Doc).m_ChainOpt, 1) << "read back at the next opening";
    m_Doc.Undo(false);
    EXPECT_TRUE(m_Doc.m_GroupMesh->m_Children.IsPresent(tube));
    EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 1u);
}

// Two polylines: no merge even with "Sew all the parts"; the junction goes
// in alone as "Bridge n".
TEST_F(DlgContourJoin2, TwoPolylinesGiveABridge)
{
    GMultiLine a, b;
    for (int i = 0; i <= 10; ++i) {
        a.InsertLast(GPointDouble(i, 0, 0), -1.0f);
        b.InsertLast(GPointDouble(i, 5, 1), -1.0f);
    }
    AddLine(a);
    AddLine(b);
    m_Picking.Click(5.0, 0.05, 0.0);
    m_Picking.Click(5.0, 5.05, 1.0);
    Open();
    ASSERT_NE(m_Dialog->Preview(), nullptr);
    VtnDialogDriver(*m_Dialog).Click(D::IDC_SEW_ALL).Click(IDOK);
    std::vector<std::string> names;
    for (unsigned long i = 0; i < m_Doc.m_GroupMesh->m_Children.m_Count; ++i)
        names.push_back(m_Doc.m_GroupMesh->m_Children.GetAt(i)->GetName().ToUtf8());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].rfind("Bridge ", 0), 0u) << names[0];
    EXPECT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 2u) << "the polylines stay";
    EXPECT_EQ(m_Doc.m_GroupTrash->m_Children.m_Count, 0u);
}

// A closed loop and an open line: the portion step starts on the loop at
// once; extremities at vertices 2 and 7 and a point on segment 4 keep
// vertices 2 to 7; Return validates.
TEST_F(DlgContourJoin2, OneClosedAndOneOpenContourStartThePortionStep)
{
    GMultiLine loop;
    for (int i = 0; i < 10; ++i)
        loop.InsertLast(GPointDouble(3 * std::cos(2 * M_PI * i / 10), 3 * std::sin(2 * M_PI * i / 10), 0), -1.0f);
    loop.Close();
    GMultiLine line;
    for (int i = 0; i <= 6; ++i)
        line.InsertLast(GPointDouble(-3 + i, 0, 4), -1.0f);
    AddLine(loop);
    AddLine(line);
    auto vertex = [](int i) { return GPointDouble(3 * std::cos(2 * M_PI * i / 10), 3 * std::sin(2 * M_PI * i / 10), 0); };
    const GPointDouble v0 = vertex(0);
    m_Picking.Click(v0.x, v0.y, 0.0);
    m_Picking.Click(-0.5, 0.02, 4.0);
    const GPointDouble v2 = vertex(2), v7 = vertex(7), v4 = vertex(4), v5 = vertex(5);
    m_Picking.Click(v2.x, v2.y, 0.0);
    m_Picking.Click(v7.x, v7.y, 0.0);
    m_Picking.Click((v4.x + v5.x) / 2, (v4.y + v5.y) / 2, 0.0);
    m_Picking.Key(13);
    Open();
    ASSERT_TRUE(m_Dialog->Ready());
    ASSERT_NE(m_Dialog->Contour(0), nullptr);
    EXPECT_EQ(m_Dialog->Contour(0)->GetNumber(), 6u);
    EXPECT_LT(GPointDouble::DistSquare(*m_Dialog->Contour(0)->GetElm(0), v2), 1e-12);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, m_Dialog->Preview() ? 3u : 2u)
        << "the two contour displays and the preview; the portion displays are gone";
    VtnDialogDriver(*m_Dialog).Click(IDCANCEL);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
}

// A fusion cancelled from the progress: the failure is shown, the dialog
// stays open and the document is unchanged.
TEST_F(DlgContourJoin2, AFailedOkLeavesTheDocumentAndTheDialog)
{
    DPolyhedron* tube = AddTube();
    m_Picking.Click(0.3, 0.0, 2.0);
    m_Picking.Click(9.7, 0.0, 2.0);
    Open();
    ASSERT_NE(m_Dialog->Preview(), nullptr);
    FakeAppScope app;
    app.m_App.m_ProgressCallback = [](Thermometer& t) { t.m_Cancel = 1; };
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    Script().AnswerMessageBox(IDOK, "Escape");
    VtnDialogDriver(*m_Dialog).Click(D::IDC_SEW_ALL).Click(IDOK);
    EXPECT_TRUE(m_Dialog->IsWindow());
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo);
    EXPECT_TRUE(m_Doc.m_GroupMesh->m_Children.IsPresent(tube));
    EXPECT_EQ(m_Doc.m_GroupTrash->m_Children.m_Count, 0u);
    EXPECT_NE(m_Dialog->Preview(), nullptr);
    app.m_App.m_ProgressCallback = nullptr;
    VtnDialogDriver(*m_Dialog).Click(IDCANCEL);
}

}  // namespace join_test
