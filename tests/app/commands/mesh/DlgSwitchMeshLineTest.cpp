// The mesh-or-polyline chooser commands (32948, 32949) sent to a project's
// window in memory: the decision table with and without the chooser.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/commands/mesh/DlgOffsetPoly.h"
#include "app/commands/mesh/DlgSwitchMeshLine.h"
#include "app/commands/sections/DlgContourOffset.h"
#include "app/commands/sections/DlgContourSmooth.h"
#include "app/shell/WndChild.h"
#include "core/meshedit/MeshEditTestMeshes.h"
#include "core/polyline/GMultiLine.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/document/DialogFixture.h"

namespace mesh_test {
namespace {

class DlgSwitchMeshLine : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        m_Child = std::make_unique<WndChild>();
        m_Doc = m_Child->GetTree();
    }
    void TearDown() override
    {
        while (m_Doc->m_RunningCmds.m_Count > 0)
            m_Doc->m_RunningCmds.GetAt(0)->StopCommand();
        m_Child.reset();
        DialogFixture::TearDown();
    }
    // The command clears the selection after it: each step selects again.
    void Mesh()
    {
        topotest::Mesh m;
        meshedit_test::Icosphere(m, 1, 1.0);
        auto* comp = new DPolyhedron(m.poly);
        m.poly = nullptr;
        m_Doc->CompInsert(comp, 0, m_Doc->m_GroupMesh, 0);
        m_Doc->SelectionInsert(comp);
        m_Made.push_back(comp);
    }
    void Polyline(int points)
    {
        auto* line = new GMultiLine();
        for (int i = 0; i < points; ++i)
            line->InsertLast(GPointDouble(i, i * i, 0), -1.0f);  // not in a line: it has a plane
        auto* comp = new DMultiLine(line);
        m_Doc->CompInsert(comp, 0, m_Doc->m_GroupContour, 0);
        m_Doc->SelectionInsert(comp);
        m_Made.push_back(comp);
    }
    // The command given with the components made selected again, the
    // running commands stopped first.
    void Give(unsigned id)
    {
        while (m_Doc->m_RunningCmds.m_Count > 0)
            m_Doc->m_RunningCmds.GetAt(0)->StopCommand();
        m_Doc->SelectionClear();
        for (DComp* c : m_Made)
            m_Doc->SelectionInsert(c);
        m_Child->OnCommand(id);
    }
    template <class T>
    bool Running()
    {
        for (unsigned long i = 0; i < m_Doc->m_RunningCmds.m_Count; ++i)
            if (dynamic_cast<T*>(m_Doc->m_RunningCmds.GetAt(i)))
                return true;
        return false;
    }
    bool Enabled(int id)
    {
        VtnCmdUI ui(id, true);
        EXPECT_TRUE(m_Child->OnUpdate(ui));
        return ui.IsEnabled();
    }
    void Answer(int button)
    {
        Script().RunDialog([button](VtnDialogDriver& d) { d.Click(button); }, ::DlgSwitchMeshLine::IDD);
    }
    std::unique_ptr<WndChild> m_Child;
    DCompTree* m_Doc = nullptr;
    std::vector<DComp*> m_Made;
};

}  // namespace

TEST_F(DlgSwitchMeshLine, OneKindOpensItsVariantAtOnce)
{
    Mesh();
    EXPECT_EQ(m_Child->OnCommand(32949u), 1);
    EXPECT_TRUE(Running<DlgOffsetPoly>());
    EXPECT_FALSE(Running<DlgContourOffset>());
    m_Doc->SelectionClear();
    Polyline(3);
    EXPECT_EQ(m_Child->OnCommand(32949u), 1);
    EXPECT_TRUE(Running<DlgContourOffset>());
}

// Both kinds: the chooser's buttons pick one variant, Cancel none.
TEST_F(DlgSwitchMeshLine, TheChooserPicksOneVariantOrNone)
{
    Mesh();
    Polyline(3);
    Answer(::DlgSwitchMeshLine::IDC_POLYLINES);
    Give(32949);
    EXPECT_TRUE(Running<DlgContourOffset>());
    EXPECT_FALSE(Running<DlgOffsetPoly>());
    Answer(::DlgSwitchMeshLine::IDC_MESHES);
    Give(32949);
    EXPECT_TRUE(Running<DlgOffsetPoly>());
    EXPECT_FALSE(Running<DlgContourOffset>());
    Answer(IDCANCEL);
    Give(32949);
    EXPECT_EQ(m_Doc->m_RunningCmds.m_Count, 0u);
    Answer(::DlgSwitchMeshLine::IDC_POLYLINES);
    Give(32948);
    EXPECT_TRUE(Running<DlgContourSmooth>());
}

// One mesh and a one-point polyline: smoothing does not ask (the polyline
// cannot be smoothed), the offset asks; one-point polylines alone cannot be
// smoothed but can be offset.
TEST_F(DlgSwitchMeshLine, AOnePointPolylineCountsForTheOffsetOnly)
{
    Mesh();
    Polyline(1);
    EXPECT_TRUE(Enabled(32948));
    Give(32948);
    EXPECT_EQ(Script().Unconsumed(), 0u);
    EXPECT_FALSE(Running<DlgContourSmooth>());
    Answer(IDCANCEL);
    Give(32949);
    EXPECT_EQ(Script().Unconsumed(), 0u) << "the offset asked";
    m_Made.erase(m_Made.begin());  // the polyline alone
    m_Doc->SelectionClear();
    m_Doc->SelectionInsert(m_Made[0]);
    EXPECT_FALSE(Enabled(32948));
    EXPECT_TRUE(Enabled(32949));
    Script().AnswerMessageBox(IDOK, "");  // a single point has no offset
    Give(32949);
    EXPECT_TRUE(Running<DlgContourOffset>());
}

}  // namespace mesh_test
