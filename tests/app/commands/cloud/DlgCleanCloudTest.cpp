// Clean / separate clouds on documents built in memory: the split by a
// polygon for the three actions with clouds inside, outside and across the
// prism, the names, the recycle bin and the one undo step; the end at
// validation for a single cloud on one side; chained polygons; and the
// interaction driven through the pick loop (markers, Space swapping the
// highlight, removal of points, the depth drag, the abandon path).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/commands/cloud/DlgCleanCloud.h"
#include "core/cloud/GCloud.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DCloud.h"
#include "scene/components/DPoint.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/app/commands/mesh/ScriptedPicking.h"
#include "tests/scene/document/DialogFixture.h"

namespace {

// Runs the clean and separate dialog over small clouds whose points can be counted by hand. Some
// tests call Validate with a ready polygon and then Apply; others queue clicks, keys and checks
// and let Run play them through the pick loop. Validate splits the points of the sources into
// inside and outside previews in the temporary group. Apply turns these into results and bins the
// replaced sources, while an end without Apply hands the points back. Clouds maps names to point
// counts, so one comparison covers which clouds exist and how they were cut.
struct CleanDocument {
    DCompTree m_Doc;
};

// Bases are built from left to right and destroyed in reverse, so the document comes after the
// dialog fixture and goes before it. Having it in a struct also lets a test make a fresh one for
// each case.
class CleanCloudTest : public DialogFixture, protected CleanDocument, public ScriptedPicking {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
    }
    void TearDown() override
    {
        Detach();
        DialogFixture::TearDown();
    }
    // n points along x from x0, at height y and depth z.
    DCloud* AddCloud(const char16_t* name, int n, double x0, double y, double z = 0.0, DGroup* group = nullptr)
    {
        auto* cloud = new GCloud();
        for (int i = 0; i < n; ++i)
            cloud->AddPointInMemory(GPointDouble(x0 + i, y, z));
        auto* comp = new DCloud(cloud);
        comp->SetName(name);
        // Green gives red 0 and green 1, which the colour checks after a split rely on.
        comp->SetColors(0x00FF00ul);
        m_Doc.CompInsert(comp, 0, group ? group : m_Doc.m_GroupCloud, 0);
        m_Doc.SelectionInsert(comp);
        return comp;
    }
    // The square [x0, x1] x [y0, y1] at z 0.
    static GMultiLine Square(double x0, double y0, double x1, double y1)
    {
        GMultiLine s;
        s.InsertLast(GPointDouble(x0, y0, 0), -1.0f);
        s.InsertLast(GPointDouble(x1, y0, 0), -1.0f);
        s.InsertLast(GPointDouble(x1, y1, 0), -1.0f);
        s.InsertLast(GPointDouble(x0, y1, 0), -1.0f);
        return s;
    }
    // Name -> point count of the clouds directly in group.
    std::map<std::string, unsigned long> Clouds(DGroup* group)
    {
        // Clouds of the same name fall into one entry, and the keys come out sorted, whatever the
        // order in the group. A cloud without an entity counts as 0, as a source does while
        // previews show its points.
        std::map<std::string, unsigned long> out;
        for (unsigned long i = 0; i < group->m_Children.m_Count; ++i)
            if (auto* c = dynamic_cast<DCloud*>(group->m_Children.GetAt(i)))
                out[c->GetName().ToUtf8()] = c->m_Entity ? c->m_Entity->GetNumber() : 0;
        return out;
    }
    DCloud* Named(DGroup* group, const std::string& name)
    {
        for (unsigned long i = 0; i < group->m_Children.m_Count; ++i)
            if (group->m_Children.GetAt(i)->GetName().ToUtf8() == name)
                return dynamic_cast<DCloud*>(group->m_Children.GetAt(i));
        return nullptr;
    }
    // Clicks at the corners of [x0, x1] x [y0, y1], seen from above.
    void ClickSquare(double x0, double y0, double x1, double y1)
    {
        Click(x0, y0);
        Click(x1, y0);
        Click(x1, y1);
        Click(x0, y1);
    }
    // The action as the user sets it, by its radio button.
    static void Choose(DlgCleanCloud& dlg, int action)
    {
        // The radio buttons have consecutive ids in the order of the actions, so the id is the
        // first one plus the action. Before the window exists there is no button to click, and the
        // member is set directly.
        if (dlg.IsWindow())
            VtnDialogDriver(dlg).Click(DlgCleanCloud::IDC_DELETE_INSIDE + action);
        else
            dlg.m_TypeAction = action;
    }
    const GVector3 m_Down{0, 0, -1};
};

}  // namespace

// A: 10 points, 4 inside the square; B: wholly outside; C: wholly inside.
TEST_F(CleanCloudTest, EachActionSplitsReplacesOrKeepsTheCloudsInOneUndoStep)
{
    struct Case {
        int action;
        std::map<std::string, unsigned long> kept;
        std::vector<std::string> binned;
    };
    // DeleteInside leaves 10 - 4 = 6 points of A, drops C and does not touch B. KeepBoth cuts only
    // A, so only A is replaced and binned; its outside part of 6 is the larger and keeps the name,
    // and the 4 inside become "SubCloud A".
    const Case cases[] = {
        {DlgCleanCloud::DeleteInside, {{"A", 6}, {"B", 3}}, {"Original A", "Original C"}},
        {DlgCleanCloud::DeleteOutside, {{"A", 4}, {"C", 2}}, {"Original A", "Original B"}},
        {DlgCleanCloud::KeepBoth, {{"A", 6}, {"SubCloud A", 4}, {"B", 3}, {"C", 2}}, {"Original A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        CleanDocument fresh;
        DCompTree& d = fresh.m_Doc;
        // AddCloud inserts into the document of the fixture, so the fresh one needs its own
        // helper.
        auto add = [&](const char16_t* name, int n, double x0, double y) {
            auto* cloud = new GCloud();
            for (int i = 0; i < n; ++i)
                cloud->AddPointInMemory(GPointDouble(x0 + i, y, 0));
            auto* comp = new DCloud(cloud);
            comp->SetName(name);
            comp->SetColors(0x00FF00ul);
            d.CompInsert(comp, 0, d.m_GroupCloud, 0);
            d.SelectionInsert(comp);
            return comp;
        };
        DCloud* a = add(u"A", 10, 0, 0);
        add(u"B", 3, 0, 10);
        add(u"C", 2, 1, 0.5);
        const unsigned long undo = d.m_UndoStack.m_Count;
        {
            DlgCleanCloud dlg(d);
            ASSERT_TRUE(dlg.Create());
            Choose(dlg, c.action);
            // The square takes A's points at x 0 to 3 and both points of C; B at y 10 lies
            // outside.
            ASSERT_TRUE(dlg.Validate(Square(-0.5, -1, 3.5, 1), m_Down));
            EXPECT_EQ(a->m_Entity, nullptr);  // shown through its previews
            // Apply returns false when the dialog is at its end and true when it goes on with
            // another polygon.
            EXPECT_FALSE(dlg.Apply());
            EXPECT_TRUE(dlg.Ended());
        }
        EXPECT_EQ(Clouds(d.m_GroupCloud), c.kept);
        std::vector<std::string> binned;
        for (const auto& [name, n] : Clouds(d.m_GroupTrash))
            binned.push_back(name);
        EXPECT_EQ(binned, c.binned);
        EXPECT_EQ(d.m_GroupTemp->m_Children.m_Count, 0u);
        EXPECT_EQ(d.m_UndoStack.m_Count, undo + 1);
        d.Undo(false);
        EXPECT_EQ(Clouds(d.m_GroupCloud), (std::map<std::string, unsigned long>{{"A", 10}, {"B", 3}, {"C", 2}}));
        EXPECT_EQ(d.m_GroupTrash->m_Children.m_Count, 0u);
    }
}

TEST_F(CleanCloudTest, KeepBothGivesTheNameAndColourToTheLargerPartAndTheInsideOnATie)
{
    DCloud* a = AddCloud(u"A", 8, 0, 0);
    AddCloud(u"B", 2, 0, 20);
    // A: 0-3 inside, 4-7 outside.
    {
        DlgCleanCloud dlg(m_Doc);
        ASSERT_TRUE(dlg.Create());
        Choose(dlg, DlgCleanCloud::KeepBoth);
        ASSERT_TRUE(dlg.Validate(Square(-0.5, -1, 3.5, 1), m_Down));
        // Copied now because Apply ends the preview.
        const float highlight[3] = {dlg.InsidePreviews()[0]->m_Red, dlg.InsidePreviews()[0]->m_Green,
                                    dlg.InsidePreviews()[0]->m_Blue};
        EXPECT_FLOAT_EQ(dlg.InsidePreviews()[0]->m_PointSize, dlg.HighlightSize());
        dlg.Apply();
        DCloud* own = Named(m_Doc.m_GroupCloud, "A");
        DCloud* sub = Named(m_Doc.m_GroupCloud, "SubCloud A");
        ASSERT_TRUE(own && sub);
        EXPECT_NE(own, a);
        // 4 and 4: the inside part keeps the cloud's name and colour, the
        // other takes the highlight's colour.
        EXPECT_EQ(own->m_Entity->GetNumber(), 4u);
        EXPECT_FLOAT_EQ(own->m_Green, 1.0f);
        EXPECT_FLOAT_EQ(own->m_Red, 0.0f);
        EXPECT_FLOAT_EQ(sub->m_Red, highlight[0]);
        EXPECT_FLOAT_EQ(sub->m_Green, highlight[1]);
        EXPECT_FLOAT_EQ(sub->m_Blue, highlight[2]);
    }
}

TEST_F(CleanCloudTest, ASingleCloudWhollyOnOneSideEndsAtValidationWithTheBeepOfTheCase)
{
    struct Case {
        GMultiLine polygon;
        unsigned beep;
    };
    // The points lie at x 0 to 4 on y 0: the first square misses them all and the second encloses
    // them all, and each case has its own beep.
    const Case cases[] = {{Square(20, 20, 30, 30), 0xFFFFFFFFu}, {Square(-5, -5, 20, 5), MB_ICONASTERISK}};
    for (const Case& c : cases) {
        CleanDocument fresh;
        DCompTree& d = fresh.m_Doc;
        auto* cloud = new GCloud();
        for (int i = 0; i < 5; ++i)
            cloud->AddPointInMemory(GPointDouble(i, 0, 0));
        auto* comp = new DCloud(cloud);
        d.CompInsert(comp, 0, d.m_GroupCloud, 0);
        d.SelectionInsert(comp);
        const float size = comp->m_PointSize;
        const size_t beeps = m_Backend->Beeps().size();
        const unsigned long undo = d.m_UndoStack.m_Count;
        // The dialog is still alive during the checks, so they show that the cloud has its points
        // and look back after Validate, without help from the destructor.
        DlgCleanCloud dlg(d);
        ASSERT_TRUE(dlg.Create());
        EXPECT_FALSE(dlg.Validate(c.polygon, m_Down));
        EXPECT_TRUE(dlg.Ended());
        ASSERT_EQ(m_Backend->Beeps().size(), beeps + 1);
        EXPECT_EQ(m_Backend->Beeps().back(), c.beep);
        EXPECT_EQ(comp->m_Entity, cloud);
        EXPECT_EQ(comp->m_PointSize, size);
        EXPECT_TRUE(comp->IsVisible(nullptr));
        EXPECT_EQ(d.m_UndoStack.m_Count, undo);
        EXPECT_EQ(d.m_GroupTemp->m_Children.m_Count, 0u);
    }
}

// The results of an apply get no entity or look saved for the clouds they
// replace (two results for two sources once made the end give the first
// result the source's entity).
TEST_F(CleanCloudTest, ResultsKeepTheirOwnPointsWhenTheyAreAsManyAsTheSources)
{
    // A is cut to its 4 points inside and C lies wholly inside, so two sources give two results.
    // The bin check shows that the original A still has its 10 points.
    AddCloud(u"A", 10, 0, 0);
    AddCloud(u"C", 2, 1, 0.5);
    {
        DlgCleanCloud dlg(m_Doc);
        ASSERT_TRUE(dlg.Create());
        Choose(dlg, DlgCleanCloud::DeleteOutside);
        ASSERT_TRUE(dlg.Validate(Square(-0.5, -1, 3.5, 1), m_Down));
        dlg.Apply();
    }
    EXPECT_EQ(Clouds(m_Doc.m_GroupCloud), (std::map<std::string, unsigned long>{{"A", 4}, {"C", 2}}));
    EXPECT_EQ(Named(m_Doc.m_GroupTrash, "Original A")->m_Entity->GetNumber(), 10u);
}

TEST_F(CleanCloudTest, ChainedPolygonsDeleteIntermediateResultsAndBinOnlyTheSources)
{
    AddCloud(u"A", 10, 0, 0);
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    {
        DlgCleanCloud dlg(m_Doc);
        ASSERT_TRUE(dlg.Create());
        Choose(dlg, DlgCleanCloud::KeepBoth);
        ASSERT_TRUE(dlg.Validate(Square(-0.5, -1, 3.5, 1), m_Down));
        // Asks for another polygon, so the Apply that follows returns true and its results stay in
        // the temporary group as the clouds to be cut next.
        dlg.OnOkContinue();
        EXPECT_TRUE(dlg.Apply());
        ASSERT_EQ(dlg.WorkClouds().size(), 2u);
        EXPECT_EQ(dlg.WorkClouds()[0]->m_Parent, m_Doc.m_GroupTemp);
        // The second polygon cuts both results: 0-3 into 0-1 | 2-3 and
        // 4-9 into 4-5 | 6-9.
        Choose(dlg, DlgCleanCloud::DeleteInside);
        ASSERT_TRUE(dlg.Validate(Square(1.5, -1, 5.5, 1), m_Down));
        EXPECT_FALSE(dlg.Apply());
    }
    // After the first polygon A holds 4 to 9, the larger part, and "SubCloud A" holds 0 to 3.
    // Taking out 2 to 5 leaves 0 and 1 in "SubCloud A" and 6 to 9 in A.
    EXPECT_EQ(Clouds(m_Doc.m_GroupCloud), (std::map<std::string, unsigned long>{{"SubCloud A", 2}, {"A", 4}}));
    EXPECT_EQ(m_Doc.m_GroupTrash->m_Children.m_Count, 1u);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo + 1);
}

TEST_F(CleanCloudTest, ResultsGoToTheCommonGroupElseTheActiveGroupElseTheCloudGroup)
{
    for (int kase = 0; kase < 3; ++kase) {
        SCOPED_TRACE(kase);
        CleanDocument fresh;
        DCompTree& d = fresh.m_Doc;
        DGroup* a = d.AddGroup(VtnString(u"G1"));
        // Case 0 puts both clouds in one group, case 1 in two groups with an active one, case 2 in
        // two groups without.
        DGroup* b = kase == 0 ? a : d.AddGroup(VtnString(u"G2"));
        DGroup* active = kase == 1 ? d.AddGroup(VtnString(u"Active")) : nullptr;
        d.m_ActiveGroup = active;
        for (auto [group, y] : {std::pair{a, 0.0}, std::pair{b, 5.0}}) {
            auto* cloud = new GCloud();
            for (int i = 0; i < 6; ++i)
                cloud->AddPointInMemory(GPointDouble(i, y, 0));
            auto* comp = new DCloud(cloud);
            d.CompInsert(comp, 0, group, 0);
            d.SelectionInsert(comp);
        }
        {
            DlgCleanCloud dlg(d);
            ASSERT_TRUE(dlg.Create());
            Choose(dlg, DlgCleanCloud::DeleteInside);
            ASSERT_TRUE(dlg.Validate(Square(-0.5, -1, 2.5, 6), m_Down));
            dlg.Apply();
        }
        DGroup* expected = kase == 0 ? a : kase == 1 ? active : d.m_GroupCloud;
        // Both clouds lose x 0 to 2 and keep 3 points, so there are two results. They are counted
        // by name, so this also needs their default names to differ.
        EXPECT_EQ(Clouds(expected).size(), 2u);
        EXPECT_EQ(d.m_GroupTrash->m_Children.m_Count, 2u);
    }
}

TEST_F(CleanCloudTest, ActionIsSavedOnOkAndClampedWhenLoaded)
{
    {
        CIniFile ini{VtnString(u"DlgCleanCloud")};
        ini.Save(VtnString(u"m_TypeAction"), 7, CIniFile::SaveProfile);
    }
    // The constructor already loads the action, before any window exists; 7 is out of range and
    // becomes DeleteInside.
    DlgCleanCloud first(m_Doc);
    EXPECT_EQ(first.m_TypeAction, DlgCleanCloud::DeleteInside);
    ASSERT_TRUE(first.Create());
    VtnDialogDriver(first).Click(DlgCleanCloud::IDC_KEEP_BOTH).Click(IDOK);
    DlgCleanCloud second(m_Doc);
    EXPECT_EQ(second.m_TypeAction, DlgCleanCloud::KeepBoth);
}

// --- Through the pick loop ---

TEST_F(CleanCloudTest, PolygonDrawnInTheViewIsPreviewedSwappedAndApplied)
{
    DCloud* a = AddCloud(u"A", 10, 0, 0);
    AddCloud(u"B", 10, 0, 4);
    Attach(m_Doc);
    Frame();
    const size_t beeps = m_Backend->Beeps().size();
    DlgCleanCloud dlg(m_Doc);
    Choose(dlg, DlgCleanCloud::KeepBoth);
    // Key, Click and Meanwhile queue steps that Run plays in order at the end of the test; until
    // then none of them has run. The checks in Meanwhile see the state that the steps before them
    // have left.
    Key(46);  // at the first point only a beep
    Click(-0.5, -1);
    Key(8);  // at the second point: the first point goes, picking restarts
    Meanwhile([&] {
        EXPECT_EQ(dlg.Marker(0), nullptr);
        EXPECT_TRUE(m_View.m_RotationEnabled);
    });
    Click(-0.5, -1);
    // Rotation of the view is locked once the first point is set and free again when no point is
    // left or the dialog has ended.
    Meanwhile([&] { EXPECT_FALSE(m_View.m_RotationEnabled); });
    Click(3.5, -1);
    Click(3.5, -1);  // the same point again is not added
    Click(3.5, 5);
    // Four clicks on three places give three points, as the repeated one was dropped. With three
    // points the OK button reads "Preview".
    Meanwhile([&] {
        ASSERT_NE(dlg.Face(0), nullptr);
        EXPECT_EQ(dlg.Face(0)->GetNumber(), 3u);
        EXPECT_EQ(dlg.GetItemText(IDOK), "Preview");
    });
    Click(9, 9);
    Key(8);  // the last point goes
    // The polygon is now x -0.5 to 3.5 and y -1 to 5, which takes x 0 to 3 of both rows: 4 points
    // inside and 6 outside for each cloud.
    Click(-0.5, 5);
    Key(13);
    float insideRed = 0;
    Meanwhile([&] {
        ASSERT_TRUE(dlg.InPreview());
        ASSERT_EQ(dlg.InsidePreviews().size(), 2u);
        EXPECT_EQ(dlg.GetItemText(DlgCleanCloud::IDC_REMOVE_LAST), "Swap Highlight");
        EXPECT_EQ(dlg.GetItemText(IDOK), "&OK");
        EXPECT_EQ(dlg.InsidePreviews()[0]->m_Entity->GetNumber(), 4u);
        EXPECT_EQ(dlg.OutsidePreviews()[0]->m_Entity->GetNumber(), 6u);
        insideRed = dlg.InsidePreviews()[0]->m_Red;
        // Button 3 now swaps.
        VtnDialogDriver(dlg).Click(DlgCleanCloud::IDC_REMOVE_LAST);
    });
    Meanwhile([&] {
        EXPECT_TRUE(dlg.Swapped());
        EXPECT_FLOAT_EQ(dlg.OutsidePreviews()[0]->m_Red, insideRed);
        EXPECT_FLOAT_EQ(dlg.OutsidePreviews()[0]->m_PointSize, dlg.HighlightSize());
        EXPECT_FLOAT_EQ(dlg.InsidePreviews()[0]->m_PointSize, dlg.PointSize());
    });
    Key(13);
    dlg.Run();
    EXPECT_TRUE(dlg.Ended());
    // The whole run beeps once, for the key pressed before there was a point to remove.
    EXPECT_EQ(m_Backend->Beeps().size(), beeps + 1);
    EXPECT_EQ(Clouds(m_Doc.m_GroupCloud), (std::map<std::string, unsigned long>{
                                              {"A", 6}, {"SubCloud A", 4}, {"B", 6}, {"SubCloud B", 4}}));
    // Swapped: the part that is not the cloud's takes the outside's look,
    // which then was the highlight.
    EXPECT_TRUE(m_Doc.IsInTrash(a));
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    EXPECT_TRUE(m_View.m_RotationEnabled);
}

TEST_F(CleanCloudTest, DraggedFaceKeepsOnlyThePointsBetweenTheTwoPlanes)
{
    // Points at z 0..9 above one another at (1, 1).
    auto* cloud = new GCloud();
    for (int i = 0; i < 10; ++i)
        cloud->AddPointInMemory(GPointDouble(1, 1, i));
    auto* comp = new DCloud(cloud);
    comp->SetName(u"Z");
    m_Doc.CompInsert(comp, 0, m_Doc.m_GroupCloud, 0);
    m_Doc.SelectionInsert(comp);
    AddCloud(u"Far", 3, 50, 50);  // so that the split previews
    Attach(m_Doc);
    Frame();
    DlgCleanCloud dlg(m_Doc);
    Choose(dlg, DlgCleanCloud::DeleteOutside);
    ClickSquare(0, 0, 2, 2);
    Key(13);
    Meanwhile([&] {
        ASSERT_TRUE(dlg.InPreview());
        // Before the faces are moved apart the prism has no limit in depth, so all ten points
        // count as inside.
        EXPECT_EQ(dlg.InsidePreviews()[0]->m_Entity->GetNumber(), 10u);
        // The faces (and their markers) go to z 6.5 and 9.5.
        const double z = dlg.Face(1)->GetVertex(0)->z;
        // Both faces start at the same z, so each shift is its target minus z; marker 0 moves
        // along with face 0. The slab from 6.5 to 9.5 lets 7, 8 and 9 through.
        dlg.MoveFace(0, GVector3(0, 0, 6.5 - z));
        dlg.MoveFace(1, GVector3(0, 0, 9.5 - z));
        ASSERT_NE(dlg.Edges(), nullptr);
        EXPECT_NEAR(dlg.Marker(0)->m_Entity->z, 6.5, 1e-9);
        ASSERT_TRUE(dlg.SplitBetweenFaces());
        EXPECT_EQ(dlg.InsidePreviews()[0]->m_Entity->GetNumber(), 3u);  // z 7, 8, 9
    });
    Key(13);
    dlg.Run();
    EXPECT_EQ(Clouds(m_Doc.m_GroupCloud)["Z"], 3u);
}

TEST_F(CleanCloudTest, ALeftClickAwayFromTheMarkersGrabsNothing)
{
    AddCloud(u"A", 10, 0, 0);
    AddCloud(u"B", 3, 0, 4);
    Attach(m_Doc);
    Frame();
    DlgCleanCloud dlg(m_Doc);
    ClickSquare(-0.5, -1, 3.5, 1);
    Key(13);
    Click(8, 8);  // no marker there
    // A bare mouse move is queued by hand to follow the click: had the click grabbed a marker, the
    // move would drag a face and Edges would not be null, as in the test above.
    m_Loop.m_Steps.push_back([this](PickEvent& e) {
        e.type = PickEvent::MouseMove;
        e.view = &m_View;
        e.x = 10;
        e.y = 10;
        return true;
    });
    Meanwhile([&] { EXPECT_EQ(dlg.Edges(), nullptr); });
    Key(27);  // Escape in the preview: the end, nothing applied
    dlg.Run();
    EXPECT_EQ(Clouds(m_Doc.m_GroupCloud), (std::map<std::string, unsigned long>{{"A", 10}, {"B", 3}}));
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
}

TEST_F(CleanCloudTest, AbandonedLoopGivesTheCloudsBackTheirPointsAndRecordsNothing)
{
    DCloud* a = AddCloud(u"A", 10, 0, 0);
    // Kept because the preview takes the entity away from the cloud; the check at the end wants
    // this very object back, not a copy.
    GCloud* entity = a->m_Entity;
    AddCloud(u"B", 3, 0, 4);
    Attach(m_Doc);
    Frame();
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    {
        DlgCleanCloud dlg(m_Doc);
        ClickSquare(-0.5, -1, 3.5, 1);
        Key(13);
        dlg.Run();  // the events end in the preview: the loop is abandoned
        EXPECT_TRUE(dlg.Ended());
    }
    EXPECT_EQ(a->m_Entity, entity);
    EXPECT_TRUE(a->IsVisible(nullptr));
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
}

TEST_F(CleanCloudTest, CloudWithItsPointsOnDiskIsLeftUnchangedAndTheUserTold)
{
    // D lies outside the square, so DeleteOutside would bin it like B if its points were not
    // marked as on disk.
    DCloud* disk = AddCloud(u"D", 5, 0, 10);
    AddCloud(u"A", 10, 0, 0);
    AddCloud(u"B", 3, 0, 4);
    Attach(m_Doc);
    Frame();
    disk->m_Entity->m_OnDisk = 1;  // only its flag is read: the split is never asked
    Script().AnswerMessageBox(IDOK, "D");
    {
        DlgCleanCloud dlg(m_Doc);
        Choose(dlg, DlgCleanCloud::DeleteOutside);
        EXPECT_EQ(dlg.DiskClouds().size(), 1u);
        ClickSquare(-0.5, -1, 3.5, 1);
        // The first 13 makes the preview and the second applies it.
        Key(13);
        Key(13);
        dlg.Run();
    }
    // The points were in memory all the time, so the flag goes back before the entity is used
    // again.
    disk->m_Entity->m_OnDisk = 0;
    EXPECT_EQ(disk->m_Parent, m_Doc.m_GroupCloud);
    EXPECT_EQ(disk->m_Entity->GetNumber(), 5u);
    EXPECT_EQ(Clouds(m_Doc.m_GroupCloud), (std::map<std::string, unsigned long>{{"A", 4}, {"D", 5}}));
}
