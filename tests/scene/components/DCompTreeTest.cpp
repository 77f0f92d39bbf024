/*
 * Checks the document tree through its public members: the groups it starts with, insertion, the
 * selection tables, the active group, repainting, search by name and recolouring. Each test builds
 * its own DCompTree, puts components under one of the standard groups with CompInsert and only
 * then selects or searches, because the group a component stands in decides how it is treated.
 * Fake views, an in-memory tree control and a fake application count invalidations, draws and
 * beeps in place of a real window. Local objects that the document points to have to be detached
 * when they are destroyed before it.
 */
#include "scene/document/DCompTree.h"

#include <gtest/gtest.h>

#include "scene/components/DCloud.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DGroup.h"
#include "scene/document/FakeMainApp.h"
#include "scene/document/FakeView.h"
#include "scene/document/MemoryTreeCtrl.h"
#include "scene/document/Preference.h"
#include "scene/document/TestComponents.h"
#include "scene/document/VtnWndTree.h"

namespace {

TEST(DCompTree, NewDocumentHasTheStandardGroupsInOrder)
{
    DCompTree doc;
    ASSERT_EQ(doc.m_Root->m_Children.m_Count, 6u);
    EXPECT_EQ(Name(doc.m_Root), u"All objects");
    const struct {
        DGroup* group;
        uint64_t id;
        const char16_t* name;
    } expected[] = {{doc.m_GroupTemp, 1000, u"Temporary objects"}, {doc.m_GroupCloud, 1001, u"Cloud Group"},
                    {doc.m_GroupMesh, 1002, u"Mesh Group"},         {doc.m_GroupContour, 1003, u"Contour Group"},
                    {doc.m_GroupCAD, 1004, u"CAD group"},           {doc.m_GroupTrash, 1005, u"Recycle bin"}};
    // Position, id and name are checked together, so a group that moves, or an id given to another
    // group, fails here even if the set of groups is unchanged.
    for (unsigned long i = 0; i < 6; ++i) {
        EXPECT_EQ(doc.m_Root->m_Children.GetAt(i), expected[i].group);
        EXPECT_EQ(expected[i].group->m_Id, expected[i].id);
        EXPECT_EQ(Name(expected[i].group), expected[i].name);
        EXPECT_EQ(expected[i].group->m_Document, &doc);
    }
    EXPECT_EQ(doc.m_GroupCloud->GetColor(0), VTN_NO_COLOR);  // a group's colour is its children's
    EXPECT_EQ(DAspect::ConvertRGB2ColorRef(doc.m_GroupMesh->m_Red, doc.m_GroupMesh->m_Green, doc.m_GroupMesh->m_Blue),
              static_cast<unsigned long>(PrefGlobal.m_ColorTriangulation));
    EXPECT_EQ(doc.m_GroupCloud->m_PointSize, static_cast<float>(PrefGlobal.m_SizeSetOfPoints));
    EXPECT_EQ(doc.m_GroupCloud->m_NbStatic, static_cast<uint32_t>(PrefGlobal.m_DispNbPtCloudStatic));
    EXPECT_NE(doc.m_TextureMgr, nullptr);
}

TEST(DCompTree, InsertedGroupsKeepTheRecycleBinLast)
{
    DCompTree doc;
    DGroup* a = doc.AddGroup(VtnString(u"A"));
    ASSERT_NE(a, nullptr);
    DGroup* b = new DGroup();
    EXPECT_EQ(doc.CompInsert(b, 0, doc.m_Root, 0), 0);
    // Both ways of adding, AddGroup with nothing selected and CompInsert at the root, must place
    // the new group before the bin. The six standard groups and these two make 8.
    EXPECT_EQ(doc.m_Root->m_Children.GetAt(doc.m_Root->m_Children.m_Count - 1), doc.m_GroupTrash);
    EXPECT_EQ(doc.m_Root->m_Children.m_Count, 8u);
    EXPECT_EQ(doc.m_Modified, 1);
}

TEST(DCompTree, SelectionTablesFollowKindAndPlace)
{
    DCompTree doc;
    DPoint* point = NewPoint(u"P");
    DPoint* empty = new DPoint(static_cast<GPointComp*>(nullptr));
    DCloud* noCloud = new DCloud(nullptr);
    DPoint* binned = NewPoint(u"In bin");
    // All four are inserted before any is selected, since the parent decides the tables: a
    // component below the recycle bin is selected but doesn't count as a selected component.
    doc.CompInsert(point, 0, doc.m_GroupContour, 0);
    doc.CompInsert(empty, 0, doc.m_GroupContour, 0);
    doc.CompInsert(noCloud, 0, doc.m_GroupCloud, 0);
    doc.CompInsert(binned, 0, doc.m_GroupTrash, 0);
    EXPECT_EQ(doc.SelectionInsert(point), 1);
    EXPECT_EQ(doc.SelectionInsert(point), 0);  // twice: one entry
    EXPECT_EQ(doc.m_Sel.m_Count, 1u);
    EXPECT_EQ(point->m_SelectionState, 2);
    EXPECT_EQ(doc.m_SelPoint.m_Count, 1u);
    doc.SelectionInsert(empty);
    EXPECT_EQ(doc.m_SelComp.m_Count, 2u);
    EXPECT_EQ(doc.m_SelPoint.m_Count, 1u);  // no entity, no kind table
    doc.SelectionInsert(noCloud);
    EXPECT_EQ(doc.m_SelComp.m_Count, 3u);
    EXPECT_EQ(doc.m_SelCloud.m_Count, 0u);
    doc.SelectionInsert(binned);
    doc.SelectionInsert(doc.m_GroupMesh);
    // m_Sel takes everything selected: point, empty, noCloud, binned and the mesh group make 5.
    // m_SelComp holds the first three, and a kind table such as m_SelPoint takes those that also
    // have an entity.
    EXPECT_EQ(doc.m_Sel.m_Count, 5u);
    EXPECT_EQ(doc.m_SelComp.m_Count, 3u);  // bin children and groups only in m_Sel
    EXPECT_EQ(doc.SelectionRemove(point), 1);
    EXPECT_EQ(point->m_SelectionState, 0);
    EXPECT_EQ(doc.m_SelPoint.m_Count, 0u);
    EXPECT_EQ(doc.SelectionRemove(point), 0);
    doc.SelectionClear();
    EXPECT_EQ(doc.m_Sel.m_Count, 0u);
    EXPECT_EQ(doc.m_SelComp.m_Count, 0u);
}

TEST(DCompTree, ActiveGroupAndAddGroup)
{
    FakeAppScope app;
    DCompTree doc;
    doc.SelectionInsert(doc.m_GroupMesh);
    doc.SetActiveGroup();  // a standard group: stays as it was
    EXPECT_EQ(doc.m_ActiveGroup, nullptr);
    DGroup* folder = doc.AddGroup(VtnString(u"Folder"));
    doc.SelectionClear();
    doc.SelectionInsert(folder);
    doc.SetActiveGroup();
    EXPECT_EQ(doc.m_ActiveGroup, folder);
    // The folder is still selected, so this adds no second entry. It is the second SetActiveGroup
    // on the same group that switches it off.
    doc.SelectionInsert(folder);
    doc.SetActiveGroup();  // the active group selected again: cleared
    EXPECT_EQ(doc.m_ActiveGroup, nullptr);
    // A new group goes into the one selected group, never into the bin.
    doc.SelectionClear();
    doc.SelectionInsert(folder);
    DGroup* inner = doc.AddGroup(VtnString(u"Inner"));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->m_Parent, folder);
    doc.SelectionClear();
    doc.SelectionInsert(doc.m_GroupTrash);
    const unsigned long before = doc.m_GroupTrash->m_Children.m_Count;
    // A refused group gives null and leaves the bin's children as they were, so callers must test
    // the result.
    EXPECT_EQ(doc.AddGroup(VtnString(u"Refused")), nullptr);
    EXPECT_EQ(doc.m_GroupTrash->m_Children.m_Count, before);
}

TEST(DCompTree, RePaintKindsAndFrameColour)
{
    DCompTree doc;
    FakeView view;
    doc.m_Scenes.RecordNewElm_I(&view);
    MemoryTreeCtrl control;
    VtnWndTree tree(&control, &doc);
    doc.m_WndTree = &tree;
    // The counters run on from call to call. Kind 1 invalidates the tree control, 2 the views, 3
    // both, 4 draws the views at once without invalidating, and 5 changes none of the counters.
    doc.RePaint(1);
    EXPECT_EQ(control.m_Invalidations, 1);
    EXPECT_EQ(view.m_Invalidations, 0);
    doc.RePaint(2);
    EXPECT_EQ(view.m_Invalidations, 1);
    doc.RePaint(3);
    EXPECT_EQ(control.m_Invalidations, 2);
    EXPECT_EQ(view.m_Invalidations, 2);
    doc.RePaint(4);
    EXPECT_EQ(view.m_Draws, 1);
    doc.RePaint(5);
    EXPECT_EQ(control.m_Invalidations, 2);
    EXPECT_EQ(view.m_Invalidations, 2);
    EXPECT_EQ(view.m_Draws, 1);

    doc.m_BackColor1 = 0x000000;
    doc.m_BackColor2 = 0xFFFFFF;
    doc.m_BackType = 1;
    doc.UpdateFrameColor();
    // Only m_BackType differs between the two calls: type 1 gives red (red is the low byte) and
    // type 0 white. The stored frame colour follows a change of background only after
    // UpdateFrameColor.
    EXPECT_EQ(doc.m_FrameColor, 0x0000FFUL);
    doc.m_BackType = 0;
    doc.UpdateFrameColor();
    EXPECT_EQ(doc.m_FrameColor, 0xFFFFFFUL);
    // The tree window was declared after the document and is destroyed before it, so the document
    // must not keep the pointer.
    doc.m_WndTree = nullptr;
}

TEST(DCompTree, GetCompFromNameLooksIntoBinAndTemporaryOnlyWhenAsked)
{
    DCompTree doc;
    doc.CompInsert(NewPoint(u"InBin"), 0, doc.m_GroupTrash, 0);
    doc.CompInsert(NewPoint(u"InTemp"), 0, doc.m_GroupTemp, 0);
    DPoint* plain = NewPoint(u"Plain");
    doc.CompInsert(plain, 0, doc.m_GroupContour, 0);
    EXPECT_EQ(doc.GetCompFromName(u"Plain", 0, 0, 0), plain);
    EXPECT_EQ(doc.GetCompFromName(u"InBin", 0, 0, 0), nullptr);
    EXPECT_NE(doc.GetCompFromName(u"InBin", 1, 0, 0), nullptr);
    // The three flags open the bin, the temporary group and the groups' own names separately:
    // asking for the bin doesn't bring in temporary objects.
    EXPECT_EQ(doc.GetCompFromName(u"InTemp", 1, 0, 0), nullptr);
    EXPECT_NE(doc.GetCompFromName(u"InTemp", 0, 1, 0), nullptr);
    EXPECT_EQ(doc.GetCompFromName(u"Mesh Group", 0, 0, 0), nullptr);
    EXPECT_EQ(doc.GetCompFromName(u"Mesh Group", 0, 0, 1), doc.m_GroupMesh);
    EXPECT_EQ(doc.GetCompFromName(u"plain", 0, 0, 0), nullptr);  // exact case
}

TEST(DCompTree, SetObjectColorRecoloursMatchingComponents)
{
    FakeAppScope app;
    DCompTree doc;
    FakeView view;
    doc.m_Scenes.RecordNewElm_I(&view);
    doc.m_CurScene = &view;
    DPoint* a = NewPoint(u"a");
    DPoint* b = NewPoint(u"b");
    a->SetColors(0x10UL);
    b->SetColors(0x20UL);
    doc.CompInsert(a, 0, doc.m_GroupContour, 0);
    doc.CompInsert(b, 0, doc.m_GroupContour, 0);
    // The second argument is the colour to look for, so only the component with 0x10 changes. The
    // result is 0 when something was recoloured and 1 when nothing matched, as with 0x123456
    // below.
    EXPECT_EQ(doc.SetObjectColor(0xFF, 0x10, 0), 0);
    EXPECT_EQ(a->GetColor(0), 0xFFUL);
    EXPECT_EQ(b->GetColor(0), 0x20UL);
    EXPECT_EQ(doc.SetObjectColor(0xFF, 0x123456, 0), 1);
    // Asked of the user with nothing selected: a beep and 1.
    EXPECT_EQ(doc.SetObjectColor(VTN_ANY_COLOR, VTN_ANY_COLOR, 2), 1);
    EXPECT_EQ(app.m_Ui.m_Beeps.size(), 1u);
}

}  // namespace
