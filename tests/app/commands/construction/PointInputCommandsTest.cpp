// The point input launchers of the Construction menu (32816, 32824, 32825,
// 32905) sent to a project's window in memory, with a scripted pick loop
// standing for the user's clicks.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/shell/WndChild.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiMemoryBackend.h"
#include "scene/annotation/DlgPoint.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/document/FakeMainApp.h"
#include "tests/scene/document/FakeView.h"
#include "tests/scene/document/ScriptedPickService.h"
#include "tests/scene/document/SettingsFixture.h"

namespace {

// The document comes from the window, while the view and the pick loop are fixture members that
// the document and the static pick service point to. TearDown unhooks both before the members are
// destroyed.
class PointInputCommands : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // Installed before the window is made and removed after it is gone, so the window spends
        // its whole life on the memory backend.
        VtnUi::Install(std::make_unique<VtnUiMemoryBackend>());
        m_Child = std::make_unique<WndChild>();
        doc = m_Child->GetTree();
        view.m_Tree = doc;
        view.m_ViewDir = GVector3(0, 0, 1);
        view.m_Radius = 100;
        doc->m_Scenes.RecordNewElm_I(&view);
        doc->m_CurScene = &view;
        loop.m_View = &view;
        DCompTree::s_PickService = &loop;
    }
    void TearDown() override
    {
        DCompTree::s_PickService = nullptr;
        doc->m_Scenes.Clear();
        doc->m_CurScene = nullptr;
        m_Child.reset();
        VtnUi::Install(nullptr);
        SettingsFixture::TearDown();
    }
    // Looks through the direct children of the contour, mesh and cloud groups in that order and
    // returns the first exact match, or null. The temporary group is left out.
    DComp* Named(const char16_t* name) const
    {
        for (DGroup* g : {doc->m_GroupContour, doc->m_GroupMesh, doc->m_GroupCloud})
            for (unsigned long i = 0; i < g->m_Children.m_Count; ++i)
                if (g->m_Children.GetAt(i)->GetName() == name)
                    return g->m_Children.GetAt(i);
        return nullptr;
    }

    FakeAppScope app;
    std::unique_ptr<WndChild> m_Child;
    DCompTree* doc = nullptr;
    FakeView view;
    ScriptedLoop loop;
};

TEST_F(PointInputCommands, EachStartsItsModeWithTheSelectionClearedAndTheDialogEndsItsLife)
{
    // All cases run in one document, so their results add up: two points from the first and a
    // polyline from the second give the 3 contour children counted at the end.
    const struct {
        int command;
        std::vector<ScriptedLoop::Step> clicks;
        const char16_t* made;  // the component the mode leaves, or null
        bool measuring;
    } cases[] = {
        {32816, {{0, {1, 1, 5}}, {0, {2, 1, 5}}, {1, {}}}, u"Point 2", false},
        {32824, {{0, {0, 0, 5}}, {0, {3, 0, 5}}, {0, {3, 2, 5}}, {2, {}}, {1, {}}}, u"Polyline 1", false},
        {32825, {{0, {10, 0, 5}}, {0, {11, 0, 5}}, {0, {10, 1, 5}}, {2, {}}}, u"Triangle", false},
        {32905, {{0, {0, 0, 5}}, {0, {3, 4, 5}}, {1, {}}}, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Something selected before: the launcher clears it first.
        DPoint* before = new DPoint(GPointDouble(9, 9, 9));
        // The temporary group is seen neither by Named nor by the final count, so this point
        // cannot disturb them.
        doc->CompInsert(before, 0, doc->m_GroupTemp, 0);
        doc->SelectionInsert(before);
        for (const auto& s : c.clicks)
            loop.m_Steps.push_back(s);
        bool clearedFirst = false, measuring = false, running = false;
        loop.m_OnCall = [&] {
            // While the steps left still equal the whole script, no click has been taken, so the
            // selection is sampled before the first one. A selection cleared later would not pass.
            if (loop.m_Steps.size() == c.clicks.size())
                clearedFirst = doc->m_Sel.m_Count == 0;
            if (doc->m_RunningCmds.m_Count == 1) {
                running = true;
                if (auto* input = dynamic_cast<DlgPoint*>(doc->m_RunningCmds.GetAt(0)))
                    measuring = input->m_DistanceLines == 1;
            }
        };
        EXPECT_EQ(m_Child->OnCommand(unsigned(c.command)), 1);
        // The callback holds references to flags local to this round, so it is dropped before they
        // go out of scope.
        loop.m_OnCall = nullptr;
        EXPECT_TRUE(running) << "no point input ran";
        EXPECT_TRUE(clearedFirst);
        EXPECT_EQ(measuring, c.measuring);
        EXPECT_EQ(doc->m_RunningCmds.m_Count, 0u) << "the dialog outlived its mode";
        if (c.made) {
            EXPECT_NE(Named(c.made), nullptr);
        }
        // A leftover step would upset the next case's comparison of steps left with its script.
        loop.m_Steps.clear();
    }
    auto* line = dynamic_cast<DMultiLine*>(Named(u"Polyline 1"));
    ASSERT_NE(line, nullptr);
    // Three clicks give three vertices; the two closing steps of the script add none.
    EXPECT_EQ(line->m_Entity->GetNumber(), 3u);
    auto* mesh = dynamic_cast<DPolyhedron*>(Named(u"Triangle"));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->m_Entity->m_Triangles.GetCount(), 1u);
    // Measuring leaves nothing behind.
    EXPECT_EQ(doc->m_GroupContour->m_Children.m_Count, 3u);  // two points and the polyline
}

TEST_F(PointInputCommands, AlwaysOfferedWithAProjectOpen)
{
    // Nothing is selected here, so the commands must be enabled without a selection.
    for (int id : {32816, 32824, 32825, 32905}) {
        VtnCmdUI ui(id, true);
        ASSERT_TRUE(m_Child->OnUpdate(ui)) << id;
        EXPECT_TRUE(ui.IsEnabled()) << id;
        EXPECT_FALSE(ui.IsRemoved()) << id;
    }
}

}  // namespace
