/*
 * Checks that the tree window mirrors the document, using an in-memory control whose rows can be
 * inspected. The fixture links window and document, so a change made through the document reaches
 * the rows by itself, while RegenTree builds them anew. Tests look rows up by component with
 * FindItem after a change and then read text, icon, parent or highlight.
 */
#include "scene/document/VtnWndTree.h"

#include <gtest/gtest.h>

#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/MemoryTreeCtrl.h"
#include "scene/document/TestComponents.h"

namespace {

class TreeWindowTest : public ::testing::Test {
protected:
    void SetUp() override { m_Doc.m_WndTree = &m_Tree; }
    // Members are destroyed in reverse order, so the document outlives the window. Without this
    // reset it would hold a dangling pointer while it is torn down.
    void TearDown() override { m_Doc.m_WndTree = nullptr; }

    DCompTree m_Doc;
    MemoryTreeCtrl m_Control;
    // Declared last because it takes the addresses of the control and the document, which must
    // already exist.
    VtnWndTree m_Tree{&m_Control, &m_Doc};
};

TEST_F(TreeWindowTest, RebuildShowsFiveOrSixTopItems)
{
    m_Tree.RegenTree(1);
    ASSERT_EQ(m_Control.m_Roots.size(), 5u);
    EXPECT_EQ(m_Control.m_Roots[0]->text, u"Cloud Group");
    EXPECT_EQ(m_Control.m_Roots[4]->image, VtnWndTree::ICON_TRASH);
    EXPECT_EQ(m_Control.m_Roots[0]->image, VtnWndTree::ICON_STANDARD_GROUP);
    // With 0 the group of temporary objects gets a row as well, in first place, which pushes the
    // other five down by one.
    m_Tree.RegenTree(0);
    ASSERT_EQ(m_Control.m_Roots.size(), 6u);
    EXPECT_EQ(m_Control.m_Roots[0]->text, u"Temporary objects");
}

TEST_F(TreeWindowTest, ActiveGroupShowsItsIcon)
{
    DGroup* folder = m_Doc.AddGroup(VtnString(u"Folder"));
    m_Doc.SelectionClear();
    m_Doc.SelectionInsert(folder);
    m_Doc.SetActiveGroup();
    // RegenTree is not called in this test, so the folder's row must come from AddGroup and its
    // icon from SetActiveGroup.
    VtnDocTreeItem item = m_Tree.FindItem(folder);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(static_cast<MemoryTreeCtrl::Item*>(item)->image, VtnWndTree::ICON_ACTIVE_GROUP);
}

TEST_F(TreeWindowTest, SelectedMeshStaysHighlightedAcrossARebuildAGroupDoesNot)
{
    DPolyhedron* mesh = new DPolyhedron(new GPolyhedron());
    m_Doc.CompInsert(mesh, 0, m_Doc.m_GroupMesh, 0);
    m_Tree.RegenTree(1);
    DGroup* folder = m_Doc.AddGroup(VtnString(u"Folder"));
    m_Doc.SelectionClear();
    m_Doc.SelectionInsert(mesh);
    m_Doc.SelectionInsert(folder);
    ASSERT_TRUE(static_cast<MemoryTreeCtrl::Item*>(m_Tree.FindItem(mesh))->selected);
    EXPECT_EQ(static_cast<MemoryTreeCtrl::Item*>(m_Tree.FindItem(mesh))->image, VtnWndTree::ICON_MESH);
    m_Tree.RegenTree(1);
    EXPECT_TRUE(static_cast<MemoryTreeCtrl::Item*>(m_Tree.FindItem(mesh))->selected);
    EXPECT_FALSE(static_cast<MemoryTreeCtrl::Item*>(m_Tree.FindItem(folder))->selected);
    // The rebuild drops the folder from the document's selection too, not just its highlight, so
    // the two stay in step: the mesh alone remains, also in m_SelPoly.
    EXPECT_EQ(m_Doc.m_Sel.m_Count, 1u);
    EXPECT_EQ(m_Doc.m_SelPoly.m_Count, 1u);
}

TEST_F(TreeWindowTest, DeletingAGroupsItemRemovesItsDescendants)
{
    DGroup* folder = new DGroup();
    DGroup* inner = new DGroup();
    m_Doc.CompInsert(folder, 0, m_Doc.m_Root, 0);
    m_Doc.CompInsert(inner, 0, folder, 0);
    m_Doc.CompInsert(NewPoint(u"deep"), 0, inner, 0);
    m_Doc.CompInsert(NewPoint(u"shallow"), 0, folder, 0);
    m_Tree.RegenTree(1);
    const std::size_t before = m_Control.Count();
    EXPECT_EQ(m_Tree.DeleteComp(folder), 1);
    // Four rows go: the folder, the inner group and the two points. A second call finds no row and
    // returns 0.
    EXPECT_EQ(m_Control.Count(), before - 4);
    EXPECT_EQ(m_Tree.FindItem(inner), nullptr);
    EXPECT_EQ(m_Tree.DeleteComp(folder), 0);
}

TEST_F(TreeWindowTest, ItemsFollowInsertionsRenamesAndMoves)
{
    m_Tree.RegenTree(1);
    DPoint* p = NewPoint(u"First");
    m_Doc.CompInsertUndo(p, 0, m_Doc.m_GroupContour, 1, 0);
    VtnDocTreeItem item = m_Tree.FindItem(p);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(m_Control.GetItemData(m_Control.GetParentItem(item)), static_cast<DComp*>(m_Doc.m_GroupContour));
    // The row has to move under the bin and take the new name. It is looked up again after each
    // step, since a move may replace the row.
    m_Doc.CompMoveInTrash(p, 1);
    item = m_Tree.FindItem(p);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(m_Control.GetItemData(m_Control.GetParentItem(item)), static_cast<DComp*>(m_Doc.m_GroupTrash));
    EXPECT_EQ(static_cast<MemoryTreeCtrl::Item*>(item)->text, u"Original First");
    m_Doc.Undo(false);
    item = m_Tree.FindItem(p);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(m_Control.GetItemData(m_Control.GetParentItem(item)), static_cast<DComp*>(m_Doc.m_GroupContour));
    EXPECT_EQ(static_cast<MemoryTreeCtrl::Item*>(item)->text, u"First");
    m_Tree.SetNewStyle(0x10, 1);
    m_Tree.SetNewStyle(0x01, 1);
    // Clears one bit and keeps the other: 0x10 and 0x01 give 0x11, and taking 0x10 away leaves
    // 0x01.
    m_Tree.SetNewStyle(0x10, 0);
    EXPECT_EQ(m_Control.m_Style, 0x01);
}

}  // namespace

TEST_F(TreeWindowTest, TemporaryObjectsGetNoRowAndLeaveNoneWhenMovedOrRemoved)
{
    // Built without the temporary group's row, so a component put there has no parent row and must
    // not appear at the top level instead.
    m_Tree.RegenTree(1);
    DPolyhedron* preview = new DPolyhedron(new GPolyhedron());
    m_Doc.CompInsert(preview, 0, m_Doc.m_GroupTemp, 0);
    EXPECT_EQ(m_Tree.FindItem(preview), nullptr);
    EXPECT_EQ(m_Control.m_Roots.size(), 5u);
    // A preview that becomes a result gets its one row; another goes.
    m_Doc.CompInsert(preview, 0, m_Doc.m_GroupMesh, 0);
    EXPECT_NE(m_Tree.FindItem(preview), nullptr);
    DPolyhedron* discarded = new DPolyhedron(new GPolyhedron());
    m_Doc.CompInsert(discarded, 0, m_Doc.m_GroupTemp, 0);
    // CompRemove takes the component out without freeing it, so the test deletes it afterwards.
    // The order matters, as the group would otherwise keep a pointer to freed memory.
    m_Doc.CompRemove(discarded, 0);
    delete discarded;
    EXPECT_EQ(m_Control.m_Roots.size(), 5u);
}
