// Sections along a curve on documents built in memory: the distance list,
// the components per position and their names, the marks, the preview
// clearing and OK's single undo step.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/commands/sections/DlgSectionsOnCurve.h"
#include "core/mesh/SearchTestMeshes.h"
#include "core/polyline/GMultiLine.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/document/DialogFixture.h"

namespace sections_test {
namespace {

using D = ::DlgSectionsOnCurve;

class DlgSectionsOnCurve : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
    }
    // Two balls at x = 5 (side by side) and one at x = 15, and a straight
    // path along X from 0 to 20: the planes at 0, 10 and 20 meet nothing.
    void Scene()
    {
        std::vector<std::array<double, 3>> pts;
        std::vector<topotest::Tri> tris;
        searchtest::AddSphere(pts, tris, 12, 16, 2.0, 5, 3, 0);
        searchtest::AddSphere(pts, tris, 12, 16, 2.0, 5, -3, 0);
        searchtest::AddSphere(pts, tris, 12, 16, 2.0, 15, 0, 0);
        topotest::Mesh m;
        topotest::Build(m, pts, tris);
        auto* mesh = new DPolyhedron(m.poly);
        m.poly = nullptr;
        m_Doc.CompInsert(mesh, 0, m_Doc.m_GroupMesh, 0);
        m_Doc.SelectionInsert(mesh);
        auto* line = new GMultiLine();
        for (int i = 0; i <= 20; ++i)
            line->InsertLast(GPointDouble(i, 0, 0), -1.0f);
        m_Path = new DMultiLine(line);
        m_Doc.CompInsert(m_Path, 0, m_Doc.m_GroupContour, 0);
        m_Doc.SelectionInsert(m_Path);
    }
    DCompTree m_Doc;
    DMultiLine* m_Path = nullptr;
};

}  // namespace

TEST(DlgSectionsOnCurveList, ReadsNumbersInTheOrderTyped)
{
    struct Case {
        const char* text;
        bool ok;
        std::vector<double> numbers;
    } cases[] = {
        {"10, 20 ; 35", true, {10, 20, 35}},
        {"1e1", true, {10}},
        {"35 10 10", true, {35, 10, 10}},
        {"+5 -.5 abc", true, {5, -0.5}},
        {"E5 x", true, {5}},
        {"- .", true, {0, 0}},
        {"", true, {}},
        {"10 1e999", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<double> out;
        EXPECT_EQ(D::ReadDistances(c.text, out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(out, c.numbers) << c.text;
        }
    }
}

// A step of 5 from the origin: positions 1 and 3 meet the balls, 0 and 2
// do not; two components named after 5 and 15, each with its point mark.
// OK: the one-polyline set becomes a polyline, the two-polyline set stays a
// set, marks follow, all one undo step.
TEST_F(DlgSectionsOnCurve, RegularStepNamesComponentsAfterTheirDistancesAndOkIsOneStep)
{
    Scene();
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    ASSERT_TRUE(dlg);
    VtnDialogDriver d(*dlg);
    EXPECT_EQ(m_Path->m_ArrowCount, 3);
    EXPECT_FALSE(d.Visible(D::IDC_LIST_DIST));
    EXPECT_FALSE(d.Visible(D::IDC_START_VALUE));
    d.SetText(D::IDC_STEP, "5");
    d.Click(D::IDC_MARK_POINTS);
    d.Click(D::IDC_PREVIEW);
    ASSERT_TRUE(dlg->Previewed());
    ASSERT_EQ(dlg->Sections().size(), 2u);
    EXPECT_EQ(dlg->Sections()[0]->GetName().ToUtf8(), "Section with distance 5.00");
    EXPECT_EQ(dlg->Sections()[1]->GetName().ToUtf8(), "Section with distance 15.00");
    EXPECT_EQ(dlg->Sections()[0]->m_Lines->m_Count, 2u);
    EXPECT_EQ(dlg->Sections()[1]->m_Lines->m_Count, 1u);
    ASSERT_EQ(dlg->Marks().size(), 2u);
    EXPECT_EQ(dlg->Marks()[1]->GetName().ToUtf8(), "Point with distance 15.00");
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 4u);
    // A second PreView computes nothing new.
    DSetMultiLine* first = dlg->Sections()[0];
    d.Click(D::IDC_PREVIEW);
    EXPECT_EQ(dlg->Sections()[0], first);
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    const unsigned long contours = m_Doc.m_GroupContour->m_Children.m_Count;
    d.Click(IDOK);
    EXPECT_FALSE(dlg->IsWindow());
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo + 1);
    DGroup* g = m_Doc.m_GroupContour;
    ASSERT_EQ(g->m_Children.m_Count, contours + 4) << "two sections and their two marks";
    DSetMultiLine* set = nullptr;
    DMultiLine* line = nullptr;
    DPoint* mark = nullptr;
    for (unsigned long i = contours; i < g->m_Children.m_Count; ++i) {
        DComp* c = g->m_Children.GetAt(i);
        if (auto* s = dynamic_cast<DSetMultiLine*>(c))
            set = s;
        else if (auto* l = dynamic_cast<DMultiLine*>(c))
            line = l;
        else if (auto* p = dynamic_cast<DPoint*>(c))
            mark = p;
    }
    ASSERT_NE(set, nullptr);
    ASSERT_NE(line, nullptr);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(set->GetName().ToUtf8(), "Section with distance 5.00");
    EXPECT_EQ(line->GetName().ToUtf8(), "Section with distance 15.00");
    EXPECT_EQ(mark->m_Red, line->m_Red) << "the last mark takes its section's colour";
    EXPECT_EQ(mark->m_Green, line->m_Green);
    CIniFile ini{VtnString(u"SectionsAlongPolyline")};
    EXPECT_EQ(ini.Load(VtnString(u"Pas"), 0.0, 5), 5.0);
    EXPECT_EQ(ini.Load(VtnString(u"m_Representation"), 9L, 5), 0L);
    m_Doc.Undo(false);
    EXPECT_EQ(g->m_Children.m_Count, contours);
}

// The list mode cuts at the typed distances; changing a value after a
// preview clears it; a non-finite distance is refused.
TEST_F(DlgSectionsOnCurve, ListModeCutsAtTheTypedDistancesAndAChangeClearsThePreview)
{
    Scene();
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    ASSERT_TRUE(dlg);
    VtnDialogDriver d(*dlg);
    d.Click(D::IDC_LIST);
    EXPECT_TRUE(d.Visible(D::IDC_LIST_DIST));
    EXPECT_FALSE(d.Visible(D::IDC_STEP));
    d.SetText(D::IDC_LIST_DIST, "15; 1e1, 5");
    d.Click(D::IDC_PREVIEW);
    ASSERT_EQ(dlg->Sections().size(), 2u);
    EXPECT_EQ(dlg->Sections()[0]->GetName().ToUtf8(), "Section with distance 5.00");
    EXPECT_EQ(dlg->Sections()[1]->GetName().ToUtf8(), "Section with distance 15.00");
    EXPECT_TRUE(dlg->Marks().empty()) << "marks are off by default";
    d.SetText(D::IDC_LIST_DIST, "5");
    EXPECT_FALSE(dlg->Previewed());
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    d.SetText(D::IDC_LIST_DIST, "5 1e400");
    Script().AnswerMessageBox(IDOK, "out of range");
    d.Click(D::IDC_PREVIEW);
    EXPECT_FALSE(dlg->Previewed());
    d.Click(IDCANCEL);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
}

TEST_F(DlgSectionsOnCurve, NeedsExactlyOnePathAndAMesh)
{
    Scene();
    m_Doc.SelectionRemove(m_Path);
    EXPECT_FALSE(D::Start(m_Doc));
}

}  // namespace sections_test
